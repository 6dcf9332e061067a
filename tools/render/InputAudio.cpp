/*
 * Turns an audio stream into mono or stereo float samples, and converts samples from one rate to
 * another. Reading peeks at the first bytes to note whether the audio is compressed, rewinds, then
 * hands the decoder a check that judges the header; each outcome but a decoded one ends in a
 * RenderError. Resampling sizes its result with the same length function callers use beforehand,
 * so both agree on the frame count.
 */
#include "InputAudio.h"

#include "rooms/AudioFileDecoder.h"
#include <cstring>

namespace
{
// FLAC (perhaps behind an ID3 tag) or Ogg Vorbis, by the first bytes; the stream is left at its start.
bool startsAsCompressedAudio (juce::InputStream& stream)
{
    char magic[4] = {};
    // A stream shorter than four bytes counts as not compressed, and the decoder is left to judge
    // it.
    const bool read = stream.read (magic, 4) == 4;
    stream.setPosition (0);
    return read && (std::memcmp (magic, "fLaC", 4) == 0 || std::memcmp (magic, "OggS", 4) == 0 ||
                    std::memcmp (magic, "ID3", 3) == 0);
}
} // namespace

InputAudio readInputAudio (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    if (stream == nullptr)
        throw RenderError{ "cannot read '" + name + "': it cannot be opened" };
    // Checked before anything is allocated for the audio.
    const auto check = [&name] (const quorl::AudioFileHeader& header) -> juce::String
    {
        if (header.numChannels < 1 || header.numChannels > 2)
            return "'" + name + "' has " + juce::String (header.numChannels) + " channels; Quorl takes mono or stereo";
        // Written as a negated range so that a NaN rate, which fails every comparison, is refused
        // too.
        if (! (header.sampleRate > 0.0 && header.sampleRate <= highestInputRate))
            return "'" + name + "' declares a sample rate of " + juce::String::formatted ("%.0f", header.sampleRate) +
                   " Hz; this program reads rates above 0 up to " +
                   juce::String::formatted ("%.0f", highestInputRate) + " Hz";
        // Frame counts are held as ints from here on, in the buffer and in resample().
        if (header.frames > std::numeric_limits<int>::max())
            return "'" + name + "' is too long";
        return {};
    };
    const bool compressed = startsAsCompressedAudio (*stream);
    auto audio = quorl::decodeAudioFile (*stream, quorl::everyAudioFileFormat, check);
    switch (audio.outcome)
    {
    case quorl::DecodedAudio::Outcome::decoded:
        return { std::move (audio.samples), audio.header.sampleRate, compressed };
    case quorl::DecodedAudio::Outcome::notAudio:
        throw RenderError{ "cannot read '" + name +
                           "': not a WAV, AIFF, FLAC or Ogg Vorbis file this program can decode" };
    case quorl::DecodedAudio::Outcome::refused:
        throw RenderError{ audio.reason };
    case quorl::DecodedAudio::Outcome::unreadable:
        break;
    }
    throw RenderError{ "cannot read '" + name + "': " + audio.reason };
}

double resampledLength (int numFrames, double from, double to) noexcept
{
    // Rounded up so a last partial step keeps its frame: 5 frames from 48000 to 32000 Hz give 5 /
    // 1.5 = 3.33, so 4.
    return from == to ? (double) numFrames : std::ceil (numFrames / (from / to));
}

juce::AudioBuffer<float> resample (juce::AudioBuffer<float> audio, double from, double to)
{
    if (from == to)
        return audio;
    const double ratio = from / to;
    const int length = (int) resampledLength (audio.getNumSamples(), from, to);
    juce::AudioBuffer<float> out (audio.getNumChannels(), length);
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        // One for each channel, as it carries past samples that would otherwise leak into the next
        // channel.
        juce::LagrangeInterpolator interpolator;
        // The zeros give the interpolator room past the end: 4 output frames at ratio 1.5 span 6
        // input frames where only 5 exist.
        std::vector<float> padded ((size_t) audio.getNumSamples() + 8, 0.0f);
        std::copy (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples(), padded.begin());
        interpolator.process (ratio, padded.data(), out.getWritePointer (c), length);
    }
    return out;
}
