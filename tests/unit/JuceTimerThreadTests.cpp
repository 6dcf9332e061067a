// JUCE's timer thread as Quorl compiles it (Builds/JuceTimerThread.cmake): it sleeps until the first timer
// is due, or with none until one starts, and every timer still fires after its interval, counted from when
// it was started, however long the thread had been asleep.
#include "MessagePump.h"
#include "support/OtherThreadsCpu.h"

#include <gtest/gtest.h>

using quorl::test::dispatchMessagesFor;
using quorl::test::dispatchMessagesUntil;
using quorl::test::OtherThreadsCpu;

namespace
{
using Clock = std::chrono::steady_clock;

struct Ticks : juce::Timer
{
    ~Ticks() override { stopTimer(); }
    void timerCallback() override { times.push_back (Clock::now()); }
    std::vector<Clock::time_point> times;
};

// JUCE's timer thread, by kernel ID, once `timer` has been started (and the thread has had time to start):
// JUCE 7 names it "JUCE Timer". JUCE 8's thread keeps the process's name, but JUCE 8 runs it only while a
// timer object exists and starts it with the first timer: there it is the one thread the start made.
long timerThreadStartedBy (juce::Timer& timer, int intervalMs)
{
    const auto before = OtherThreadsCpu::threads();
    timer.startTimer (intervalMs);
    dispatchMessagesFor (300);
    long made = -1;
    int madeCount = 0;
    for (const auto& [id, thread] : OtherThreadsCpu::threads())
    {
        if (thread.name == "JUCE Timer")
            return id;
        if (before.count (id) == 0)
        {
            made = id;
            ++madeCount;
        }
    }
    return madeCount == 1 ? made : -1;
}

long sleepsOfThread (long id)
{
    const auto threads = OtherThreadsCpu::threads();
    const auto thread = threads.find (id);
    return thread != threads.end() ? thread->second.sleeps : -1;
}

// From `start` until `timer` first fired, once it has (dispatching the message thread's queue meanwhile).
double millisecondsToFirstTick (Ticks& timer, Clock::time_point start)
{
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return ! timer.times.empty(); }, 5000)) << "the timer never fired";
    return timer.times.empty() ? 5000.0
                               : std::chrono::duration<double, std::milli> (timer.times.front() - start).count();
}
} // namespace

// JUCE's thread woke at least ten times a second with nothing to do.
TEST (JuceTimerThread, SleepsUntilTheFirstTimerIsDue)
{
    Ticks slow;
    const long timerThread = timerThreadStartedBy (slow, 1000);
    ASSERT_GE (timerThread, 0) << "no timer thread found";
    const long before = sleepsOfThread (timerThread);
    dispatchMessagesFor (3000);
    const long sleeps = sleepsOfThread (timerThread) - before;
    std::printf ("JUCE's timer thread with a one-second timer: %ld sleeps in 3 s\n", sleeps);
    // Three ticks, each a few sleeps: the thread's wait, the tick's round trip to the message thread.
    EXPECT_EQ (slow.times.size(), 3u);
    EXPECT_LE (sleeps, 15);
}

// A timer started, or started again with another interval, while the thread sleeps towards a later one (or
// towards none) fires after its own interval from then: not at once, as if it had waited all along.
TEST (JuceTimerThread, ATimerStartedWhileTheThreadSleepsCountsFromItsStart)
{
    struct Case
    {
        const char* what;
        int laterTimerMs; // 0: no other timer
        bool restarted;   // the timer ran already with a long interval, and is started again with a short one
    };
    for (const auto& c : { Case{ "beside a later timer", 2000, false }, Case{ "with no other timer", 0, false },
                           Case{ "restarted with a shorter interval", 0, true } })
    {
        SCOPED_TRACE (c.what);
        Ticks later, timer;
        if (c.laterTimerMs > 0)
            later.startTimer (c.laterTimerMs);
        if (c.restarted)
            timer.startTimer (5000);
        dispatchMessagesFor (700); // the thread asleep for a good while by now

        constexpr int intervalMs = 300;
        const auto start = Clock::now();
        timer.startTimer (intervalMs);
        const double firstTick = millisecondsToFirstTick (timer, start);
        std::printf ("%s: a %d ms timer first fired after %.1f ms\n", c.what, intervalMs, firstTick);
        // The millisecond counter the thread counts by is coarse by a millisecond or two.
        EXPECT_GE (firstTick, intervalMs - 5.0);
        EXPECT_LT (firstTick, intervalMs + 500.0); // generous for a busy machine
        EXPECT_TRUE (later.times.empty());
    }
}
