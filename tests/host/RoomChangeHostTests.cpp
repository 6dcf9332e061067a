// Room changes as hosts make them, through the built VST3 and LV2 plug-ins, with no window open: the
// room the host asks for is the room that plays.
#include "HostedPlugins.h"
#include "MessagePump.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int tinCanTelephone = 27;
constexpr int boilerRoom = 14;
constexpr int vinylBooth = 16;

struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> (*load)();
};

void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

using quorl::host::setHosted;

// Prepares and plays one block of silence, as hosts start processing once they have prepared. JUCE's
// LV2 hosting restores the plug-in's state into a new instance as it prepares, and an LV2 plug-in
// takes a state's values over the ports it finds at the cycle after a restore: edits wait for it.
void prepare (juce::AudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);
}

void play (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

void playSilence (juce::AudioProcessor& processor, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < (int) (seconds * sampleRate / blockSize) + 1; ++i)
    {
        block.clear();
        play (processor, block);
    }
}

// After a silence longer than the rooms involved, both hold nothing of the past: an impulse must
// then come out of the hosted plug-in as it comes out of a processor set to the expected room.
bool soundsLike (juce::AudioProcessor& hosted, juce::AudioProcessor& reference, double longestRoomSeconds)
{
    playSilence (hosted, longestRoomSeconds + 0.3);
    playSilence (reference, longestRoomSeconds + 0.3);
    quorl::host::OutputComparison comparison;
    for (int i = 0; i < 40; ++i)
    {
        auto input = i == 0 ? quorl::test::impulseBlock (2, blockSize) : juce::AudioBuffer<float> (2, blockSize);
        if (i > 0)
            input.clear();
        juce::AudioBuffer<float> expected (input), actual (input);
        play (reference, expected);
        play (hosted, actual);
        comparison.add (expected, actual);
    }
    return comparison.allFinite && comparison.energy > 1.0e-3 && comparison.largestDifference < 1.0e-5;
}

// Keeps playing, as a host does, until the hosted plug-in sounds like the reference; false after a
// limit that only stops a broken test from hanging.
bool becomesLike (juce::AudioProcessor& hosted, juce::AudioProcessor& reference, double longestRoomSeconds = 0.7)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (soundsLike (hosted, reference, longestRoomSeconds))
            return true;
        juce::Thread::sleep (20);
    }
    return false;
}

class RoomChangeInHost : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        auto instance = GetParam().load();
        EXPECT_NE (instance, nullptr);
        return instance;
    }
};
} // namespace

TEST_P (RoomChangeInHost, ARoomSetFromTheHostsThreadIsHeardWithoutAWindow)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    prepare (*hosted);
    playSilence (*hosted, 0.1);

    std::thread automation ([&] { setHosted (*hosted, "space", (float) boilerRoom); });
    automation.join();

    QuorlAudioProcessor reference;
    quorl::test::setParameter (reference, "space", (float) boilerRoom);
    prepare (reference);
    EXPECT_TRUE (becomesLike (*hosted, reference));
    hosted->releaseResources();
}

TEST_P (RoomChangeInHost, ARestoredSessionPlaysItsOwnRoomAndLength)
{
    const std::pair<const char*, float> settings[] = { { "space", (float) vinylBooth },
                                                       { "length", 40.0f },
                                                       { "reverb", 80.0f } };
    QuorlAudioProcessor reference;
    for (const auto& [id, value] : settings)
        quorl::test::setParameter (reference, id, value);
    prepare (reference);

    // The session as the host saved it, from an instance of its own.
    auto saved = load();
    ASSERT_NE (saved, nullptr);
    prepare (*saved);
    for (const auto& [id, value] : settings)
        setHosted (*saved, id, value);
    playSilence (*saved, 0.05); // hands the edits to the plug-in
    juce::MemoryBlock session;
    saved->getStateInformation (session);

    // Restored into a playing instance from a host thread, and into one not yet prepared.
    auto playing = load();
    ASSERT_NE (playing, nullptr);
    prepare (*playing);
    // JUCE's VST3 hosting hands the state over under the message manager's lock, so the message loop
    // keeps running meanwhile, as in a host.
    std::atomic<bool> restored{ false };
    std::thread restore (
        [&]
        {
            playing->setStateInformation (session.getData(), (int) session.getSize());
            restored = true;
        });
    EXPECT_TRUE (quorl::test::dispatchMessagesUntil ([&] { return restored.load(); }));
    restore.join();
    EXPECT_TRUE (becomesLike (*playing, reference));

    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (session.getData(), (int) session.getSize());
    prepare (*reopened);
    EXPECT_TRUE (becomesLike (*reopened, reference));
}

