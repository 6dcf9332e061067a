#pragma once

#include <juce_core/juce_core.h>

namespace quorl
{
// A second-order filter run over a whole response forward and then backward, for shaping and measuring
// responses: no phase, and the magnitude of the filter squared. Not for audio streams.
struct ZeroPhaseBiquad
{
    double b0, b1, b2, a1, a2;

    // The RBJ cookbook's low-pass, Butterworth (Q = 1/sqrt 2).
    static ZeroPhaseBiquad lowPass (double frequency, double sampleRate) noexcept
    {
        const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const double alpha = std::sin (w) / juce::MathConstants<double>::sqrt2; // sin w / 2Q
        const double a0 = 1.0 + alpha;
        return { (1.0 - std::cos (w)) / 2.0 / a0, (1.0 - std::cos (w)) / a0, (1.0 - std::cos (w)) / 2.0 / a0,
                 -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 };
    }

    // `in` filtered forward then backward into `out` (which may be `in`).
    void runBothWays (const float* in, float* out, int frames) const noexcept
    {
        double z1 = 0.0, z2 = 0.0;
        for (int i = 0; i < frames; ++i)
            out[i] = (float) step (in[i], z1, z2);
        z1 = z2 = 0.0;
        for (int i = frames - 1; i >= 0; --i)
            out[i] = (float) step (out[i], z1, z2);
    }

private:
    // Transposed direct form II.
    double step (double x, double& z1, double& z2) const noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
} // namespace quorl
