#pragma once

#include <juce_core/juce_core.h>

#if JUCE_MAC || JUCE_IOS
#include <dispatch/dispatch.h>
#elif ! JUCE_WINDOWS
#include <semaphore.h>
#endif

namespace quorl
{
// Wakes one waiting thread. Any thread may give the signal, the audio thread included: giving it
// takes no lock and never blocks, and makes a system call only when the waiter is asleep. Signals
// given while nobody waits are kept, so a wake-up is never lost.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();

    void signal() noexcept;
    // Sleeps until a signal is given, unless one was given since the last wait; several of those
    // count as one.
    void wait() noexcept;
    // The same, for `milliseconds` (at least 0) at most.
    void waitFor (int milliseconds) noexcept;

    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;

private:
#if JUCE_MAC || JUCE_IOS
    dispatch_semaphore_t semaphore;
#elif JUCE_WINDOWS
    void* semaphore;
#else
    sem_t semaphore;
#endif
};
} // namespace quorl
