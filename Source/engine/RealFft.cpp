#include "engine/RealFft.h"

#include "engine/AlignedMemory.h"

#include <fftw3.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace quorl
{
RealFft::RealFft (int sizeToUse) : size (sizeToUse)
{
    // Planned on arrays aligned like every array the engines pass later.
    AlignedFloats time ((size_t) size), spectrum ((size_t) size + 2);
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.data());
    forwardPlan = fftwf_plan_dft_r2c_1d (size, time.data(), bins, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d (size, bins, time.data(), FFTW_ESTIMATE);
    if (forwardPlan == nullptr || inversePlan == nullptr)
        throw std::bad_alloc();
}

RealFft::~RealFft()
{
    fftwf_destroy_plan (forwardPlan);
    fftwf_destroy_plan (inversePlan);
}

const RealFft& RealFft::forSize (int size)
{
    static std::mutex plannerMutex;
    static std::map<int, std::unique_ptr<RealFft>> plans;

    const std::lock_guard<std::mutex> lock (plannerMutex);
    auto& plan = plans[size];
    if (plan == nullptr)
        plan.reset (new RealFft (size));
    return *plan;
}

void RealFft::forward (const float* time, float* spectrum) const noexcept
{
    // An out-of-place real-to-complex transform leaves its input alone.
    fftwf_execute_dft_r2c (forwardPlan, const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (float* spectrum, float* time) const noexcept
{
    fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (spectrum), time);
}
} // namespace quorl
