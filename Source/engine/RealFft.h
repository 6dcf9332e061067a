#pragma once

#include <cstddef>
#include <memory>

struct fftwf_plan_s;

namespace quorl
{
// Zeroed float storage aligned for FFTW's SIMD code. A transform may read or write any part of it
// that starts a multiple of 16 floats in, so one allocation can hold many spectra.
class AlignedFloats
{
public:
    AlignedFloats() = default;
    explicit AlignedFloats (size_t numFloats);

    float* data() noexcept { return samples.get(); }
    const float* data() const noexcept { return samples.get(); }
    size_t size() const noexcept { return numFloats; }
    void clear() noexcept;

private:
    struct Free
    {
        void operator() (float* p) const noexcept;
    };
    std::unique_ptr<float, Free> samples;
    size_t numFloats = 0;
};

// The forward and inverse real transforms of one size. Plans are made once per process, with FFTW's
// quick estimate rather than measurements so that building an engine stays fast, and are shared by
// every engine. Any number of threads may transform at once.
class RealFft
{
public:
    // Makes the plans on first use, one caller at a time (FFTW's planner is not thread-safe): never
    // call this on the audio thread.
    static const RealFft& forSize (int size);

    ~RealFft();
    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }

    // `size` samples to size / 2 + 1 interleaved complex bins.
    void forward (const float* time, float* spectrum) const noexcept;
    // size / 2 + 1 bins to `size` samples, scaled up by `size`; the spectrum is overwritten.
    void inverse (float* spectrum, float* time) const noexcept;

private:
    explicit RealFft (int sizeToUse);

    int size;
    fftwf_plan_s* forwardPlan = nullptr;
    fftwf_plan_s* inversePlan = nullptr;
};
} // namespace quorl
