#include "rooms/AudioFileDecoder.h"

#include "rooms/AudioFileChecks.h"
#include "rooms/CompressedAudioDecoders.h"
#include <cstring>
#include <juce_audio_formats/juce_audio_formats.h>

namespace quorl
{
namespace
{
// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8: JUCE's WAV and AIFF readers make up silence for bytes
// a read does not return, stop at a RIFF size of 0 and take a data size of 0 as no audio, leave the
// samples unwritten for a sample size they do not decode (an AIFF's 4 or 12 bits) and read floating
// point of another size than 32 bits as integers; without an SSND chunk the AIFF reader reads from a
// position it never set. So the frames they are asked for are the ones the chunk walk found, their sample
// size is checked, and this is the file as they read it: the size fields a pipe left unknown filled in,
// and the first read that comes back short noted.
class CheckedReads final : public juce::InputStream
{
public:
    CheckedReads (juce::InputStream& stream, std::vector<AudioChunkLayout::Size> knownSizes)
        : source (stream), sizes (std::move (knownSizes))
    {
    }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const auto start = source.getPosition();
        const int got = juce::jmax (0, source.read (destination, bytes));
        if (got < bytes && shortReadAt < 0)
            shortReadAt = start + got;
        auto* out = static_cast<juce::uint8*> (destination);
        for (const auto& size : sizes) // little-endian: the sizes are a WAV's
            for (int i = 0; i < 4; ++i)
                if (const auto at = size.position + i - start; at >= 0 && at < got)
                    out[at] = (juce::uint8) (size.value >> (8 * i));
        return got;
    }

    juce::int64 shortReadAt = -1; // the stream's position where the first short read ended

private:
    juce::InputStream& source;
    const std::vector<AudioChunkLayout::Size> sizes;
};

// The sample sizes JUCE's WAV and AIFF readers decode.
juce::String undecodableSampleSize (const juce::AudioFormatReader& reader)
{
    const int bits = (int) reader.bitsPerSample;
    if (reader.usesFloatingPointData)
        return bits == 32 ? juce::String() : "it declares " + juce::String (bits) + "-bit floating-point samples (32-bit only)";
    if (bits == 8 || bits == 16 || bits == 24 || bits == 32)
        return {};
    return "it declares " + juce::String (bits) + " bits per sample (8, 16, 24 or 32 only)";
}

DecodedAudio decodeWavOrAiff (juce::InputStream& stream, bool aiff, const AudioHeaderCheck& check)
{
    // Walked before the reader sees a byte: it would allocate what an oversized chunk claims.
    const auto layout = findAudioChunks (stream);
    if (layout.fault.isNotEmpty())
        return unreadable (layout.fault);
    stream.setPosition (0);
    auto checkedReads = std::make_unique<CheckedReads> (stream, layout.unknownSizes);
    auto& reads = *checkedReads;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        aiff ? juce::AiffAudioFormat().createReaderFor (checkedReads.release(), true)
             : juce::WavAudioFormat().createReaderFor (checkedReads.release(), true));
    if (reader == nullptr)
        return failure (DecodedAudio::Outcome::notAudio, {});
    if (const auto fault = undecodableSampleSize (*reader); fault.isNotEmpty())
        return unreadable (fault);

    // Only the frames the file holds: a cut recording claims more.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
    const auto frames = layout.audioStart < 0 || bytesPerFrame <= 0
                            ? 0
                            : juce::jmin (reader->lengthInSamples, layout.audioBytes / bytesPerFrame);
    if (frames <= 0)
        return unreadable ("it holds no audio");
    const AudioFileHeader header{ (int) reader->numChannels, reader->sampleRate, (int) reader->bitsPerSample, frames };
    if (auto refused = refusedHeader (check, header))
        return std::move (*refused);

    DecodedAudio audio;
    audio.header = header;
    audio.samples.setSize (header.numChannels, (int) frames);
    reads.shortReadAt = -1;
    constexpr int block = 1 << 16;
    for (int start = 0; start < (int) frames; start += block)
    {
        const int count = juce::jmin (block, (int) frames - start);
        if (! reader->read (&audio.samples, start, count, start, true, true) || reads.shortReadAt >= 0)
            return unreadable (
                cutShortAt (reads.shortReadAt >= 0 ? (reads.shortReadAt - layout.audioStart) / bytesPerFrame : start,
                            header.sampleRate));
    }
    audio.outcome = DecodedAudio::Outcome::decoded;
    return audio;
}
} // namespace

DecodedAudio decodeAudioFile (juce::InputStream& stream, AudioFileFormats formats, const AudioHeaderCheck& check)
{
    char magic[4] = {};
    stream.setPosition (0);
    const bool whole = stream.read (magic, 4) == 4;
    const auto startsWith = [&] (const char* text) { return whole && std::memcmp (magic, text, std::strlen (text)) == 0; };
    try
    {
        if (formats.wavAndAiff && (startsWith ("RIFF") || startsWith ("RF64") || startsWith ("FORM")))
            return decodeWavOrAiff (stream, startsWith ("FORM"), check);
        // A FLAC may start with an ID3 tag.
        if (formats.flac && (startsWith ("fLaC") || startsWith ("ID3")))
            return decodeFlac (stream, check);
        if (formats.oggVorbis && startsWith ("OggS"))
            return decodeOggVorbis (stream, check);
    }
    catch (const std::bad_alloc&)
    {
        return unreadable ("not enough memory");
    }
    return failure (DecodedAudio::Outcome::notAudio, {});
}
} // namespace quorl
