#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace quorl::assets
{
/** The impulse response of a room, one vector of samples per channel, in the room's file format. */
std::vector<std::vector<float>> synthesiseImpulseResponse (int roomIndex);

/** The first channel of a response, as the analysis takes it. */
juce::AudioBuffer<float> leftChannel (const std::vector<std::vector<float>>& response);
} // namespace quorl::assets
