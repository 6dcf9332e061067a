#pragma once

#include "dsp/Silence.h"
#include <juce_audio_basics/juce_audio_basics.h>

// The stateless stages of the chain: preamp drive, stereo width and the dry/wet mix.
namespace quorl
{
inline constexpr float preampThresholdDecibels = 0.01f;

// Linear drive of half the preamp's decibels: 1 to about 3.98 over 0 to 24 dB.
inline float preampDrive (float preampDecibels) noexcept
{
    return std::pow (10.0f, preampDecibels * 0.5f * 0.05f);
}

inline void applyPreamp (juce::AudioBuffer<float>& block, int numSamples, float preampDecibels) noexcept
{
    // The curve maps silence to silence.
    if (preampDecibels <= preampThresholdDecibels || isSilent (block, numSamples))
        return;

    const float drive = preampDrive (preampDecibels);
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        auto* samples = block.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::tanh (drive * samples[i]);
    }
}

// Mid/side width on a stereo block: 1 leaves it unchanged, 0 folds it to mono.
inline void applyWidth (juce::AudioBuffer<float>& block, int numSamples, float width) noexcept
{
    // Mid and side of silence are silence.
    if (block.getNumChannels() != 2 || isSilent (block, numSamples))
        return;

    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f * width;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

inline void mixDryWet (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dry, int numSamples, float wetMix) noexcept
{
    // Silence mixed with silence is silence; `dry` is scratch, left as it is.
    if (isSilent (block, numSamples) && isSilent (dry, numSamples))
        return;
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        block.applyGain (c, 0, numSamples, wetMix);
        dry.applyGain (c, 0, numSamples, 1.0f - wetMix);
        block.addFrom (c, 0, dry, c, 0, numSamples);
    }
}
} // namespace quorl
