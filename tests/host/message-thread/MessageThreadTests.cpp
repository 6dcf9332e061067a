// The plug-ins' own message thread on Linux, compiled as the LV2 and VST3 wrappers compile it
// (Builds/JuceMessageThread.cmake): it sleeps until there is something to do, and still runs posted
// messages and timers as promptly as JUCE's, stops at once when a host takes the message thread over, and
// starts again when the host lets go. In a program of its own: the thread becomes its message thread.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include QUORL_ADAPTED_MESSAGE_THREAD

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#if JUCE_MAJOR_VERSION >= 8
using juce::detail::HostDrivenEventLoop;
using juce::detail::MessageThread;
#else
using juce::HostDrivenEventLoop;
using juce::MessageThread;
#endif

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `function` on the message thread and waits for it; false when it did not run within the limit,
// which only stops a broken test from hanging.
template <typename Function> bool onTheMessageThread (Function&& function)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync (
        [&]
        {
            function();
            done.signal();
        });
    return done.wait (5000);
}

// A thread's time on a CPU so far (the scheduler's nanoseconds), by its kernel ID.
double cpuSecondsOfThread (long id)
{
    double nanoseconds = 0.0;
    std::ifstream ("/proc/self/task/" + std::to_string (id) + "/schedstat") >> nanoseconds;
    return 1e-9 * nanoseconds;
}

// JUCE's services, then the plug-ins' message thread, as a wrapper holds them.
class PluginMessageThread : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<MessageThread> messageThread;
};

// How long a message posted from another thread (as callAsync, an AsyncUpdater or a timer posts one)
// waits before it runs, over a few; the bounds are generous against the fraction of a millisecond it takes.
std::vector<double> postedMessageLatencies (int count)
{
    std::vector<double> latencies;
    for (int i = 0; i < count; ++i)
    {
        // Posted while the thread sleeps, not right behind the last one.
        juce::Thread::sleep (5);
        const auto posted = Clock::now();
        double latency = -1.0;
        const bool ran = onTheMessageThread (
            [&]
            {
                EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                latency = millisecondsSince (posted);
            });
        EXPECT_TRUE (ran) << "a posted message never ran";
        latencies.push_back (ran ? latency : 5000.0);
    }
    return latencies;
}
} // namespace

TEST_F (PluginMessageThread, RunsPostedMessagesPromptly)
{
    const auto latencies = postedMessageLatencies (20);
    std::printf ("posted message to its run: median %.3f ms, longest %.3f ms\n", median (latencies),
                 *std::max_element (latencies.begin(), latencies.end()));
    EXPECT_LT (median (latencies), 50.0);
}

TEST_F (PluginMessageThread, FiresTimersOnTime)
{
    struct Ticks : juce::Timer
    {
        void timerCallback() override { times.push_back (Clock::now()); }
        std::vector<Clock::time_point> times;
    } ticks;

    ASSERT_TRUE (onTheMessageThread ([&] { ticks.startTimer (10); }));
    juce::Thread::sleep (1000);
    ASSERT_TRUE (onTheMessageThread ([&] { ticks.stopTimer(); }));

    // About a hundred ticks ten milliseconds apart; a thread that answered timers late would give far fewer.
    ASSERT_GE (ticks.times.size(), 2u);
    std::vector<double> intervals;
    for (size_t i = 1; i < ticks.times.size(); ++i)
        intervals.push_back (std::chrono::duration<double, std::milli> (ticks.times[i] - ticks.times[i - 1]).count());
    std::printf ("a 10 ms timer: %zu ticks in a second, median interval %.3f ms\n", ticks.times.size(),
                 median (intervals));
    EXPECT_GE (ticks.times.size(), 50u);
    EXPECT_LT (median (intervals), 20.0);
}

// JUCE's thread looked at its queue every millisecond (about 0.015 CPU seconds a second); the bound is
// generous against a thread that sleeps.
TEST_F (PluginMessageThread, SleepsWhileNothingIsPosted)
{
    long threadId = 0;
    ASSERT_TRUE (onTheMessageThread ([&] { threadId = (long) syscall (SYS_gettid); }));
    const double before = cpuSecondsOfThread (threadId);
    const auto start = Clock::now();
    juce::Thread::sleep (2000);
    const double perSecond = (cpuSecondsOfThread (threadId) - before) / (millisecondsSince (start) / 1000.0);
    std::printf ("the message thread at rest: %.6f CPU-s per second\n", perSecond);
    EXPECT_LT (perSecond, 0.005);
}

// A host that runs JUCE's event loop itself (an LV2 UI, a VST3 editor on the host's run loop) stops the
// thread first and starts it again when it lets go: stopping must not wait for the thread to wake by itself.
TEST_F (PluginMessageThread, StopsAtOnceForAHostsLoopAndStartsAgainAfter)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        juce::Thread::sleep (50); // the thread is asleep by now
        const auto asked = Clock::now();
        {
            HostDrivenEventLoop hostLoop;
            const double stopping = millisecondsSince (asked);
            EXPECT_LT (stopping, 250.0) << "the thread stopped only when it woke by itself";
            EXPECT_FALSE (messageThread->isRunning());

            // Now the host's thread (this one) runs the messages.
            std::atomic<bool> ran{ false };
            juce::MessageManager::callAsync ([&]
                                             { ran = juce::MessageManager::getInstance()->isThisTheMessageThread(); });
            hostLoop.processPendingEvents();
            EXPECT_TRUE (ran);
        }
        EXPECT_TRUE (messageThread->isRunning());
        EXPECT_LT (median (postedMessageLatencies (5)), 50.0) << "once started again";
    }
}
