#include "dsp/PreDelayFlutter.h"

#include "dsp/Silence.h"
#include "dsp/TempoSync.h"

namespace quorl
{
PreDelayFlutter::PreDelayFlutter() = default;

void PreDelayFlutter::prepare (const juce::dsp::ProcessSpec& spec)
{
    preDelayLine.reset();
    // The longest pre-delay in time with the song, with flutter on top.
    const double longestSeconds = longestSyncedPreDelaySeconds + (double) maxFlutterDepthSeconds;
    preDelayLine.setMaximumDelayInSamples ((int) std::ceil (longestSeconds * spec.sampleRate));
    preDelayLine.prepare (spec);
    silentRun = getLineLength();
    started = false;
}

double PreDelayFlutter::glideSecondsBetween (float fromMs, float toMs) noexcept
{
    return std::max (glideSeconds, std::abs ((double) toMs - (double) fromMs) * 0.001 / fastestGlide);
}

void PreDelayFlutter::Glide::jumpTo (double ms) noexcept
{
    value = target = ms;
    remaining = 0;
}

void PreDelayFlutter::Glide::moveTo (double ms, double sampleRate) noexcept
{
    if (ms == target)
        return;
    target = ms;
    remaining = std::max (1, (int) std::ceil (glideSecondsBetween ((float) value, (float) ms) * sampleRate));
    step = (target - value) / remaining;
}

double PreDelayFlutter::Glide::next() noexcept
{
    if (remaining > 0)
        value = --remaining == 0 ? target : value + step;
    return value;
}

void PreDelayFlutter::Glide::skip (int numSamples) noexcept
{
    if (numSamples >= remaining)
        jumpTo (target);
    else
    {
        value += step * numSamples;
        remaining -= numSamples;
    }
}

float PreDelayFlutter::delayInSamples (float preDelayMs, float flutterAmount, float oscillator, double sampleRate) noexcept
{
    const float depth = maxFlutterDepthSeconds * flutterAmount;
    const float base = preDelayMs * 0.001f;
    return (float) ((double) (base + (oscillator * 0.5f + 0.5f) * depth) * sampleRate);
}

void PreDelayFlutter::process (juce::AudioBuffer<float>& block,
                               int numSamples,
                               float preDelayMs,
                               float flutterAmount,
                               double sampleRate,
                               juce::SmoothedValue<float>& inputGain,
                               bool glide) noexcept
{
    if (glide && started)
        preDelayGlide.moveTo (preDelayMs, sampleRate);
    else
        preDelayGlide.jumpTo (preDelayMs);
    started = true;
    const bool gliding = isGliding();

    const int numChannels = block.getNumChannels();
    float phaseIncrement = twoPi * (0.1f + 3.4f * flutterAmount) / (float) sampleRate;
    // Below 3.5 Hz a step can be more than a turn (or, at rates too small for a float, infinite): only
    // its remainder moves the oscillator, and one subtraction per sample then keeps the phase in a turn.
    if (! (phaseIncrement < twoPi))
        phaseIncrement =
            (float) std::fmod ((double) twoPi * (0.1 + 3.4 * (double) flutterAmount) / sampleRate, (double) twoPi);
    auto* const* channels = block.getArrayOfWritePointers();

    // Silence into a line of zeros comes out as the same silence: only the oscillator moves on (a
    // moving gain ramp is left to the loop below).
    const bool silentInput = quorl::isSilent (block, numSamples);
    if (silentInput && lineIsSilent() && ! inputGain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
            advanceFlutterPhase (phaseIncrement);
        preDelayGlide.skip (numSamples);
        return;
    }
    silentRun = silentInput ? std::min (silentRun + numSamples, getLineLength()) : 0;

    // Without flutter the oscillator moves nothing (its share of the delay is exactly zero), so a
    // block that does not glide has one delay and the per-sample sine is skipped.
    const bool steady = flutterAmount == 0.0f && ! gliding;
    if (steady)
        preDelayLine.setDelay (delayInSamples (preDelayMs, flutterAmount, 0.0f, sampleRate));

    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = inputGain.getNextValue();
        if (! steady)
        {
            const float ms = gliding ? (float) preDelayGlide.next() : preDelayMs;
            preDelayLine.setDelay (delayInSamples (ms, flutterAmount, std::sin (flutterPhase), sampleRate));
        }
        advanceFlutterPhase (phaseIncrement);

        // Read before write, so the output is exactly `delay` samples old.
        for (int c = 0; c < numChannels; ++c)
        {
            const float delayed = preDelayLine.popSample (c);
            preDelayLine.pushSample (c, gain * channels[c][i]);
            channels[c][i] = delayed;
        }
    }
}

void PreDelayFlutter::advanceFlutterPhase (float phaseIncrement) noexcept
{
    flutterPhase += phaseIncrement;
    if (flutterPhase > twoPi)
        flutterPhase -= twoPi;
}
} // namespace quorl
