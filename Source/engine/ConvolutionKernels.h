#pragma once

namespace quorl::kernels
{
// The most products multiplyAccumulate adds in one pass.
inline constexpr int maxTermsPerPass = 4;

// acc += x[0] * h[0] + ... + x[numTerms - 1] * h[numTerms - 1], bin by bin, over interleaved (re, im)
// complex bins, adding the products in that order; with `startAfresh` acc's old contents are
// ignored. numTerms is 1 to maxTermsPerPass. Several products per pass read and write the
// accumulator once for all of them, which matters where the spectra stream from memory.
void multiplyAccumulate (float* acc, const float* const* x, const float* const* h, int numTerms, int numBins,
                         bool startAfresh) noexcept;

// out[i] += the sum over k of taps[k] * input[i - k], for i from 0 to numSamples - 1: a direct
// convolution whose input reaches numTaps - 1 samples before `input`.
void convolveDirect (const float* taps, int numTaps, const float* input, float* out, int numSamples) noexcept;
} // namespace quorl::kernels
