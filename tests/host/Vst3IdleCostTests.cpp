// What the VST3 plug-in costs a host's process besides the blocks the host runs: its own threads (the
// message thread, the room loader) must sleep while nothing happens, with its editor closed, whether the
// host plays it or not.
#include "HostedPlugins.h"
#include "support/OtherThreadsCpu.h"
#include "support/RealTimePace.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using quorl::test::OtherThreadsCpu;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Blocks at the pace of real time for `duration`, as a host's audio thread runs them, or none at all.
void hostFor (juce::AudioPluginInstance& plugin, std::chrono::milliseconds duration, bool playing)
{
    if (! playing)
    {
        std::this_thread::sleep_for (duration);
        return;
    }
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    quorl::test::runAtRealTimePace (duration, blockSize / sampleRate,
                                    [&]
                                    {
                                        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                                            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.25f,
                                                                               blockSize);
                                        plugin.processBlock (audio, midi);
                                    });
}
} // namespace

// The bound is generous against what the plug-in's threads cost at rest (about 0.001: JUCE's timer thread
// looks at its timers ten times a second, and the processor's timers run a few times a second); a message
// thread that polls its queue every millisecond spends well over it (about 0.015).
TEST (Vst3IdleCost, ThePluginsOwnThreadsSleepWhileNothingHappens)
{
    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    // The room is built in the background once: let that finish before counting.
    hostFor (*plugin, std::chrono::milliseconds (1000), true);

    for (const bool playing : { false, true })
    {
        SCOPED_TRACE (playing ? "playing" : "not playing");
        const OtherThreadsCpu cost;
        hostFor (*plugin, std::chrono::milliseconds (2000), playing);
        const double perSecond = cost.cpuSecondsPerSecond();
        std::printf ("outside the host's thread, %s: %.6f CPU-s per second (%s)\n", playing ? "playing" : "not playing",
                     perSecond, cost.threadCosts().c_str());
        EXPECT_LT (perSecond, 0.005);
    }
    plugin->releaseResources();
}
