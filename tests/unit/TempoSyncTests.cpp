#include "dsp/TempoSync.h"
#include "support/ProcessorHarness.h"
#include <gtest/gtest.h>

namespace
{
// A host's play head giving a tempo, or none.
struct FakePlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }
};
} // namespace

TEST (NoteValues, ShortestFirstFromA64thTripletToADottedHalf)
{
    ASSERT_EQ (quorl::numNoteValues, 18);
    EXPECT_STREQ (quorl::noteValues[0].name, "1/64T");
    EXPECT_STREQ (quorl::noteValues[quorl::numNoteValues - 1].name, "1/2D");
    for (int i = 1; i < quorl::numNoteValues; ++i)
        EXPECT_LT (quorl::noteValues[i - 1].beats, quorl::noteValues[i].beats) << quorl::noteValues[i].name;
    EXPECT_EQ (quorl::noteValueNames().size(), quorl::numNoteValues);
    EXPECT_EQ (quorl::noteValueNames().indexOf ("1/16"), 7);
}

TEST (NoteValues, PreDelayOfANoteAtATempo)
{
    const auto at = [] (const char* name, double bpm)
    { return quorl::syncedPreDelayMs (quorl::noteValueNames().indexOf (name), bpm); };
    EXPECT_FLOAT_EQ (at ("1/4", 120.0), 500.0f);
    EXPECT_FLOAT_EQ (at ("1/8D", 120.0), 375.0f);
    EXPECT_FLOAT_EQ (at ("1/16T", 120.0), 250.0f / 3.0f);
    EXPECT_FLOAT_EQ (at ("1/64", 150.0), 25.0f);
    EXPECT_FLOAT_EQ (at ("1/2", 60.0), 2000.0f);
    EXPECT_FLOAT_EQ (at ("1/2D", 60.0), 2000.0f) << "held to the longest";
    EXPECT_FLOAT_EQ (at ("1/2D", 1.0e-300), 2000.0f);
    EXPECT_FLOAT_EQ (at ("1/64T", 1.0e9), 1.0f) << "held to the shortest";
    // An index out of range is the nearest note.
    EXPECT_FLOAT_EQ (quorl::syncedPreDelayMs (-3, 120.0), at ("1/64T", 120.0));
    EXPECT_FLOAT_EQ (quorl::syncedPreDelayMs (99, 120.0), at ("1/2D", 120.0));
}