TEST_P (RoomChangeInHost, AnOfflineRenderSwitchesAtTheBlockWhereTheRoomChanges)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    QuorlAudioProcessor reference;
    for (juce::AudioProcessor* processor : { (juce::AudioProcessor*) hosted.get(), (juce::AudioProcessor*) &reference })
    {
        processor->setNonRealtime (true);
        prepare (*processor);
    }
    quorl::test::setParameter (reference, "space", (float) tinCanTelephone);
    setHosted (*hosted, "space", (float) tinCanTelephone);
    playSilence (reference, 0.1);
    playSilence (*hosted, 0.1);

    quorl::host::OutputComparison comparison;
    for (int block = 0; block < 60; ++block)
    {
        if (block == 20)
        {
            quorl::test::setParameter (reference, "space", (float) boilerRoom);
            setHosted (*hosted, "space", (float) boilerRoom);
        }
        const auto input = quorl::test::makeNoise (2, blockSize, 500 + block);
        juce::AudioBuffer<float> expected (input), actual (input);
        play (reference, expected);
        play (*hosted, actual);
        comparison.add (expected, actual);
        if (block == 20)
        {
            ASSERT_EQ (reference.getRoomPlayer().getCurrentRoom().builtInIndex(), boilerRoom);
        }
    }
    EXPECT_TRUE (comparison.allFinite);
    EXPECT_LE (comparison.largestDifference, 1.0e-5);
    EXPECT_GT (comparison.energy, 1.0);
}

// Each shaping parameter automated through the host, as an offline render: the room is shaped at the
// blocks where the values change, as the processor shapes it (which the shaping's own tests hold to a
// reference), and it sounds unlike the room left unshaped.
TEST_P (RoomChangeInHost, EachShapingParameterAutomatedPlaysTheRoomItShapes)
{
    struct Sweep
    {
        const char* id;
        float values[3];
    };
    const Sweep sweeps[] = { { "start", { 20.0f, 120.0f, 300.0f } },
                             { "reverse", { 1.0f, 0.0f, 1.0f } },
                             { "decay", { 50.0f, 150.0f, 25.0f } },
                             { "damping", { 100.0f, -100.0f, 40.0f } },
                             { "size", { 150.0f, 60.0f, 200.0f } } };
    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE (sweep.id);
        auto hosted = load();
        ASSERT_NE (hosted, nullptr);
        QuorlAudioProcessor reference, unshaped;
        for (juce::AudioProcessor* processor : { (juce::AudioProcessor*) hosted.get(), (juce::AudioProcessor*) &reference,
                                                 (juce::AudioProcessor*) &unshaped })
        {
            processor->setNonRealtime (true);
            prepare (*processor);
        }
        for (juce::AudioProcessor* processor : { (juce::AudioProcessor*) &reference, (juce::AudioProcessor*) &unshaped })
            quorl::test::setParameter (*processor, "space", (float) vinylBooth);
        setHosted (*hosted, "space", (float) vinylBooth);

        quorl::host::OutputComparison comparison, againstUnshaped;
        for (int block = 0; block < 48; ++block)
        {
            if (block % 16 == 4)
            {
                const float value = sweep.values[block / 16];
                quorl::test::setParameter (reference, sweep.id, value);
                setHosted (*hosted, sweep.id, value);
            }
            const auto input = quorl::test::makeNoise (2, blockSize, 900 + block);
            juce::AudioBuffer<float> expected (input), actual (input), plain (input);
            play (reference, expected);
            play (*hosted, actual);
            play (unshaped, plain);
            comparison.add (expected, actual);
            againstUnshaped.add (expected, plain);
        }
        EXPECT_EQ (quorl::test::getParameter (reference, sweep.id), sweep.values[2]);
        EXPECT_TRUE (comparison.allFinite);
        EXPECT_LE (comparison.largestDifference, 1.0e-5);
        EXPECT_GT (comparison.energy, 1.0);
        EXPECT_GT (againstUnshaped.largestDifference, 1.0e-3) << "the shaping is heard";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, RoomChangeInHost,
                          ::testing::Values (Format{ "VST3", quorl::host::loadVst3 },
                                             Format{ "LV2", quorl::host::loadLv2 }),
                          [] (const auto& format) { return std::string (format.param.name); });

TEST (Vst3Host, TailFollowsTheRoom)
{
    auto hosted = quorl::host::loadVst3();
    ASSERT_NE (hosted, nullptr);
    prepare (*hosted);
    setHosted (*hosted, "space", 2.0f); // the longest room
    QuorlAudioProcessor reference;
    quorl::test::setParameter (reference, "space", 2.0f);
    prepare (reference);
    ASSERT_TRUE (becomesLike (*hosted, reference, 8.8));
    EXPECT_NEAR (hosted->getTailLengthSeconds(), reference.getTailLengthSeconds(), 1.0 / sampleRate);
    EXPECT_GT (hosted->getTailLengthSeconds(), 8.0);

    setHosted (*hosted, "space", (float) tinCanTelephone);
    quorl::test::setParameter (reference, "space", (float) tinCanTelephone);
    ASSERT_TRUE (quorl::test::playUntilRoom (reference, tinCanTelephone, blockSize));
    ASSERT_TRUE (becomesLike (*hosted, reference, 8.8));
    EXPECT_NEAR (hosted->getTailLengthSeconds(), 2313 / sampleRate + 0.22, 1.0 / sampleRate);
}
