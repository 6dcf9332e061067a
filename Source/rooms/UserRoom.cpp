#include "rooms/UserRoom.h"

#include "rooms/AudioFileChecks.h"
#include <cstring>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

namespace quorl
{
namespace
{
// JUCE's readers give 24-bit samples as integers shifted to the top of 32 bits, scaled by this.
constexpr float fixedToFloat = 1.0f / static_cast<float> (0x7fffffff);
constexpr int bitsKept = 24;
constexpr int largestCode = (1 << (bitsKept - 1)) - 1;
// The saved state's FLAC: the smallest output (level 8); it is encoded once per loaded room.
constexpr int flacLevel = 8;

UserRoomLoad refusal (const juce::String& why)
{
    return { nullptr, why };
}

// What a reader declares, checked before a sample is decoded, so that a header asking for an
// impossible rate or a day of audio is refused without allocating for it.
juce::String checkDeclaredFormat (const juce::AudioFormatReader& reader)
{
    if (reader.numChannels < 1 || reader.numChannels > 2)
        return "cannot be read: " + juce::String (reader.numChannels) + " channels (mono or stereo only)";
    if (! (reader.sampleRate >= lowestUserRoomRate && reader.sampleRate <= highestUserRoomRate))
        return "cannot be read: a rate of " + juce::String (reader.sampleRate, 0) + " Hz (8 kHz to 384 kHz only)";
    // The FLAC a project keeps the room in holds whole rates, above 65535 Hz in steps of 10 Hz: every rate
    // a recorder uses, but not one a damaged header may claim.
    const bool storable = reader.sampleRate == std::floor (reader.sampleRate) &&
                          (reader.sampleRate <= 65535.0 || std::fmod (reader.sampleRate, 10.0) == 0.0);
    if (! storable)
        return "cannot be read: a rate of " + juce::String (reader.sampleRate, 2) + " Hz (no recorder's rate)";
    if (reader.lengthInSamples <= 0)
        return "cannot be read: it holds no audio";
    if ((double) reader.lengthInSamples > longestUserRoomSeconds * reader.sampleRate)
        return "longer than 30 s";
    return {};
}

// The first frame any channel of which reaches `threshold` of the peak; the peak itself is one, so
// the search ends there at the latest.
int onsetFrame (const juce::AudioBuffer<float>& audio, float peak)
{
    int onset = audio.getNumSamples();
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* samples = audio.getReadPointer (c);
        for (int i = 0; i < onset; ++i)
            if (std::abs (samples[i]) >= userRoomOnsetThreshold * peak)
            {
                onset = i;
                break;
            }
    }
    return onset;
}

// The samples as 24-bit integers at the top of 32 bits, as JUCE's FLAC writer takes them. `response`
// holds only values made by toTwentyFourBits, which these recover exactly: a float's 24-bit mantissa
// carries a 24-bit code with an error below half a step.
std::vector<int> fixedSamples (const float* samples, int numSamples)
{
    std::vector<int> fixed ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto code = (int) std::lround ((double) samples[i] / (double) fixedToFloat / 256.0);
        fixed[(size_t) i] = juce::jlimit (-largestCode - 1, largestCode, code) * 256;
    }
    return fixed;
}

// Peak-normalised and rounded to 24 bits, into exactly the values a 24-bit reader decodes, so that the
// room as first loaded and the room a saved state gives back are the same samples.
void toTwentyFourBits (juce::AudioBuffer<float>& audio, float peak)
{
    std::vector<int> fixed ((size_t) audio.getNumSamples());
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        auto* samples = audio.getWritePointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            fixed[(size_t) i] = (int) std::lround (samples[i] / peak * (float) largestCode) * 256;
        juce::FloatVectorOperations::convertFixedToFloat (samples, fixed.data(), fixedToFloat, audio.getNumSamples());
    }
}

