#pragma once

#include <chrono>
#include <thread>

namespace quorl::test
{
// Calls `block` once every `periodSeconds` for `duration`, as a host's audio thread runs its cycles at the
// pace of real time (late calls catch up rather than drift).
template <typename Block>
void runAtRealTimePace (std::chrono::milliseconds duration, double periodSeconds, Block&& block)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto period = std::chrono::duration<double> (periodSeconds);
    for (long cycle = 0; Clock::now() - start < duration; ++cycle)
    {
        block();
        std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> ((cycle + 1) * period));
    }
}
} // namespace quorl::test
