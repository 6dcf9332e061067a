#pragma once

#include <cstddef>
#include <juce_core/juce_core.h>

namespace quorl
{
// The built-in rooms' responses come in revisions, so that a project plays the rooms it was made with.
// A room whose response changes keeps the one it had, in the bundle beside the new one; a project plays
// every room as the revision it was made with has it, and its saved state says which revision that is.
//   1: the responses of 1.6.0 and the releases before it.
//   2: from 1.7.0 on: "Carpeted Closet", "Foam Whisper Room", "Plastic Bucket" and "Matchbox Chamber"
//      redesigned.
// A new response for a room adds a revision here and keeps the room's previous file (see
// Resources/earlier-responses); a revision's responses never change once released.
inline constexpr int oldestResponsesRevision = 1;
inline constexpr int latestResponsesRevision = 2;

// The release a revision's responses first shipped with, as the window names them ("1.6"). The oldest
// is named after 1.6, the release users have had its responses from the longest.
const char* responsesRelease (int revision) noexcept;

// The WAV file holding a room's response in a revision: the room table's own, unless the room was
// redesigned after that revision. Empty for an index that names no room; a revision out of range is
// taken as the nearest one.
struct ResponseFile
{
    const void* data = nullptr;
    size_t size = 0;
};
ResponseFile roomResponseFile (int room, int revision) noexcept;

// Whether `room` plays another response in `revision` than in the latest.
bool isEarlierResponse (int room, int revision) noexcept;

// The room's name as the window and the renderer show it: "Matchbox Chamber", or "Matchbox Chamber
// (1.6)" where the revision gives it an earlier response. Empty for an index that names no room.
juce::String roomLabel (int room, int revision);
} // namespace quorl
