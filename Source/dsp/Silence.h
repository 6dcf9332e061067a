#pragma once

#include <cstdint>
#include <cstring>
#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
// True when every sample is exactly zero (of either sign). NaN, infinities and denormals all count
// as sound, so a stage that skips its work on silence changes no result.
inline bool isSilent (const float* samples, int numSamples) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t sample;
        std::memcpy (&sample, samples + i, sizeof (sample));
        bits |= sample << 1; // the sign bit falls off
    }
    return bits == 0;
}

inline bool isSilent (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        if (! isSilent (block.getReadPointer (c), numSamples))
            return false;
    return true;
}
} // namespace quorl
