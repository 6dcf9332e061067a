#pragma once

#include "support/OtherThreadsCpu.h"
#include "support/RealTimePace.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace quorl::test
{
// What a plug-in costs a host's process beside the blocks the host runs: the CPU seconds per second of wall
// time that the threads of the process other than the caller's (the plug-in's message thread, JUCE's timer
// thread, the room loader) spend while the caller plays the host's part with no editor open, idling and then
// running `block` every `blockSeconds` at the pace of real time. Each figure is printed with what each thread
// spent and how often it slept, which tells a timer from a poll.
struct IdleCosts
{
    double notPlaying = 0.0;
    double playing = 0.0;
};

// The plug-ins' threads at rest cost about 0.0003-0.0006 here on a quiet machine, JUCE 7 or 8 (nearly all on
// the timer JUCE's parameter state runs in every instance, two to fifty times a second), and meet the 0.001
// the peer benchmark holds them to. A test's CPU time on a shared virtual machine is not that steady: beside
// a build the same wake-ups measured 0.0008-0.0015. So the tests hold them to a bound that survives a busy
// machine and still fails for a thread that polls (JUCE's message thread looked at its queue every
// millisecond: about 0.015); how often each thread slept, printed, shows what woke them.
constexpr double idleCostLimit = 0.003;

inline IdleCosts measureIdleCosts (double blockSeconds, const std::function<void()>& block)
{
    const auto hostFor = [&] (std::chrono::milliseconds duration, bool playing)
    {
        if (playing)
            runAtRealTimePace (duration, blockSeconds, block);
        else
            std::this_thread::sleep_for (duration);
    };
    // The room is built in the background once: let that finish before counting.
    hostFor (std::chrono::milliseconds (1000), true);

    IdleCosts costs;
    for (const bool playing : { false, true })
    {
        const OtherThreadsCpu cost;
        hostFor (std::chrono::milliseconds (2000), playing);
        (playing ? costs.playing : costs.notPlaying) = cost.cpuSecondsPerSecond();
        std::printf ("outside the host's thread, %s: %.6f CPU-s per second (%s)\n", playing ? "playing" : "not playing",
                     playing ? costs.playing : costs.notPlaying, cost.threadCosts().c_str());
    }
    return costs;
}
} // namespace quorl::test
