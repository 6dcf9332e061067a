#include "InputAudio.h"

#include "rooms/AudioFileChecks.h"
#include "rooms/UserRoom.h"

InputAudio readInputAudio (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    const auto streamBytes = stream != nullptr ? stream->getTotalLength() : 0;
    if (stream != nullptr)
    {
        if (const auto fault = quorl::findOversizedChunk (*stream); fault.isNotEmpty())
            throw RenderError{ "'" + name + "' is damaged: " + fault };
        stream->setPosition (0);
    }
    std::unique_ptr<juce::AudioFormatReader> reader (quorl::userRoomFormats().createReaderFor (std::move (stream)));
    if (reader == nullptr)
        throw RenderError{ "cannot read '" + name +
                           "': not a WAV, AIFF, FLAC or Ogg Vorbis file this program can decode" };
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError{ "'" + name + "' has " + juce::String (reader->numChannels) +
                           " channels; Quorl takes mono or stereo" };
    if (! (reader->sampleRate > 0.0 && reader->sampleRate <= highestInputRate))
        throw RenderError{ "'" + name + "' declares a sample rate of " +
                           juce::String::formatted ("%.0f", reader->sampleRate) +
                           " Hz; this program reads rates above 0 up to " +
                           juce::String::formatted ("%.0f", highestInputRate) + " Hz" };

    const auto format = reader->getFormatName();
    const bool uncompressed =
        format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName();
    // The readers decode these sample sizes only; below a byte, JUCE's AIFF reader divides by zero.
    const auto bits = reader->bitsPerSample;
    if (uncompressed && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw RenderError{ "'" + name + "' declares " + juce::String (bits) +
                           " bits per sample; this program reads 8, 16, 24 or 32" };

    // A damaged or still-growing file may claim more frames than it holds, and the readers make up
    // silence for the rest: the bytes the stream has bound how many frames it can hold.
    const auto bytes = std::max ((juce::int64) 0, streamBytes);
    const auto mostFrames =
        uncompressed ? bytes / (juce::int64) (reader->numChannels * bits / 8) : bytes * mostFramesPerCompressedByte;
    const auto frames = juce::jlimit ((juce::int64) 0, mostFrames, reader->lengthInSamples);
    if (frames > std::numeric_limits<int>::max())
        throw RenderError{ "'" + name + "' is too long" };

    InputAudio input{ juce::AudioBuffer<float> ((int) reader->numChannels, (int) frames), reader->sampleRate,
                      ! uncompressed };
    reader->read (&input.samples, 0, (int) frames, 0, true, true);
    return input;
}

double resampledLength (int numFrames, double from, double to) noexcept
{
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
        juce::LagrangeInterpolator interpolator;
        std::vector<float> padded ((size_t) audio.getNumSamples() + 8, 0.0f);
        std::copy (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples(), padded.begin());
        interpolator.process (ratio, padded.data(), out.getWritePointer (c), length);
    }
    return out;
}
