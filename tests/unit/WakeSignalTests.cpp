// The signal that wakes the loader threads, which the audio thread may give.
#include "player/WakeSignal.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST (WakeSignal, ASignalIsKeptUntilTheNextWaitAndATimedWaitEndsAtItsTimeOrAtASignal)
{
    quorl::WakeSignal signal;

    // Given before the wait, and several count as one.
    signal.signal();
    signal.signal();
    auto start = std::chrono::steady_clock::now();
    signal.waitFor (10000);
    EXPECT_LT (millisecondsSince (start), 5000.0);
    start = std::chrono::steady_clock::now();
    signal.waitFor (50);
    EXPECT_GE (millisecondsSince (start), 45.0) << "the second signal was spent by the first wait";

    // Given while the waiter sleeps.
    std::thread giver (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            signal.signal();
        });
    start = std::chrono::steady_clock::now();
    signal.waitFor (10000);
    EXPECT_LT (millisecondsSince (start), 5000.0);
    giver.join();

    // Over a second, and not at all.
    start = std::chrono::steady_clock::now();
    signal.waitFor (1100);
    EXPECT_GE (millisecondsSince (start), 1050.0);
    start = std::chrono::steady_clock::now();
    signal.waitFor (0);
    EXPECT_LT (millisecondsSince (start), 5000.0);
}
