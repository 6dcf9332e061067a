#include "rooms/RoomShaping.h"

#include "rooms/ResponseCharacter.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomResponses.h"
#include "rooms/UserRoomRate.h"
#include "rooms/ZeroPhaseBiquad.h"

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

Cut cutFor (int length, const RoomShape& shape) noexcept
{
    const float fraction = juce::jlimit (0.1f, 1.0f, shape.lengthPercent * 0.01f);
    const int kept = (int) std::roundf ((float) length * fraction);
    return { kept, juce::jmin (length - kept, 2048) };
}

bool resizes (const RoomShape& shape) noexcept
{
    return shape.sizePercent != 100.0f;
}

bool tilts (const RoomShape& shape) noexcept
{
    return shape.decayPercent != 100.0f || shape.dampingPercent != 0.0f;
}

// "length": the cut and its fade-out, then the peak normalised.
void cutResponseEnd (juce::AudioBuffer<float>& ir, const RoomShape& shape)
{
    const int length = ir.getNumSamples();
    const auto [kept, fade] = cutFor (length, shape);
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
} // namespace

int shapedLength (int length, double sampleRate, const RoomShape& shape) noexcept
{
    const int scaled = resizes (shape) ? scaledFrames (length, shape.sizePercent * 0.01f) : length;
    const auto cut = cutFor (scaled, shape);
    const int ended = cut.kept + cut.fade;
    return ended - startCutFrames (ended, sampleRate, shape.startMs);
}

void shapeImpulseResponse (juce::AudioBuffer<float>& ir, double sampleRate, const RoomShape& shape)
{
    if (resizes (shape))
        ir = scaleResponseInTime (ir, shape.sizePercent * 0.01f);
    cutResponseEnd (ir, shape);
    cutResponseStart (ir, sampleRate, shape.startMs);
    if (tilts (shape))
        tiltResponseDecay (ir, sampleRate, shape.decayPercent * 0.01f, shape.dampingPercent * 0.01f);
    if (shape.reverse)
        reverseResponse (ir);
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
// band is the rest, so the bands add up to the response. The low-pass runs forward and then backward:
// zero phase, so that what it leaves has no share of the band it took, whatever the phase (a filter with
// phase would leave the lows in the bands above).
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
        const auto lowPass = ZeroPhaseBiquad::lowPass (decayBandSplits[b], sampleRate);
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
constexpr double floorBelowPeakDb = -70.0;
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

juce::AudioBuffer<float> shapedRoomResponse (int room, const RoomShape& shape)
{
    auto ir = decodeRoomResponse (room);
    shapeImpulseResponse (ir, room >= 0 && room < numRooms ? assets::irFormats[room].sampleRate : 48000.0, shape);
    return ir;
}

juce::AudioBuffer<float> shapedResponse (const juce::AudioBuffer<float>& response, double sampleRate,
                                         const RoomShape& shape)
{
    juce::AudioBuffer<float> ir;
    ir.makeCopyOf (response);
    shapeImpulseResponse (ir, sampleRate, shape);
    return ir;
}
} // namespace quorl
