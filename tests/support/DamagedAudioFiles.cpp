#include "support/DamagedAudioFiles.h"

#include "OfflinePlayer.h"
#include <cstring>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace quorl::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int flacBlock = 4096; // the FLAC writer's frames at its default level

// One second of a room-like response: decaying noise.
juce::AudioBuffer<float> response (int channels = 2, int frames = (int) rate, double sampleRate = rate)
{
    auto audio = makeNoise (channels, frames, 11, 0.8f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, audio.getSample (c, i) * (float) std::exp (-i / (0.2 * sampleRate)));
    return audio;
}

juce::AudioBuffer<float> firstFrames (const juce::AudioBuffer<float>& audio, int frames)
{
    juce::AudioBuffer<float> part (audio.getNumChannels(), frames);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        part.copyFrom (c, 0, audio, c, 0, frames);
    return part;
}

juce::MemoryBlock encode (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio, int bits,
                          double sampleRate = rate)
{
    juce::MemoryBlock bytes;
    {
        // Vorbis takes a quality index (its middle one), the others their default.
        const bool vorbis = dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate,
                                    (unsigned) audio.getNumChannels(), bits, {}, vorbis ? 5 : 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

juce::MemoryBlock wav (const juce::AudioBuffer<float>& audio, int bits = 24, double sampleRate = rate)
{
    return encode (juce::WavAudioFormat(), audio, bits, sampleRate);
}
juce::MemoryBlock aiff (const juce::AudioBuffer<float>& audio, int bits = 24)
{
    return encode (juce::AiffAudioFormat(), audio, bits);
}
juce::MemoryBlock flac (const juce::AudioBuffer<float>& audio)
{
    return encode (juce::FlacAudioFormat(), audio, 24);
}
juce::MemoryBlock ogg (const juce::AudioBuffer<float>& audio)
{
    return encode (juce::OggVorbisAudioFormat(), audio, 16);
}

juce::uint8* bytesOf (juce::MemoryBlock& block)
{
    return static_cast<juce::uint8*> (block.getData());
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
{
    return { block.getData(), count };
}

// Where the chunk named `id` of a WAV or AIFF file starts (its name), or -1.
int chunkAt (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const bool bigEndian = std::memcmp (data, "FORM", 4) == 0;
    for (size_t pos = 12; pos + 8 <= bytes.getSize();)
    {
        if (std::memcmp (data + pos, id, 4) == 0)
            return (int) pos;
        const auto size =
            bigEndian ? juce::ByteOrder::bigEndianInt (data + pos + 4) : juce::ByteOrder::littleEndianInt (data + pos + 4);
        pos += 8 + size + (size & 1);
    }
    return -1;
}

void putLittleEndian32 (juce::MemoryBlock& bytes, int at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytesOf (bytes)[at + i] = (juce::uint8) (value >> (8 * i));
}

// A WAV as a writer that cannot seek back leaves it: its RIFF and data sizes never filled in.
juce::MemoryBlock streamedWav (juce::MemoryBlock bytes, juce::uint32 unknownSize)
{
    putLittleEndian32 (bytes, 4, unknownSize);
    putLittleEndian32 (bytes, chunkAt (bytes, "data") + 4, unknownSize);
    return bytes;
}

// An AIFF whose COMM chunk claims another sample size.
juce::MemoryBlock withAiffBits (juce::MemoryBlock bytes, int bits)
{
    const int comm = chunkAt (bytes, "COMM");
    bytesOf (bytes)[comm + 8 + 6] = (juce::uint8) (bits >> 8);
    bytesOf (bytes)[comm + 8 + 7] = (juce::uint8) bits;
    return bytes;
}

// A WAV whose fmt chunk claims another sample size, the rest as it was.
juce::MemoryBlock withWavBits (juce::MemoryBlock bytes, int bits)
{
    const int fmt = chunkAt (bytes, "fmt ");
    bytesOf (bytes)[fmt + 8 + 14] = (juce::uint8) bits;
    bytesOf (bytes)[fmt + 8 + 15] = (juce::uint8) (bits >> 8);
    return bytes;
}

// An AIFF whose SSND chunk says its first frame is `offset` bytes on.
juce::MemoryBlock withSoundDataOffset (juce::MemoryBlock bytes, juce::int32 offset)
{
    const int ssnd = chunkAt (bytes, "SSND");
    for (int i = 0; i < 4; ++i)
        bytesOf (bytes)[ssnd + 8 + i] = (juce::uint8) ((juce::uint32) offset >> (24 - 8 * i));
    return bytes;
}

// An AIFF with its SSND chunk taken out: a header, and no sound data.
juce::MemoryBlock withoutSoundData (const juce::MemoryBlock& bytes)
{
    const int ssnd = chunkAt (bytes, "SSND");
    const auto size = juce::ByteOrder::bigEndianInt (bytesOf (const_cast<juce::MemoryBlock&> (bytes)) + ssnd + 4);
    juce::MemoryBlock without (bytes);
    without.removeSection ((size_t) ssnd, 8 + size + (size & 1));
    const auto formSize = (juce::uint32) without.getSize() - 8;
    for (int i = 0; i < 4; ++i)
        bytesOf (without)[4 + i] = (juce::uint8) (formSize >> (24 - 8 * i));
    return without;
}

// A FORM of nothing but a 'cate' chunk that claims no bytes, then a few more.
juce::MemoryBlock appleLoopsCategoryChunk()
{
    static const unsigned char bytes[] = { 'F', 'O', 'R', 'M', 0, 0, 0, 0x1e, 'A', 'I', 'F', 'F', 'c', 'a', 't',
                                           'e', 0, 0, 0, 0, 0x2b, 0xff, 0xff, 0xff, 'N' };
    return { bytes, sizeof (bytes) };
}

// Where FLAC frame `frame` starts in a file that `encode` made of `audio`: the frames of the first
// `frame` blocks are the same bytes whatever follows them, so a file of just those ends where it starts.
size_t flacFrameAt (const juce::AudioBuffer<float>& audio, int frame)
{
    return flac (firstFrames (audio, frame * flacBlock)).getSize();
}

// The STREAMINFO block's fields, as offsets into the file: its total frames share a byte with the bit
// depth, and the MD5 signature takes its last 16 bytes.
constexpr int streamInfoTotalFrames = 8 + 13;
constexpr int streamInfoSignature = 8 + 18;

juce::MemoryBlock withoutFlacLength (juce::MemoryBlock bytes)
{
    bytesOf (bytes)[streamInfoTotalFrames] &= 0xf0;
    for (int i = 1; i <= 4; ++i)
        bytesOf (bytes)[streamInfoTotalFrames + i] = 0;
    return bytes;
}

juce::MemoryBlock withFlacSignature (juce::MemoryBlock bytes, bool zero)
{
    for (int i = 0; i < 16; ++i)
        bytesOf (bytes)[streamInfoSignature + i] = zero ? 0 : (juce::uint8) (bytesOf (bytes)[streamInfoSignature + i] ^ (i == 3 ? 1 : 0));
    return bytes;
}

juce::MemoryBlock withFlippedByte (juce::MemoryBlock bytes, size_t at)
{
    bytesOf (bytes)[at] ^= 0x5a;
    return bytes;
}

struct OggPage
{
    size_t start, size;
    juce::int64 granule;
};

// The pages of an Ogg stream, read from their headers.
std::vector<OggPage> oggPages (const juce::MemoryBlock& bytes)
{
    std::vector<OggPage> pages;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    for (size_t pos = 0; pos + 27 <= bytes.getSize() && std::memcmp (data + pos, "OggS", 4) == 0;)
    {
        const int segments = data[pos + 26];
        size_t size = 27 + (size_t) segments;
        for (int s = 0; s < segments; ++s)
            size += data[pos + 27 + (size_t) s];
        pages.push_back ({ pos, size, (juce::int64) juce::ByteOrder::littleEndianInt64 (data + pos + 6) });
        pos += size;
    }
    return pages;
}

juce::String secondsAt (juce::int64 frame)
{
    return juce::String ((double) frame / rate, 2) + " s";
}
} // namespace

std::vector<DamagedAudioFile> damagedAudioFiles()
{
    const auto room = response();
    const auto wavFile = wav (room);
    const auto aiffFile = aiff (room);
    const auto flacFile = flac (room);
    const auto oggFile = ogg (room);
    const auto pages = oggPages (oggFile);
    EXPECT_GE (pages.size(), 6u);
    // A page in the audio, well after the three of the headers.
    const auto& page = pages[pages.size() / 2];
    const auto& pageBefore = pages[pages.size() / 2 - 1];

    // A cut recording: the audio stops in the middle of frame 30000.
    const int wavData = chunkAt (wavFile, "data") + 8, aiffData = chunkAt (aiffFile, "SSND") + 16;
    const size_t cutAt = 30000 * 6 + 4;

    // Eight kilohertz, eight bits, mono, 31 s: a streamed WAV whose frames pass 30 s only as they are read.
    const auto longStream =
        streamedWav (wav (response (1, 8000 * 31, 8000.0), 8, 8000.0), 0xffffffffu);

    const auto aiffBits = [] (int bits) { return withAiffBits (aiff (response (2, 64), 16), bits); };
    const juce::String bitsRefusal = " bits per sample (8, 16, 24 or 32 only)";
    const auto refused = [] (const juce::String& reason) { return "cannot be read: " + reason; };
    const char* rendersAsIntact = "";
    const char* noInput = nullptr;

    return {
        { "4-bit AIFF", aiffBits (4), refused ("it declares 4" + bitsRefusal), {},
          "it declares 4 bits per sample (8, 16, 24 or 32 only)" },
        { "12-bit AIFF", aiffBits (12), refused ("it declares 12" + bitsRefusal), {},
          "it declares 12 bits per sample (8, 16, 24 or 32 only)" },
        { "WAV of 16-bit floating-point samples", withWavBits (wav (response (1, 64), 32), 16),
          refused ("it declares 16-bit floating-point samples (32-bit only)"), {},
          "it declares 16-bit floating-point samples (32-bit only)" },
        { "AIFF without sound data", withoutSoundData (aiffFile), refused ("it holds no audio"), {}, "it holds no audio" },
        // Found by fuzzing: JUCE's reader reads past an Apple Loops category chunk's end.
        { "AIFF with an Apple Loops category chunk", appleLoopsCategoryChunk(),
          refused ("its 'cate' chunk (Apple Loops categories) cannot be read safely"), {},
          "its 'cate' chunk (Apple Loops categories) cannot be read safely" },
        { "AIFF whose sound data starts in its header", withSoundDataOffset (aiffFile, -256),
          refused ("it holds no audio"), {}, "it holds no audio" },
        { "AIFF cut short", firstBytes (aiffFile, (size_t) aiffData + cutAt), {}, aiff (firstFrames (room, 30000)),
          rendersAsIntact },
        { "WAV cut short", firstBytes (wavFile, (size_t) wavData + cutAt), {}, wav (firstFrames (room, 30000)),
          rendersAsIntact },
        { "WAV streamed, sizes 0xffffffff", streamedWav (wavFile, 0xffffffffu), {}, wavFile, rendersAsIntact },
        { "WAV streamed, sizes 0", streamedWav (wavFile, 0), {}, wavFile, rendersAsIntact },
        { "WAV streamed, longer than 30 s", longStream, "longer than 30 s", {}, noInput },
        { "FLAC truncated", firstBytes (flacFile, flacFrameAt (room, 5) + 100),
          refused ("the audio is cut short at " + secondsAt (5 * flacBlock)), {}, noInput },
        { "FLAC truncated between frames", firstBytes (flacFile, flacFrameAt (room, 7)),
          refused ("the audio is cut short at " + secondsAt (7 * flacBlock)), {}, noInput },
        { "FLAC with a flipped byte in a frame", withFlippedByte (flacFile, flacFrameAt (room, 5) + 300),
          refused ("the audio is damaged at " + secondsAt (5 * flacBlock)), {}, noInput },
        { "FLAC with a wrong MD5 signature", withFlacSignature (flacFile, false),
          refused ("the audio does not match its MD5 signature"), {}, noInput },
        { "FLAC without an MD5 signature", withFlacSignature (flacFile, true), {}, flacFile, noInput },
        { "FLAC of unknown length", withoutFlacLength (flacFile), {}, flacFile, noInput },
        { "Ogg truncated", firstBytes (oggFile, page.start + page.size / 2),
          refused ("the audio is cut short at " + secondsAt (pageBefore.granule)), {}, noInput },
        { "Ogg with a damaged page", withFlippedByte (oggFile, page.start + page.size / 2),
          refused ("the audio is damaged at " + secondsAt (pageBefore.granule)), {}, noInput },
    };
}

} // namespace quorl::test
