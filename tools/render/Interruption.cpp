#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace interruption
{
namespace
{
constexpr int stopSignals[] = { SIGINT, SIGHUP, SIGTERM };

// Lock-free, so the handler may touch it.
std::atomic<int> stopSignal{ 0 };
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal (int signal)
{
    int none = 0;
    if (stopSignal.compare_exchange_strong (none, signal))
        return;
    // Asked again: stop waiting for the render to notice.
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}
} // namespace

void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    // Reads and writes carry on after the handler: the render stops at its next check.
    action.sa_flags = SA_RESTART;
    for (const int signal : stopSignals)
    {
        // A signal ignored when the renderer was started (nohup, a background job) stays ignored.
        struct sigaction previous = {};
        if (sigaction (signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction (signal, &action, nullptr);
    }
}

bool requested() noexcept
{
    return stopSignal.load() != 0;
}

void check()
{
    if (requested())
        throw Interrupted{};
}

void endByTheSignal()
{
    const int signal = stopSignal.load();
    std::fflush (stdout);
    std::fflush (stderr);
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    std::_Exit (128 + signal); // should the signal be blocked
}
} // namespace interruption
