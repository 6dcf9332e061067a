#include "support/TestRooms.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorl::test
{
std::shared_ptr<const UserRoom> noiseRoom (const juce::String& path, int seed, double seconds)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> response (2, juce::roundToInt (seconds * rate));
    juce::Random random (seed);
    for (int c = 0; c < response.getNumChannels(); ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (c, i,
                                0.5f * (random.nextFloat() * 2.0f - 1.0f) *
                                    std::exp (-6.0f * (float) i / (float) response.getNumSamples()));

    juce::MemoryBlock wavBytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (wavBytes, false), rate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples()))
            return nullptr;
    }
    return readUserRoom (std::make_unique<juce::MemoryInputStream> (wavBytes, true), juce::File (path).getFileName(),
                         path)
        .room;
}
} // namespace quorl::test
