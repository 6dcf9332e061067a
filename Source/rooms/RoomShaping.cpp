#include "rooms/RoomShaping.h"

#include "rooms/ResponseCharacter.h"
#include "rooms/RoomResponses.h"
#include "rooms/UserRoomRate.h"

namespace quorl
{
namespace
{
// Where a response is cut for a length fraction, and how long its fade-out runs from there.
struct Cut
{
    int kept;
    int fade;
};

Cut cutFor (int length, float lengthFraction) noexcept
{
    const float fraction = juce::jlimit (0.1f, 1.0f, lengthFraction);
    const int kept = (int) std::roundf ((float) length * fraction);
    return { kept, juce::jmin (length - kept, 2048) };
}
} // namespace

int shapedLength (int length, float lengthFraction) noexcept
{
    const auto cut = cutFor (length, lengthFraction);
    return cut.kept + cut.fade;
}

void shapeImpulseResponse (juce::AudioBuffer<float>& ir, float lengthFraction)
{
    const int length = ir.getNumSamples();
    const auto [kept, fade] = cutFor (length, lengthFraction);
    const int end = kept + fade;

    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        auto* samples = ir.getWritePointer (c);
        for (int i = 0; i < fade; ++i)
            samples[kept + i] *= 1.0f - (float) i / (float) fade;
        std::fill (samples + end, samples + length, 0.0f);
    }

    ir.setSize (ir.getNumChannels(), end, true, true, true);

    const float peak = ir.hasBeenCleared() ? 0.0f : ir.getMagnitude (0, end);
    if (peak > 0.0f)
        ir.applyGain (1.0f / peak);
}

//==============================================================================
int scaledFrames (int frames, float sizeFraction) noexcept
{
    return userRoomFramesAt (frames, 1.0, (double) sizeFraction);
}

juce::AudioBuffer<float> scaleResponseInTime (const juce::AudioBuffer<float>& ir, float sizeFraction)
{
    // Played at the rate it was made at, a response resampled to `sizeFraction` times that rate lasts
    // that many times as long.
    return resampledResponse (ir, 1.0, (double) sizeFraction);
}

//==============================================================================
int startCutFrames (int frames, double sampleRate, float startMs) noexcept
{
    const auto asked = (int) std::lround ((double) juce::jmax (0.0f, startMs) * 0.001 * sampleRate);
    return juce::jmin (asked, (int) ((double) frames * 0.9));
}

int startFadeFrames (double sampleRate) noexcept
{
    return juce::jmax (1, (int) std::lround (0.002 * sampleRate));
}

void cutResponseStart (juce::AudioBuffer<float>& ir, double sampleRate, float startMs)
{
    const int frames = ir.getNumSamples();
    const int cut = startCutFrames (frames, sampleRate, startMs);
    if (cut <= 0)
        return;

    const int kept = frames - cut;
    const int fade = juce::jmin (startFadeFrames (sampleRate), kept);
    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        auto* samples = ir.getWritePointer (c);
        std::memmove (samples, samples + cut, sizeof (float) * (size_t) kept);
        for (int i = 0; i < fade; ++i)
            samples[i] *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i + 1) / (fade + 1)));
    }
    ir.setSize (ir.getNumChannels(), kept, true, true, true);
}

//==============================================================================
namespace
{
// The decay bands' split: each band's low-pass takes its share of what the bands below left, and the top
// band is the rest, so the bands add up to the response. The low-pass is a Butterworth biquad run forward
// and then backward over the whole response: zero phase, so that what it leaves has no share of the band
// it took, whatever the phase (a filter with phase would leave the lows in the bands above).
struct Biquad
{
    double b0, b1, b2, a1, a2;

    static Biquad lowPass (double frequency, double sampleRate)
    {
        const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const double alpha = std::sin (w) / juce::MathConstants<double>::sqrt2; // sin w / 2Q, Q = 1/sqrt 2
        const double a0 = 1.0 + alpha;
        return { (1.0 - std::cos (w)) / 2.0 / a0, (1.0 - std::cos (w)) / a0, (1.0 - std::cos (w)) / 2.0 / a0,
                 -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 };
    }

    // `in` filtered forward then backward into `out`.
    void runBothWays (const float* in, float* out, int frames) const noexcept
    {
        double z1 = 0.0, z2 = 0.0;
        for (int i = 0; i < frames; ++i)
            out[i] = (float) step (in[i], z1, z2);
        z1 = z2 = 0.0;
        for (int i = frames - 1; i >= 0; --i)
            out[i] = (float) step (out[i], z1, z2);
    }

