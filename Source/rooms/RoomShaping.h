#pragma once

#include "rooms/RoomShape.h"
#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
// Shapes a room's response: "length" cuts it to a share (10 % to 100 %) of its length with a short
// fade-out; then it is peak-normalised.
void shapeImpulseResponse (juce::AudioBuffer<float>& ir, const RoomShape& shape);

// The number of samples shapeImpulseResponse leaves of a response `length` samples long.
int shapedLength (int length, const RoomShape& shape) noexcept;

// `room`'s response decoded and shaped, as an engine receives it (the engine normalises it); empty for
// an index that names no room. For tools and tests: engines decode into pooled memory instead.
juce::AudioBuffer<float> shapedRoomResponse (int room, const RoomShape& shape = {});
} // namespace quorl
