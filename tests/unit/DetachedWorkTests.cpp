// Work its owner never waits for: a read blocked in the kernel holds up neither the next piece of work
// nor the owner's going, reaches the owner only while it is there, and a reach in progress ends first.
#include "files/DetachedWork.h"
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace quorl;

namespace
{
using Clock = std::chrono::steady_clock;

// Waits, at most ten seconds, for `condition`.
template <typename Condition> bool eventually (Condition&& condition)
{
    const auto end = Clock::now() + std::chrono::seconds (10);
    while (! condition() && Clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return condition();
}

// A pipe nothing is written to yet: a read from it blocks until the test writes or closes it.
struct BlockingPipe
{
    BlockingPipe() { created = pipe (ends) == 0; }
    ~BlockingPipe()
    {
        if (created)
        {
            close (ends[1]);
            close (ends[0]);
        }
    }
    void release() const { EXPECT_EQ (write (ends[1], "x", 1), 1); }
    int readEnd() const { return ends[0]; }

    bool created = false;
    int ends[2] = { -1, -1 };
};

TEST (DetachedWork, AReadThatBlocksHoldsUpNeitherTheNextWorkNorTheOwnersEnd)
{
    const BlockingPipe pipe;
    ASSERT_TRUE (pipe.created);
    std::atomic<bool> blockedReadReturned{ false }, blockedReadReached{ false }, blockedWorkEnded{ false },
        nextReached{ false };

    auto owner = std::make_unique<DetachedWork>();
    ASSERT_TRUE (owner->start (
        [&] (const DetachedWork::Link& link)
        {
            char byte = 0;
            EXPECT_EQ (read (pipe.readEnd(), &byte, 1), 1);
            blockedReadReturned = true;
            blockedReadReached = link.reach ([] {});
            blockedWorkEnded = true;
        }));
    ASSERT_TRUE (owner->start ([&] (const DetachedWork::Link& link) { link.reach ([&] { nextReached = true; }); }));
    EXPECT_TRUE (eventually ([&] { return nextReached.load(); })) << "the next work runs while a read blocks";

    const auto started = Clock::now();
    owner.reset();
    const double seconds = std::chrono::duration<double> (Clock::now() - started).count();
    std::printf ("the owner went in %.6f s with a read blocked\n", seconds);
    EXPECT_LT (seconds, 1.0);
    EXPECT_FALSE (blockedReadReturned);

    // The read returns after its owner has gone: its work reaches nothing.
    pipe.release();
    ASSERT_TRUE (eventually ([&] { return blockedWorkEnded.load(); }));
    EXPECT_FALSE (blockedReadReached);
}

TEST (DetachedWork, TheOwnerGoesOnlyOnceAReachInProgressHasEnded)
{
    std::atomic<bool> reaching{ false }, reachEnded{ false };
    DetachedWork owner;
    ASSERT_TRUE (owner.start (
        [&] (const DetachedWork::Link& link)
        {
            link.reach (
                [&]
                {
                    reaching = true;
                    std::this_thread::sleep_for (std::chrono::milliseconds (50));
                    reachEnded = true;
                });
        }));
    ASSERT_TRUE (eventually ([&] { return reaching.load(); }));
    owner.close();
    EXPECT_TRUE (reachEnded) << "closing waits for the reach it met";

    std::atomic<int> reached{ 0 }, refused{ 0 };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (owner.start ([&] (const DetachedWork::Link& link)
                                  { ++(link.reach ([&] { ++reached; }) ? reached : refused); }));
    EXPECT_TRUE (eventually ([&] { return refused.load() == 4; }));
    EXPECT_EQ (reached, 0) << "work started after closing reaches nothing";
}
} // namespace