    // Transposed direct form II.
    double step (double x, double& z1, double& z2) const noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Hands each band of `ir` in turn to `use (band, index)`. Two buffers of the response's size.
template <typename Use>
bool forEachBand (const juce::AudioBuffer<float>& ir, double sampleRate, Use&& use)
{
    juce::AudioBuffer<float> rest, band;
    try
    {
        rest.makeCopyOf (ir);
        band.setSize (ir.getNumChannels(), ir.getNumSamples());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    const int frames = ir.getNumSamples();
    for (int b = 0; b < numDecayBands - 1; ++b)
    {
        const auto lowPass = Biquad::lowPass (decayBandSplits[b], sampleRate);
        for (int c = 0; c < ir.getNumChannels(); ++c)
        {
            lowPass.runBothWays (rest.getReadPointer (c), band.getWritePointer (c), frames);
            juce::FloatVectorOperations::subtract (rest.getWritePointer (c), band.getReadPointer (c), frames);
        }
        use (static_cast<const juce::AudioBuffer<float>&> (band), b);
    }
    use (static_cast<const juce::AudioBuffer<float>&> (rest), numDecayBands - 1);
    return true;
}

double peakOf (const juce::AudioBuffer<float>& ir)
{
    return ir.getNumSamples() > 0 ? (double) ir.getMagnitude (0, ir.getNumSamples()) : 0.0;
}

// The most a band's gain grows: its floor stays this far below the response's peak.
constexpr double floorBelowPeakDb = -90.0;
constexpr double largestLiftDb = 60.0;
} // namespace

std::array<BandDecay, numDecayBands> measureBandDecays (const juce::AudioBuffer<float>& ir, double sampleRate)
{
    std::array<BandDecay, numDecayBands> decays{};
    const double peak = peakOf (ir);
    const int frames = ir.getNumSamples();
    if (! (peak > 0.0) || frames == 0 || ir.getNumChannels() == 0)
        return decays;

    const int tailStart = frames - juce::jmax (1, frames / 10);
    forEachBand (ir, sampleRate,
                 [&] (const juce::AudioBuffer<float>& band, int b)
                 {
                     decays[(size_t) b].seconds = measureResponseCharacter (band, sampleRate).decaySeconds;
                     double sum = 0.0;
                     for (int c = 0; c < band.getNumChannels(); ++c)
                         for (int i = tailStart; i < frames; ++i)
                             sum += (double) band.getSample (c, i) * (double) band.getSample (c, i);
                     const double meanSquare = sum / ((double) (frames - tailStart) * band.getNumChannels());
                     decays[(size_t) b].floorDb =
                         meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare / (peak * peak)) : -1000.0;
                 });
    return decays;
}

void tiltResponseDecay (juce::AudioBuffer<float>& ir, double sampleRate, float decayFraction, float damping)
{
    const auto decays = measureBandDecays (ir, sampleRate);

    juce::AudioBuffer<double> tilted;
    try
    {
        tilted.setSize (ir.getNumChannels(), ir.getNumSamples());
    }
    catch (const std::bad_alloc&)
    {
        return; // the room plays unshaped rather than not at all
    }
    tilted.clear();

    const bool split = forEachBand (
        ir, sampleRate,
        [&] (const juce::AudioBuffer<float>& band, int b)
        {
            // The band's gain, growing or falling by the same factor every sample, up to its largest.
            const auto& decay = decays[(size_t) b];
            const double weight = (double) b / (numDecayBands - 1);
            const double scale = (double) decayFraction * std::pow (2.0, -(double) damping * weight);
            const double dbPerSecond = decay.seconds > 0.0 ? -60.0 / decay.seconds * (1.0 / scale - 1.0) : 0.0;
            const double step = std::pow (10.0, dbPerSecond / 20.0 / sampleRate);
            const double largest =
                std::pow (10.0, juce::jlimit (0.0, largestLiftDb, floorBelowPeakDb - decay.floorDb) / 20.0);
            for (int c = 0; c < band.getNumChannels(); ++c)
            {
                const auto* in = band.getReadPointer (c);
                auto* out = tilted.getWritePointer (c);
                double gain = 1.0;
                for (int i = 0; i < band.getNumSamples(); ++i)
                {
                    out[i] += (double) in[i] * gain;
                    gain = juce::jmin (gain * step, largest);
                }
            }
        });
    if (! split)
        return;

    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        const auto* in = tilted.getReadPointer (c);
        auto* samples = ir.getWritePointer (c);
        // What a steep shortening leaves of the end is silence, never denormal numbers.
        for (int i = 0; i < ir.getNumSamples(); ++i)
            samples[i] = std::abs (in[i]) > 1.0e-30 ? (float) in[i] : 0.0f;
    }
}

//==============================================================================
void reverseResponse (juce::AudioBuffer<float>& ir)
{
    for (int c = 0; c < ir.getNumChannels(); ++c)
        std::reverse (ir.getWritePointer (c), ir.getWritePointer (c) + ir.getNumSamples());
}

juce::AudioBuffer<float> shapedRoomResponse (int room, float lengthFraction)
{
    auto ir = decodeRoomResponse (room);
    shapeImpulseResponse (ir, lengthFraction);
    return ir;
}
} // namespace quorl
