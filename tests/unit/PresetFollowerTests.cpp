// How the instance comes to follow the preset it holds with no window open: once on the message thread
// after the values, the room or the state moved, and not at all while nothing moves.
#include "MessagePump.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/TestRooms.h"

#include <gtest/gtest.h>
#include <thread>

using quorl::test::dispatchMessagesFor;
using quorl::test::dispatchMessagesUntil;

namespace
{
// Longer than JUCE's parameter state takes at most to bring its tree up to date (half a second).
constexpr int settleMilliseconds = 800;

class PresetFollowerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What making the instance sets in motion is done with before counting.
        dispatchMessagesFor (settleMilliseconds);
        follows = 0;
    }

    // Dispatches until a follow came, and on until the parameter state has surely flushed: how many came.
    int followsAfter (const std::function<void()>& move)
    {
        follows = 0;
        move();
        EXPECT_TRUE (dispatchMessagesUntil ([this] { return follows > 0; }, 5000)) << "never followed";
        dispatchMessagesFor (settleMilliseconds);
        return follows;
    }

    QuorlAudioProcessor processor;
    int follows = 0;
    bool allOnTheMessageThread = true;
    quorl::PresetFollower follower{ processor.apvts, processor.getRoomChoice(),
                                    [this]
                                    {
                                        ++follows;
                                        allOnTheMessageThread &= juce::MessageManager::existsAndIsCurrentThread();
                                    } };
};
} // namespace

TEST_F (PresetFollowerTest, NothingMovingIsNeverFollowed)
{
    dispatchMessagesFor (2 * settleMilliseconds);
    EXPECT_EQ (follows, 0);

    // A value set to what it already is moves nothing.
    quorl::test::setParameterFromAnotherThread (processor, "predelay",
                                                quorl::test::getParameter (processor, "predelay"));
    dispatchMessagesFor (settleMilliseconds);
    EXPECT_EQ (follows, 0);
}

// Automation, one value or many at once, from the audio thread or the host's: followed once, on the message
// thread, however many values moved together.
TEST_F (PresetFollowerTest, ValuesMovedTogetherAreFollowedOnceOnTheMessageThread)
{
    EXPECT_EQ (followsAfter ([this] { quorl::test::setParameterFromAnotherThread (processor, "predelay", 31.0f); }), 1);
    EXPECT_EQ (followsAfter (
                   [this]
                   {
                       std::thread automation (
                           [this]
                           {
                               for (const auto& [id, value] :
                                    { std::pair{ "noise", 12.0f }, { "width", 40.0f }, { "lofi", 55.0f } })
                                   quorl::test::setParameter (processor, id, value);
                           });
                       automation.join();
                   }),
               1);
    EXPECT_TRUE (allOnTheMessageThread);
}

// The room moves what the instance holds too: a room of one's own loaded, and removed again.
TEST_F (PresetFollowerTest, ARoomOfOnesOwnLoadedOrRemovedIsFollowed)
{
    const auto room = quorl::test::noiseRoom ("/rooms/Stairwell.wav", 3);
    ASSERT_NE (room, nullptr);
    EXPECT_GE (followsAfter ([&] { processor.getRoomChoice().useUserRoom (room); }), 1);
    EXPECT_GE (followsAfter ([&] { processor.getRoomChoice().removeUserRoom(); }), 1);
    EXPECT_TRUE (allOnTheMessageThread);
}

// A host restoring a project on a thread of its own: its values (or its unchanged ones) are followed once
// it is restored, on the message thread.
TEST_F (PresetFollowerTest, ARestoredStateIsFollowed)
{
    juce::MemoryBlock saved;
    quorl::test::setParameter (processor, "noise", 33.0f);
    processor.getStateInformation (saved);
    dispatchMessagesFor (settleMilliseconds);

    for (const bool changesValues : { true, false })
    {
        SCOPED_TRACE (changesValues ? "other values" : "the same values");
        if (changesValues)
            quorl::test::setParameter (processor, "noise", 0.0f);
        dispatchMessagesFor (settleMilliseconds);
        EXPECT_GE (followsAfter (
                       [&]
                       {
                           std::thread host (
                               [&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); });
                           host.join();
                       }),
                   1);
    }
    EXPECT_TRUE (allOnTheMessageThread);
}

// LV2 hosts make and destroy instances on a thread of their own while the plug-in's message thread runs: an
// instance destroyed just as its follow runs, or with one still to come, waits for the one under way and
// leaves the other alone.
TEST (PresetFollower, AnInstanceDestroyedOnAnotherThreadLeavesItsFollowsBehindSafely)
{
    juce::MemoryBlock saved;
    {
        QuorlAudioProcessor processor;
        quorl::test::setParameter (processor, "predelay", 44.0f);
        processor.getStateInformation (saved);
    }
    std::atomic<int> destroyed{ 0 };
    constexpr int instances = 200;
    std::thread host (
        [&]
        {
            for (int i = 0; i < instances; ++i)
            {
                auto processor = std::make_unique<QuorlAudioProcessor>();
                processor->setStateInformation (saved.getData(), (int) saved.getSize());
                std::this_thread::sleep_for (std::chrono::microseconds (100 * (i % 8)));
                processor.reset();
                ++destroyed;
            }
        });
    // This thread is the message thread, running the follows meanwhile.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return destroyed.load() == instances; }));
    host.join();
    quorl::test::drainMessageQueue();
}
