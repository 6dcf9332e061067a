// Impulse-response files as a user hands them to the plug-in, damaged or hostile: the loader reading
// them from memory as it reads them from disk, and the same bytes as the audio of a saved state's room.
// Whatever it accepts is a room the player can build: mono, stereo or true stereo, a rate and length in range,
// finite 24-bit samples, and it saves and restores to the same samples.
#include "rooms/UserRoom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <juce_core/juce_core.h>

namespace
{
void finding (const char* what)
{
    std::fprintf (stderr, "finding: %s\n", what);
    std::abort();
}

void checkRoom (const quorl::UserRoom& room)
{
    const auto& response = room.response;
    const int channels = response.getNumChannels();
    if (channels < 1 || (channels > 2 && channels != quorl::trueStereoRoomChannels))
        finding ("a room with neither one, two nor four channels");
    if (! (room.sampleRate >= quorl::lowestUserRoomRate && room.sampleRate <= quorl::highestUserRoomRate))
        finding ("a room at a rate out of range");
    if (response.getNumSamples() < 1 || response.getNumSamples() > quorl::longestUserRoomSeconds * room.sampleRate)
        finding ("a room empty or longer than 30 s");
    for (int c = 0; c < response.getNumChannels(); ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
            if (! (std::abs (response.getSample (c, i)) <= 1.0f))
                finding ("a sample that is not a number or beyond full scale");
}

void checkSavesAndRestores (const quorl::UserRoom& room)
{
    // Within a budget that keeps each run short.
    if (room.response.getNumSamples() > 1 << 16)
        return;
    const auto flac = quorl::encodeUserRoomAudio (room);
    const auto back = quorl::decodeUserRoomAudio (flac.getData(), flac.getSize(), room.fileName, room.originalPath);
    if (back.room == nullptr || back.room->response.getNumSamples() != room.response.getNumSamples() ||
        back.room->response.getNumChannels() != room.response.getNumChannels())
        finding ("a room that does not restore from its saved audio");
    for (int c = 0; c < room.response.getNumChannels(); ++c)
        if (std::memcmp (back.room->response.getReadPointer (c), room.response.getReadPointer (c),
                         sizeof (float) * (size_t) room.response.getNumSamples()) != 0)
            finding ("a room that restores to other samples");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto load = quorl::readUserRoom (std::make_unique<juce::MemoryInputStream> (data, size, false), "fuzz.wav",
                                           "/fuzz/fuzz.wav");
    if ((load.room == nullptr) == load.error.isEmpty())
        finding ("neither a room nor a reason, or both");
    if (load.room != nullptr)
    {
        checkRoom (*load.room);
        checkSavesAndRestores (*load.room);
    }

    const auto restored = quorl::decodeUserRoomAudio (data, size, "fuzz.flac", "/fuzz/fuzz.flac");
    if (restored.room != nullptr)
        checkRoom (*restored.room);
    return 0;
}