// Decodes what `reader` holds into a room: checked, trimmed and kept at 24 bits. `streamBytes` bounds
// the frames of uncompressed audio a damaged file may claim (0: no bound).
UserRoomLoad decodeRoom (juce::AudioFormatReader& reader, juce::int64 streamBytes, const juce::String& fileName,
                         const juce::String& originalPath)
{
    if (const auto fault = checkDeclaredFormat (reader); fault.isNotEmpty())
        return refusal (fault);

    auto frames = reader.lengthInSamples;
    // A cut WAV or AIFF claims more frames than it holds, and the readers make up silence for the rest.
    if (streamBytes > 0 && reader.bitsPerSample >= 8)
        frames = juce::jmin (frames, streamBytes / (juce::int64) (reader.numChannels * (reader.bitsPerSample / 8)));
    if (frames <= 0)
        return refusal ("cannot be read: it holds no audio");

    auto room = std::make_shared<UserRoom>();
    room->fileName = fileName;
    room->originalPath = originalPath;
    room->sampleRate = reader.sampleRate;
    auto& response = room->response;
    try
    {
        response.setSize ((int) reader.numChannels, (int) frames);
    }
    catch (const std::bad_alloc&)
    {
        return refusal ("cannot be read: not enough memory");
    }
    if (! reader.read (&response, 0, (int) frames, 0, true, true))
        return refusal ("cannot be read: the audio is damaged");

    float peak = 0.0f;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        const auto* samples = response.getReadPointer (c);
        for (int i = 0; i < response.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
                return refusal ("cannot be read: it holds samples that are not numbers");
            peak = juce::jmax (peak, std::abs (samples[i]));
        }
    }
    // Nothing reaches the quietest step of 24 bits.
    if (peak < 1.0f / (float) (1 << bitsKept))
        return refusal ("silent");

    const int onset = onsetFrame (response, peak);
    if (onset > 0)
    {
        const int kept = response.getNumSamples() - onset;
        for (int c = 0; c < response.getNumChannels(); ++c)
            std::memmove (response.getWritePointer (c), response.getReadPointer (c, onset),
                          sizeof (float) * (size_t) kept);
        response.setSize (response.getNumChannels(), kept, true, false, true);
    }
    toTwentyFourBits (response, peak);

    // What rounds to nothing at 24 bits at the end is dropped too: it is silence the engine would
    // convolve and the state would carry, and keeping it would change no sample of the sound.
    int end = response.getNumSamples();
    const auto isSilentFrame = [&response] (int frame)
    {
        for (int c = 0; c < response.getNumChannels(); ++c)
            if (response.getSample (c, frame) != 0.0f)
                return false;
        return true;
    };
    while (end > 1 && isSilentFrame (end - 1))
        --end;
    response.setSize (response.getNumChannels(), end, true, false, true);
    return { std::move (room), {} };
}

// The formats a user's room may come in. Registered once: the formats are stateless, and every load on
// any thread makes its own reader.
struct UserRoomFormats : juce::AudioFormatManager
{
    UserRoomFormats()
    {
        registerFormat (new juce::WavAudioFormat(), true);
        registerFormat (new juce::AiffAudioFormat(), false);
        registerFormat (new juce::FlacAudioFormat(), false);
        registerFormat (new juce::OggVorbisAudioFormat(), false);
    }
};

// Whether `response` is the audio whose MD5 signature the FLAC stream's header carries: the decoder
// makes up silence for frames a cut or damaged stream lacks, and the signature tells them apart. The
// signature is taken over the samples interleaved, three little-endian bytes each.
bool matchesSignature (const void* data, size_t numBytes, const juce::AudioBuffer<float>& response)
{
    // "fLaC", then the STREAMINFO block's four-byte header and its 34 bytes, the last 16 of them the MD5.
    constexpr size_t signatureAt = 4 + 4 + 18;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (numBytes < signatureAt + 16 || std::memcmp (bytes, "fLaC", 4) != 0 || (bytes[4] & 0x7f) != 0)
        return false;

    const int channels = response.getNumChannels(), frames = response.getNumSamples();
    std::vector<std::vector<int>> fixed;
    for (int c = 0; c < channels; ++c)
        fixed.push_back (fixedSamples (response.getReadPointer (c), frames));
    juce::MemoryBlock interleaved ((size_t) channels * (size_t) frames * 3);
    auto* out = static_cast<juce::uint8*> (interleaved.getData());
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto code = (juce::uint32) (fixed[(size_t) c][(size_t) i] / 256);
            *out++ = (juce::uint8) code;
            *out++ = (juce::uint8) (code >> 8);
            *out++ = (juce::uint8) (code >> 16);
        }
    const juce::MD5 signature (interleaved);
    return std::memcmp (signature.getRawChecksumData().getData(), bytes + signatureAt, 16) == 0;
}
} // namespace

