#pragma once

#include "engine/AlignedMemory.h"
#include "rooms/ResponseRevisions.h"
#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
// Every built-in room's response is decoded here, from its file in the resource bundle.
//
// The response of `room` as its file holds it in `revision` of the responses, in `memory`, which the
// buffer refers to; empty for an index that names no room. Engines decode into pooled memory: a fresh
// 3 MB buffer for every room switch would cost its page faults each time, which on some virtual
// machines is longer than the rest of the build. Not for the audio thread.
juce::AudioBuffer<float> decodeRoomResponse (int room, AlignedFloats& memory, int revision = latestResponsesRevision);

// The same in a buffer of its own, for tools and tests.
juce::AudioBuffer<float> decodeRoomResponse (int room, int revision = latestResponsesRevision);
} // namespace quorl
