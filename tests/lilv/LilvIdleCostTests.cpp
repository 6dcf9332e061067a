// What the LV2 plug-in costs a host's process besides the cycles the host runs: its own threads (the
// message thread, the room loader) must sleep while nothing happens, with its editor closed, whether the
// host plays it or not.
#include "LilvHost.h"
#include "support/OtherThreadsCpu.h"
#include "support/RealTimePace.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using quorl::test::LilvHost;
using quorl::test::OtherThreadsCpu;

namespace
{
// Cycles at the pace of real time for `duration`, as a host's audio thread runs them, or none at all.
void hostFor (LilvHost::Instance& plugin, std::chrono::milliseconds duration, bool playing)
{
    constexpr int length = 256;
    if (playing)
        quorl::test::runAtRealTimePace (duration, length / LilvHost::sampleRate, [&] { plugin.run (length, 0.25f); });
    else
        std::this_thread::sleep_for (duration);
}
} // namespace

// The bound is generous against what the plug-in's threads cost at rest (about 0.001: JUCE's timer thread
// looks at its timers ten times a second, and the processor's timers run a few times a second); a message
// thread that polls its queue every millisecond spends well over it (about 0.015).
TEST (LilvIdleCost, ThePluginsOwnThreadsSleepWhileNothingHappens)
{
    auto plugin = LilvHost::shared().instantiate();
    ASSERT_NE (plugin, nullptr);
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
}
