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
QUORL_WITH_AVX2_VERSION
void multiplyAccumulate (float* __restrict acc, const float* __restrict x, const float* __restrict h,
                         int numBins) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k] += xr * hr - xi * hi;
        acc[2 * k + 1] += xr * hi + xi * hr;
    }
}

QUORL_WITH_AVX2_VERSION
void multiply (float* __restrict out, const float* __restrict x, const float* __restrict h, int numBins) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        out[2 * k] = xr * hr - xi * hi;
        out[2 * k + 1] = xr * hi + xi * hr;
    }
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
