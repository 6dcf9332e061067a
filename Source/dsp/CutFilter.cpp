#include "dsp/CutFilter.h"

#include "dsp/Silence.h"

namespace quorl
{
namespace
{
// Damping (1/Q) of the Butterworth sections: the second order's one, the fourth order's two.
constexpr double secondOrderDamping = 1.4142135623730951;       // sqrt 2
constexpr double fourthOrderFirstDamping = 1.8477590650225735;  // 2 cos (pi/8)
constexpr double fourthOrderSecondDamping = 0.7653668647301796; // 2 cos (3 pi/8)

// -500 dB.
constexpr double restingLevel = 1.0e-25;

double prewarped (double cutoffHz, double sampleRate) noexcept
{
    return std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
}
} // namespace

void CutFilter::Section::setCoefficients (double g, double damping) noexcept
{
    k = damping;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

double CutFilter::Section::process (int channel, double x, Response response) noexcept
{
    const double v3 = x - ic2[channel];
    const double v1 = a1 * ic1[channel] + a2 * v3;
    const double v2 = ic2[channel] + a2 * ic1[channel] + a3 * v3;
    ic1[channel] = 2.0 * v1 - ic1[channel];
    ic2[channel] = 2.0 * v2 - ic2[channel];
    return response == Response::lowPass ? v2 : x - k * v1 - v2;
}

void CutFilter::Section::reset() noexcept
{
    std::fill (std::begin (ic1), std::end (ic1), 0.0);
    std::fill (std::begin (ic2), std::end (ic2), 0.0);
}

void CutFilter::Section::restIfBelow (double level) noexcept
{
    for (int c = 0; c < maxChannels; ++c)
        if (! (std::abs (ic1[c]) < level && std::abs (ic2[c]) < level))
            return;
    reset();
}

bool CutFilter::Section::isSettled() const noexcept
{
    for (int c = 0; c < maxChannels; ++c)
        if (ic1[c] != 0.0 || ic2[c] != 0.0)
            return false;
    return true;
}

//==============================================================================
void CutFilter::prepare (double sampleRate, double glide, double fade)
{
    rate = sampleRate;
    cutoff.reset (sampleRate, glide);
    steepness.reset (sampleRate, fade);
    presence.reset (sampleRate, fade);
    leave();
    started = false;
}

void CutFilter::leave() noexcept
{
    inPath = false;
    first.reset();
    second.reset();
}

double CutFilter::designGain (Response response, bool steep, double cutoffHz, double frequencyHz,
                              double sampleRate) noexcept
{
    const double limit = highestCutoffRatio * sampleRate;
    const double ratio =
        prewarped (frequencyHz, sampleRate) / prewarped (juce::jlimit (1.0, limit, cutoffHz), sampleRate);
    const double order = steep ? 4.0 : 2.0;
    const double lowPass = 1.0 / std::sqrt (1.0 + std::pow (ratio, 2.0 * order));
    return response == Response::lowPass ? lowPass : lowPass * std::pow (ratio, order);
}

void CutFilter::updateCoefficients (double cutoffHz, double steepnessNow) noexcept
{
    const double g = prewarped (cutoffHz, rate);
    first.setCoefficients (g, secondOrderDamping + (fourthOrderFirstDamping - secondOrderDamping) * steepnessNow);
    second.setCoefficients (g, fourthOrderSecondDamping);
}

void CutFilter::enter (const Setting& setting, bool fullyIn) noexcept
{
    first.reset();
    second.reset();
    steepness.setCurrentAndTargetValue (setting.steep ? 1.0 : 0.0);
    presence.setCurrentAndTargetValue (fullyIn ? 1.0 : 0.0);
    cutoff.setCurrentAndTargetValue (cutoff.getTargetValue());
    updateCoefficients (cutoff.getCurrentValue(), steepness.getCurrentValue());
    inPath = true;
}

void CutFilter::process (juce::AudioBuffer<float>& block, int numSamples, const Setting& setting) noexcept
{
    const bool firstBlock = ! started;
    started = true;
    if (! inPath && ! setting.on)
        return;

    // A cutoff that is not a number keeps the last one.
    if (std::isfinite (setting.cutoffHz))
        cutoff.setTargetValue (juce::jlimit (1.0, highestCutoffRatio * rate, (double) setting.cutoffHz));
    if (! inPath)
        enter (setting, firstBlock); // from the cutoff asked for, not from one it had before
    steepness.setTargetValue (setting.steep ? 1.0 : 0.0);
    presence.setTargetValue (setting.on ? 1.0 : 0.0);

    const int numChannels = juce::jmin (block.getNumChannels(), maxChannels);
    auto* const* channels = block.getArrayOfWritePointers();
    const bool moving = cutoff.isSmoothing() || steepness.isSmoothing() || presence.isSmoothing();

    if (! moving)
    {
        // Silence through a filter at rest is silence.
        const bool silentInput = isSilent (block, numSamples);
        if (silentInput && first.isSettled() && second.isSettled())
            return;
        const bool steep = steepness.getCurrentValue() == 1.0;
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const double y = first.process (c, channels[c][i], response);
                channels[c][i] = (float) (steep ? second.process (c, y, response) : y);
            }
        // A ringing that has died away in silence comes to rest: far below anything a float carries,
        // where double precision would take seconds to reach zero, or never.
        if (silentInput)
        {
            first.restIfBelow (restingLevel);
            second.restIfBelow (restingLevel);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double steepNow = steepness.getNextValue();
            updateCoefficients (cutoff.getNextValue(), steepNow);
            const double presenceNow = presence.getNextValue();
            for (int c = 0; c < numChannels; ++c)
            {
                const double x = channels[c][i];
                const double y = first.process (c, x, response);
                const double z = steepNow > 0.0 ? y + steepNow * (second.process (c, y, response) - y) : y;
                channels[c][i] = (float) (x + presenceNow * (z - x));
            }
        }
    }

    // Out of the path once faded out, and the second section at rest once faded to 12 dB an octave,
    // each to start from silence when it is asked for again.
    if (! presence.isSmoothing() && presence.getCurrentValue() == 0.0)
        leave();
    else if (! steepness.isSmoothing() && steepness.getCurrentValue() == 0.0)
        second.reset();
}
} // namespace quorl
