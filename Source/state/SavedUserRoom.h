#pragma once

#include "rooms/UserRoom.h"
#include <juce_data_structures/juce_data_structures.h>

namespace quorl
{
// The user's room as a saved state and a preset file keep it: a "USERROOM" element with the room's file
// name, the path it came from, whether it plays, and its audio as 24-bit FLAC (lossless) in base64, so it
// plays the same, sample for sample, where the file is not. Earlier versions pass the element over.
struct SavedUserRoom
{
    juce::String fileName;
    juce::String originalPath;
    juce::String audio; // base64 of what encodeUserRoomAudio makes
    bool playing = true;
};

extern const juce::Identifier savedUserRoomType;

juce::ValueTree toTree (const SavedUserRoom& room);
// The element's fields as saved; damaged audio is only found out by decoding it.
SavedUserRoom savedUserRoomFrom (const juce::ValueTree& tree);

// The room the saved audio holds, or why not (bad base64 or FLAC, audio that does not match its
// signature, too long).
UserRoomLoad decodeSavedUserRoom (const SavedUserRoom& room);
// The audio base64 of FLAC for saving.
juce::String savedAudioOf (const UserRoom& room);

// What the saved audio sounds like, told without decoding it: its rate, channels, length and the MD5
// signature of its samples, from the FLAC stream's header. Two rooms with the same samples tell the same,
// whatever their names; empty when the text does not begin as such FLAC.
juce::String savedAudioIdentity (const juce::String& audio);
} // namespace quorl
