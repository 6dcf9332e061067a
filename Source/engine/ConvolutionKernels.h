#pragma once

namespace quorl::kernels
{
// acc += x * h, bin by bin, over interleaved (re, im) complex bins.
void multiplyAccumulate (float* acc, const float* x, const float* h, int numBins) noexcept;

// out = x * h, bin by bin, over interleaved (re, im) complex bins.
void multiply (float* out, const float* x, const float* h, int numBins) noexcept;

// out[i] += the sum over k of taps[k] * input[i - k], for i from 0 to numSamples - 1: a direct
// convolution whose input reaches numTaps - 1 samples before `input`.
void convolveDirect (const float* taps, int numTaps, const float* input, float* out, int numSamples) noexcept;
} // namespace quorl::kernels
