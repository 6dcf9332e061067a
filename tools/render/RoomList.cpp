/*
 * Builds the --list-rooms text by opening each room's built-in impulse response with a JUCE reader
 * and taking length, rate and channel count from it, without decoding samples.
 */
#include "RoomList.h"

#include "rooms/RoomTable.h"
#include <juce_audio_formats/juce_audio_formats.h>

juce::String roomListText()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::String text;
    for (int i = 0; i < roomNames.size(); ++i)
    {
        const auto& room = roomTable[i];
        // The false makes the stream read room.irData in place instead of copying it. If no reader
        // accepts the data, the row shows 0.00 s and "0 channels".
        const std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (room.irData, room.irDataSize, false)));
        const double seconds = reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
        const int channels = reader != nullptr ? (int) reader->numChannels : 0;
        const auto layout = channels == 1   ? juce::String ("mono")
                            : channels == 2 ? juce::String ("stereo")
                                            : juce::String (channels) + " channels";
        text << juce::String (i).paddedLeft (' ', 2) << "  " << roomNames[i].paddedRight (' ', 24) << "  "
             << juce::String (seconds, 2).paddedLeft (' ', 5) << " s  " << layout << "\n";
    }
    return text;
}