TEST (TempoFollower, TheHostsTempoElseTheLastOneItGaveElse120)
{
    quorl::TempoFollower follower;
    EXPECT_EQ (follower.getBpm(), 120.0);
    EXPECT_FALSE (follower.isFromHost());

    follower.follow (static_cast<juce::AudioPlayHead*> (nullptr));
    EXPECT_EQ (follower.getBpm(), 120.0);

    FakePlayHead host;
    host.bpm = 93.5;
    follower.follow (&host);
    EXPECT_EQ (follower.getBpm(), 93.5);
    EXPECT_TRUE (follower.isFromHost());

    // No tempo, no position, and tempos that are none: the last one stays.
    host.bpm.reset();
    follower.follow (&host);
    EXPECT_EQ (follower.getBpm(), 93.5);
    EXPECT_FALSE (follower.isFromHost());
    host.hasPosition = false;
    follower.follow (&host);
    host.hasPosition = true;
    for (const double none :
         { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        host.bpm = none;
        follower.follow (&host);
        EXPECT_EQ (follower.getBpm(), 93.5) << none;
        EXPECT_FALSE (follower.isFromHost());
    }

    host.bpm = 140.0;
    follower.follow (&host);
    EXPECT_EQ (follower.getBpm(), 140.0);
}

namespace
{
float preDelaySamples (const QuorlAudioProcessor& processor)
{
    return processor.getSignalChain().getPreDelay().preDelayLine.getDelay();
}

float samplesFor (float ms)
{
    return quorl::PreDelayFlutter::delayInSamples (ms, 0.0f, 0.0f, 48000.0);
}
} // namespace

// Through the processor, with a host's play head: the pre-delay is the note at the tempo of each block,
// glides when the tempo or the note moves and out of sync again, and keeps the last tempo while the host
// gives none.
TEST (TempoSync, ThePreDelayFollowsTheHostsTempoBlockByBlockAndGlides)
{
    QuorlAudioProcessor processor;
    FakePlayHead host;
    host.bpm = 120.0;
    processor.setPlayHead (&host);
    quorl::test::setParameter (processor, "sync", 1.0f);
    quorl::test::setParameter (processor, "note", (float) quorl::noteValueNames().indexOf ("1/8"));
    quorl::test::prepareLikeHost (processor, 48000.0, 512);
    const auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            auto block = quorl::makeNoise (2, 512, b);
            quorl::test::process (processor, block);
        }
    };

    play (1);
    EXPECT_EQ (preDelaySamples (processor), samplesFor (250.0f)) << "from the first block, without a glide";
    EXPECT_EQ (processor.getSignalChain().getTempo().getBpm(), 120.0);

    const auto glideBlocks = [] (float fromMs, float toMs)
    { return (int) std::ceil (quorl::PreDelayFlutter::glideSecondsBetween (fromMs, toMs) * 48000.0 / 512.0); };

    // 120 to 100 BPM: 250 to 300 ms, evenly over the glide.
    host.bpm = 100.0;
    play (glideBlocks (250.0f, 300.0f) / 2);
    const float along = (float) (glideBlocks (250.0f, 300.0f) / 2 * 512) /
                        (float) (quorl::PreDelayFlutter::glideSecondsBetween (250.0f, 300.0f) * 48000.0);
    EXPECT_NEAR (preDelaySamples (processor), samplesFor (250.0f + 50.0f * along), 0.05f);
    play (glideBlocks (250.0f, 300.0f));
    EXPECT_EQ (preDelaySamples (processor), samplesFor (300.0f));

    // The host stops giving a tempo: the last one it gave stays.
    host.bpm.reset();
    play (4);
    EXPECT_EQ (processor.getSignalChain().getTempo().getBpm(), 100.0);
    EXPECT_FALSE (processor.getSignalChain().getTempo().isFromHost());
    EXPECT_EQ (preDelaySamples (processor), samplesFor (300.0f));

    // A dotted quarter at that tempo, then out of sync to "predelay": each a glide.
    quorl::test::setParameter (processor, "note", (float) quorl::noteValueNames().indexOf ("1/4D"));
    play (1);
    EXPECT_TRUE (processor.getSignalChain().getPreDelay().isGliding());
    play (glideBlocks (300.0f, 900.0f));
    EXPECT_EQ (preDelaySamples (processor), samplesFor (900.0f));
    quorl::test::setParameter (processor, "sync", 0.0f);
    play (1);
    EXPECT_TRUE (processor.getSignalChain().getPreDelay().isGliding());
    play (glideBlocks (900.0f, 20.0f));
    EXPECT_EQ (preDelaySamples (processor), samplesFor (20.0f));
    // Then "predelay" moves at once, as it always has.
    quorl::test::setParameter (processor, "predelay", 80.0f);
    play (1);
    EXPECT_FALSE (processor.getSignalChain().getPreDelay().isGliding());
    EXPECT_EQ (preDelaySamples (processor), samplesFor (80.0f));
    processor.setPlayHead (nullptr);
}

// A host asks for the tail when it activates the plug-in, not each time the tempo moves: in time with
// the song it is told the longest a note can be at any tempo.
TEST (TempoSync, TheTailHoldsTheLongestPreDelayInTimeWithTheSong)
{
    QuorlAudioProcessor processor;
    const double unsynced = processor.getTailLengthSeconds();
    quorl::test::setParameter (processor, "sync", 1.0f);
    EXPECT_NEAR (processor.getTailLengthSeconds() - unsynced, quorl::longestSyncedPreDelaySeconds - 0.2, 1e-9);
}
