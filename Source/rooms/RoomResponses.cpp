#include "rooms/RoomResponses.h"

#include "rooms/RoomFormats.h"
#include "rooms/RoomTable.h"
#include <juce_audio_formats/juce_audio_formats.h>

namespace quorl
{
juce::AudioBuffer<float> decodeRoomResponse (int room, AlignedFloats& memory, int revision)
{
    if (! isValidRoomIndex (room))
        return {};

    // A room's response has its room's file facts in every revision: hosts are told its tail from them.
    const auto file = roomResponseFile (room, revision);
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (file.data, file.size, false), true));
    const auto& format = assets::irFormats[room];
    if (reader == nullptr || (int) reader->numChannels != format.channels || reader->lengthInSamples != format.frames)
        return {};

    memory = AlignedFloats ((size_t) format.channels * (size_t) format.frames);
    float* channels[2] = { memory.data(), memory.data() + (format.channels > 1 ? format.frames : 0) };
    juce::AudioBuffer<float> response (channels, format.channels, format.frames);
    reader->read (&response, 0, format.frames, 0, true, true);
    return response;
}

juce::AudioBuffer<float> decodeRoomResponse (int room, int revision)
{
    AlignedFloats memory;
    const auto response = decodeRoomResponse (room, memory, revision);
    // Copy construction would refer to `memory` again, which goes with this call.
    juce::AudioBuffer<float> owned;
    owned.makeCopyOf (response);
    return owned;
}
} // namespace quorl
