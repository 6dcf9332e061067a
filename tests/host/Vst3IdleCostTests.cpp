// What the VST3 plug-in costs a host's process besides the blocks the host runs: its own threads (the
// message thread, JUCE's timer thread, the room loader) must sleep while nothing happens, with its editor
// closed, whether the host plays it or not.
#include "HostedPlugins.h"
#include "support/IdleCost.h"

#include <gtest/gtest.h>

TEST (Vst3IdleCost, ThePluginsOwnThreadsSleepWhileNothingHappens)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    const auto costs = quorl::test::measureIdleCosts (
        blockSize / sampleRate,
        [&]
        {
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.25f, blockSize);
            plugin->processBlock (audio, midi);
        });
    EXPECT_LT (costs.notPlaying, quorl::test::idleCostLimit);
    EXPECT_LT (costs.playing, quorl::test::idleCostLimit);
    plugin->releaseResources();
}