juce::AudioFormatManager& userRoomFormats()
{
    static UserRoomFormats formats;
    return formats;
}

UserRoomLoad readUserRoom (const juce::File& file)
{
    if (! file.existsAsFile())
        return refusal ("cannot be read: there is no such file");
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return refusal ("cannot be read: the file cannot be opened");
    return readUserRoom (std::move (stream), file.getFileName(), file.getFullPathName());
}

UserRoomLoad readUserRoom (std::unique_ptr<juce::InputStream> stream, const juce::String& fileName,
                           const juce::String& originalPath)
{
    if (stream == nullptr)
        return refusal ("cannot be read: the file cannot be opened");
    const auto streamBytes = stream->getTotalLength();
    if (streamBytes == 0)
        return refusal ("not an audio file");
    if (const auto fault = findOversizedChunk (*stream); fault.isNotEmpty())
        return refusal ("cannot be read: " + fault);
    stream->setPosition (0);

    // The readers pick the format by the bytes, not the name: a mislabelled file is read as what it is.
    // Only WAV and AIFF hold uncompressed audio whose frames the file's length bounds.
    const std::unique_ptr<juce::AudioFormatReader> reader (userRoomFormats().createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return refusal ("not an audio file");
    const auto format = reader->getFormatName();
    const bool uncompressed =
        format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName();
    return decodeRoom (*reader, uncompressed ? streamBytes : 0, fileName, originalPath);
}

juce::MemoryBlock encodeUserRoomAudio (const UserRoom& room)
{
    juce::MemoryBlock bytes;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), room.sampleRate,
                              (unsigned int) room.response.getNumChannels(), bitsKept, {}, flacLevel));
    if (writer == nullptr)
        return {};

    std::vector<std::vector<int>> channels;
    std::vector<const int*> pointers;
    for (int c = 0; c < room.response.getNumChannels(); ++c)
        channels.push_back (fixedSamples (room.response.getReadPointer (c), room.response.getNumSamples()));
    for (auto& channel : channels)
        pointers.push_back (channel.data());
    pointers.push_back (nullptr);
    if (! writer->write (pointers.data(), room.response.getNumSamples()))
        return {};
    writer.reset(); // finishes the stream into `bytes`
    return bytes;
}

UserRoomLoad decodeUserRoomAudio (const void* data, size_t numBytes, const juce::String& fileName,
                                  const juce::String& originalPath)
{
    if (data == nullptr || numBytes == 0)
        return refusal ("cannot be read: it holds no audio");
    juce::FlacAudioFormat flac;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));
    if (reader == nullptr)
        return refusal ("not an audio file");
    if (reader->bitsPerSample != (unsigned int) bitsKept)
        return refusal ("cannot be read: not 24-bit audio");
    if (const auto fault = checkDeclaredFormat (*reader); fault.isNotEmpty())
        return refusal (fault);

    auto room = std::make_shared<UserRoom>();
    room->fileName = fileName;
    room->originalPath = originalPath;
    room->sampleRate = reader->sampleRate;
    room->response.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&room->response, 0, room->response.getNumSamples(), 0, true, true) ||
        ! matchesSignature (data, numBytes, room->response))
        return refusal ("cannot be read: the audio is damaged");
    return { std::move (room), {} };
}
} // namespace quorl
