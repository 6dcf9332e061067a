#include "rooms/AudioFileChecks.h"

#include <cstring>

namespace quorl
{
namespace
{
// A chunk's four-character name as text, with '?' for a byte that is not printable.
juce::String chunkName (const char* id)
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
        text += (char) (id[i] >= ' ' && id[i] <= '~' ? id[i] : '?');
    return text;
}

juce::uint32 clampedSize (juce::int64 bytes)
{
    return (juce::uint32) juce::jlimit ((juce::int64) 0, (juce::int64) 0xffffffff, bytes);
}
} // namespace

AudioChunkLayout findAudioChunks (juce::InputStream& stream)
{
    AudioChunkLayout layout;
    const auto fileBytes = stream.getTotalLength();
    char header[12];
    stream.setPosition (0);
    if (stream.read (header, 12) != 12)
        return layout; // too short to be either: the readers refuse it
    const bool riff = std::memcmp (header, "RIFF", 4) == 0, rf64 = std::memcmp (header, "RF64", 4) == 0;
    const bool form = std::memcmp (header, "FORM", 4) == 0;
    if (! (riff || rf64 || form))
        return layout;
    const auto sizeAt = [form] (const char* field)
    {
        return form ? (juce::uint32) juce::ByteOrder::bigEndianInt (field)
                    : (juce::uint32) juce::ByteOrder::littleEndianInt (field);
    };

    // A WAV written to a pipe never learns its length. (RF64 keeps its sizes in its ds64 chunk, where its
    // reader finds them.)
    const auto containerSize = sizeAt (header + 4);
    const bool streamed = riff && (containerSize == 0 || containerSize == 0xffffffff);
    if (streamed)
        layout.unknownSizes.push_back ({ 4, clampedSize (fileBytes - 8) });
    // The readers walk the chunks inside the container, or to the end of the file where it says nothing
    // of its size or claims more than it holds.
    const auto end = streamed || rf64 ? fileBytes : juce::jmin (fileBytes, 8 + (juce::int64) containerSize);

    for (juce::int64 position = 12; position < end && position + 8 <= fileBytes;)
    {
        char chunk[8];
        stream.setPosition (position);
        if (stream.read (chunk, 8) != 8)
            break;
        const auto size = sizeAt (chunk + 4);
        const auto body = position + 8;
        // JUCE's AIFF reader walks an Apple Loops category chunk in steps of 50 bytes and reads each
        // step's first three bytes without looking where the chunk ends; no impulse response needs one.
        if (form && std::memcmp (chunk, "cate", 4) == 0)
        {
            layout.fault = "its 'cate' chunk (Apple Loops categories) cannot be read safely";
            return layout;
        }
        if (std::memcmp (chunk, form ? "SSND" : "data", 4) != 0)
        {
            if (body + size > fileBytes)
            {
                layout.fault = "its '" + chunkName (chunk) + "' chunk claims " + juce::String (size) +
                               " bytes, more than the file holds";
                return layout;
            }
            position = body + size + (size & 1);
            continue;
        }

        // The audio: a streamed WAV's runs to the end of the file.
        const bool unknownSize = riff && (size == 0xffffffff || (size == 0 && streamed));
        if (unknownSize)
            layout.unknownSizes.push_back ({ position + 4, clampedSize (fileBytes - body) });
        const auto audioEnd =
            unknownSize || (rf64 && size == 0xffffffff) ? fileBytes : juce::jmin (fileBytes, body + size);
        // The last audio chunk counts, as it does for the readers.
        layout.audioStart = body;
        layout.audioBytes = audioEnd - body;
        if (form)
        {
            // SSND: the offset of the first frame and a block size, then the frames from that offset on.
            // Its reader takes the offset as signed: one below 0 would point into the header.
            char field[4] = {};
            const bool whole = body + 8 <= audioEnd && stream.read (field, 4) == 4;
            const auto offset = (juce::int32) juce::ByteOrder::bigEndianInt (field);
            layout.audioStart = body + 8 + offset;
            layout.audioBytes = whole && offset >= 0 ? juce::jmax ((juce::int64) 0, audioEnd - layout.audioStart) : 0;
        }
        if (unknownSize || body + size >= fileBytes)
            break;
        position = body + size + (size & 1);
    }
    return layout;
}
} // namespace quorl
