#include "dsp/TempoSync.h"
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
