#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace quorl::test
{
// A damaged or unusual audio file, made on the spot, and what the room loader and quorl-render make of it.
struct DamagedAudioFile
{
    juce::String name;
    juce::MemoryBlock bytes;
    juce::String refusal;         // what the loader says, or "" when it reads the file...
    juce::MemoryBlock sameRoomAs; // ...as exactly the room these intact bytes make
    // As quorl-render's input (WAV and AIFF only): nullptr when it is not one, "" when it renders as
    // `sameRoomAs` does, or the reason it is refused for.
    const char* asInput;
};

// 4-bit and 12-bit AIFFs, an AIFF without sound data, WAV and AIFF recordings cut short, WAVs streamed
// with unknown sizes (one longer than 30 s), FLACs truncated (in a frame and between two), with a flipped
// byte in a frame, with a wrong, no or zero MD5 signature and of unknown length, Oggs truncated and with
// a damaged page.
std::vector<DamagedAudioFile> damagedAudioFiles();
} // namespace quorl::test
