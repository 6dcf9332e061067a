// The message thread's call that an owner on another thread may stop (hosting/PostedCall.h): posts until it
// runs make one call, and once stopped, a call under way has finished and none begins.
#include "MessagePump.h"
#include "hosting/PostedCall.h"

#include <gtest/gtest.h>
#include <thread>

using quorl::test::dispatchMessagesUntil;
using quorl::test::drainMessageQueue;

TEST (PostedCall, PostsFromAnyThreadUntilItRunsMakeOneCallOnTheMessageThread)
{
    int calls = 0;
    bool onTheMessageThread = false;
    quorl::PostedCall call (
        [&]
        {
            ++calls;
            onTheMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        });
    std::thread other (
        [&]
        {
            for (int i = 0; i < 5; ++i)
                call.post();
        });
    other.join();
    call.post();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onTheMessageThread);

    call.post();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (calls, 2) << "a post after the call makes another";
}

TEST (PostedCall, StoppedFromAnotherThreadItWaitsForTheCallUnderWayAndNoneBeginsAfter)
{
    std::atomic<bool> started{ false }, finished{ false }, finishedWhenStopped{ false }, gone{ false };
    std::atomic<int> calls{ 0 };
    auto call = std::make_unique<quorl::PostedCall> (
        [&]
        {
            ++calls;
            started = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            finished = true;
        });
    call->post();
    std::thread owner (
        [&]
        {
            while (! started)
                std::this_thread::yield();
            call->stop();
            finishedWhenStopped = finished.load();
            call->post();
            call.reset();
            gone = true;
        });
    // This thread is the message thread: the call runs here while the owner stops it.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return gone.load(); }));
    owner.join();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (finishedWhenStopped.load());
    EXPECT_EQ (calls.load(), 1);
}
