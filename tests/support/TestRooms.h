#pragma once

#include "rooms/UserRoom.h"

namespace quorl::test
{
// A user's room as the loader makes it from a file at `path`: `seconds` of decaying stereo noise at
// 48 kHz, the same for the same seed.
std::shared_ptr<const UserRoom> noiseRoom (const juce::String& path, int seed, double seconds = 0.2);
} // namespace quorl::test
