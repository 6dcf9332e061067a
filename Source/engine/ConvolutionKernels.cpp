#include "engine/ConvolutionKernels.h"

// The loops are written so that compilers vectorise them without fast-math. Where the toolchain can
// pick a version at load time, processors with AVX2 and FMA get one built for them: on this kind of
// machine it makes the whole engine about 30 % cheaper than the SSE2 baseline. Not in sanitizer
// builds: the version is picked while the program is being loaded, before a sanitizer's runtime
// is ready for the instrumented picker.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define QUORL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define QUORL_SANITIZED 1
#endif
#endif

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && ! defined(QUORL_SANITIZED)
#define QUORL_WITH_AVX2_VERSION __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
#define QUORL_WITH_AVX2_VERSION
#endif

namespace quorl::kernels
{
namespace
{
// One pass over the bins for NumTerms products; inlined into the versions built for each processor.
template <int NumTerms, bool StartAfresh>
__attribute__ ((always_inline)) inline void multiplyAccumulatePass (float* __restrict acc,
                                                                    const float* const* x,
                                                                    const float* const* h,
                                                                    int numBins) noexcept
{
    const float* __restrict x0 = x[0];
    const float* __restrict h0 = h[0];
    const float* __restrict x1 = x[NumTerms > 1 ? 1 : 0];
    const float* __restrict h1 = h[NumTerms > 1 ? 1 : 0];
    const float* __restrict x2 = x[NumTerms > 2 ? 2 : 0];
    const float* __restrict h2 = h[NumTerms > 2 ? 2 : 0];
    const float* __restrict x3 = x[NumTerms > 3 ? 3 : 0];
    const float* __restrict h3 = h[NumTerms > 3 ? 3 : 0];
    for (int k = 0; k < numBins; ++k)
    {
        float re = StartAfresh ? x0[2 * k] * h0[2 * k] - x0[2 * k + 1] * h0[2 * k + 1]
                               : acc[2 * k] + (x0[2 * k] * h0[2 * k] - x0[2 * k + 1] * h0[2 * k + 1]);
        float im = StartAfresh ? x0[2 * k] * h0[2 * k + 1] + x0[2 * k + 1] * h0[2 * k]
                               : acc[2 * k + 1] + (x0[2 * k] * h0[2 * k + 1] + x0[2 * k + 1] * h0[2 * k]);
        if constexpr (NumTerms > 1)
        {
            re += x1[2 * k] * h1[2 * k] - x1[2 * k + 1] * h1[2 * k + 1];
            im += x1[2 * k] * h1[2 * k + 1] + x1[2 * k + 1] * h1[2 * k];
        }
        if constexpr (NumTerms > 2)
        {
            re += x2[2 * k] * h2[2 * k] - x2[2 * k + 1] * h2[2 * k + 1];
            im += x2[2 * k] * h2[2 * k + 1] + x2[2 * k + 1] * h2[2 * k];
        }
        if constexpr (NumTerms > 3)
        {
            re += x3[2 * k] * h3[2 * k] - x3[2 * k + 1] * h3[2 * k + 1];
            im += x3[2 * k] * h3[2 * k + 1] + x3[2 * k + 1] * h3[2 * k];
        }
        acc[2 * k] = re;
        acc[2 * k + 1] = im;
    }
}

template <bool StartAfresh>
__attribute__ ((always_inline)) inline void multiplyAccumulateTerms (float* acc, const float* const* x,
                                                                     const float* const* h, int numTerms,
                                                                     int numBins) noexcept
{
    static_assert (maxTermsPerPass == 4);
    switch (numTerms)
    {
        case 1: multiplyAccumulatePass<1, StartAfresh> (acc, x, h, numBins); break;
        case 2: multiplyAccumulatePass<2, StartAfresh> (acc, x, h, numBins); break;
        case 3: multiplyAccumulatePass<3, StartAfresh> (acc, x, h, numBins); break;
        default: multiplyAccumulatePass<4, StartAfresh> (acc, x, h, numBins); break;
    }
}
} // namespace

QUORL_WITH_AVX2_VERSION
void multiplyAccumulate (float* acc, const float* const* x, const float* const* h, int numTerms, int numBins,
                         bool startAfresh) noexcept
{
    if (startAfresh)
        multiplyAccumulateTerms<true> (acc, x, h, numTerms, numBins);
    else
        multiplyAccumulateTerms<false> (acc, x, h, numTerms, numBins);
}

QUORL_WITH_AVX2_VERSION
void convolveDirect (const float* __restrict taps, int numTaps, const float* input, float* __restrict out,
                     int numSamples) noexcept
{
    // Tap by tap across the chunk: each pass is a plain multiply-add over contiguous samples.
    for (int k = 0; k < numTaps; ++k)
    {
        const float tap = taps[k];
        const float* x = input - k;
        for (int i = 0; i < numSamples; ++i)
            out[i] += tap * x[i];
    }
}
} // namespace quorl::kernels
