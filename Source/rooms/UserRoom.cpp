#include "rooms/UserRoom.h"

#include "files/RegularFiles.h"
#include "rooms/AudioFileDecoder.h"
#include <cstring>
#include <juce_audio_formats/juce_audio_formats.h>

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

// What a file declares, checked before a sample is decoded, so that a header asking for an impossible
// rate or a day of audio is refused without allocating for it; and again as a stream of unknown length
// is read, so that it stops at 30 s.
juce::String checkDeclaredFormat (const AudioFileHeader& header)
{
    // Four channels are a true-stereo response (left to left, left to right, right to left, right to right).
    if (header.numChannels < 1 || (header.numChannels > 2 && header.numChannels != trueStereoRoomChannels))
        return "cannot be read: " + juce::String (header.numChannels) + " channels (mono, stereo or true stereo only)";
    if (! (header.sampleRate >= lowestUserRoomRate && header.sampleRate <= highestUserRoomRate))
        return "cannot be read: a rate of " + juce::String (header.sampleRate, 0) + " Hz (8 kHz to 384 kHz only)";
    // The FLAC a project keeps the room in holds whole rates, above 65535 Hz in steps of 10 Hz: every rate
    // a recorder uses, but not one a damaged header may claim.
    const bool storable = header.sampleRate == std::floor (header.sampleRate) &&
                          (header.sampleRate <= 65535.0 || std::fmod (header.sampleRate, 10.0) == 0.0);
    if (! storable)
        return "cannot be read: a rate of " + juce::String (header.sampleRate, 2) + " Hz (no recorder's rate)";
    if ((double) header.frames > longestUserRoomSeconds * header.sampleRate)
        return "longer than 30 s";
    return {};
}

// The loader's words for what the decoder found.
UserRoomLoad refusal (const DecodedAudio& audio)
{
    switch (audio.outcome)
    {
    case DecodedAudio::Outcome::notAudio:
        return refusal ("not an audio file");
    case DecodedAudio::Outcome::refused:
        return refusal (audio.reason);
    case DecodedAudio::Outcome::unreadable:
    case DecodedAudio::Outcome::decoded:
        break;
    }
    return refusal ("cannot be read: " + audio.reason);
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

// Makes a room of the audio a file held: checked, trimmed and kept at 24 bits.
UserRoomLoad makeRoom (DecodedAudio audio, const juce::String& fileName, const juce::String& originalPath)
{
    auto room = std::make_shared<UserRoom>();
    room->fileName = fileName;
    room->originalPath = originalPath;
    room->sampleRate = audio.header.sampleRate;
    auto& response = room->response;
    response = std::move (audio.samples);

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
} // namespace

UserRoomLoad readUserRoom (const juce::File& file)
{
    auto opened = openRegularFile (file);
    if (opened.stream == nullptr)
        return refusal ("cannot be read: " + opened.error);
    return readUserRoom (std::move (opened.stream), file.getFileName(), file.getFullPathName());
}

UserRoomLoad readUserRoom (std::unique_ptr<juce::InputStream> stream, const juce::String& fileName,
                           const juce::String& originalPath)
{
    if (stream == nullptr)
        return refusal ("cannot be read: the file cannot be opened");
    if (stream->getTotalLength() == 0)
        return refusal ("not an audio file");
    // The format is told by the bytes, not the name: a mislabelled file is read as what it is.
    auto audio = decodeAudioFile (*stream, everyAudioFileFormat, checkDeclaredFormat);
    if (audio.outcome != DecodedAudio::Outcome::decoded)
        return refusal (audio);
    return makeRoom (std::move (audio), fileName, originalPath);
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
    // The FLAC's own MD5 signature tells a room that decodes to other samples than it was made from.
    juce::MemoryInputStream stream (data, numBytes, false);
    auto audio = decodeAudioFile (stream, flacOnly,
                                  [] (const AudioFileHeader& header)
                                  {
                                      if (header.bitsPerSample != bitsKept)
                                          return juce::String ("cannot be read: not 24-bit audio");
                                      return checkDeclaredFormat (header);
                                  });
    if (audio.outcome != DecodedAudio::Outcome::decoded)
        return refusal (audio);
    // A stream that says nothing of its length may hold no frame at all: no room to play.
    if (audio.samples.getNumSamples() == 0)
        return refusal ("cannot be read: it holds no audio");

    auto room = std::make_shared<UserRoom>();
    room->fileName = fileName;
    room->originalPath = originalPath;
    room->sampleRate = audio.header.sampleRate;
    room->response = std::move (audio.samples);
    return { std::move (room), {} };
}
} // namespace quorl
