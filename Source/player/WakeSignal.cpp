#include "player/WakeSignal.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <ctime>
#endif

namespace quorl
{
#if JUCE_MAC || JUCE_IOS
WakeSignal::WakeSignal() : semaphore (dispatch_semaphore_create (0)) {}
WakeSignal::~WakeSignal()
{
    dispatch_release (semaphore);
}
void WakeSignal::signal() noexcept
{
    dispatch_semaphore_signal (semaphore);
}

void WakeSignal::wait() noexcept
{
    dispatch_semaphore_wait (semaphore, DISPATCH_TIME_FOREVER);
    while (dispatch_semaphore_wait (semaphore, DISPATCH_TIME_NOW) == 0)
    {
    }
}

void WakeSignal::waitFor (int milliseconds) noexcept
{
    dispatch_semaphore_wait (semaphore, dispatch_time (DISPATCH_TIME_NOW, (int64_t) milliseconds * 1000000));
    while (dispatch_semaphore_wait (semaphore, DISPATCH_TIME_NOW) == 0)
    {
    }
}
#elif JUCE_WINDOWS
WakeSignal::WakeSignal() : semaphore (CreateSemaphoreW (nullptr, 0, LONG_MAX, nullptr)) {}
WakeSignal::~WakeSignal()
{
    CloseHandle (semaphore);
}
void WakeSignal::signal() noexcept
{
    ReleaseSemaphore (semaphore, 1, nullptr);
}

void WakeSignal::wait() noexcept
{
    WaitForSingleObject (semaphore, INFINITE);
    while (WaitForSingleObject (semaphore, 0) == WAIT_OBJECT_0)
    {
    }
}

void WakeSignal::waitFor (int milliseconds) noexcept
{
    WaitForSingleObject (semaphore, (DWORD) milliseconds);
    while (WaitForSingleObject (semaphore, 0) == WAIT_OBJECT_0)
    {
    }
}
#else
WakeSignal::WakeSignal()
{
    sem_init (&semaphore, 0, 0);
}
WakeSignal::~WakeSignal()
{
    sem_destroy (&semaphore);
}
void WakeSignal::signal() noexcept
{
    sem_post (&semaphore);
}

void WakeSignal::wait() noexcept
{
    while (sem_wait (&semaphore) != 0 && errno == EINTR)
    {
    }
    while (sem_trywait (&semaphore) == 0)
    {
    }
}

void WakeSignal::waitFor (int milliseconds) noexcept
{
    timespec until{};
    clock_gettime (CLOCK_REALTIME, &until);
    const long nanoseconds = until.tv_nsec + (long) (milliseconds % 1000) * 1000000L;
    until.tv_sec += milliseconds / 1000 + nanoseconds / 1000000000L;
    until.tv_nsec = nanoseconds % 1000000000L;
    while (sem_timedwait (&semaphore, &until) != 0 && errno == EINTR)
    {
    }
    while (sem_trywait (&semaphore) == 0)
    {
    }
}
#endif
} // namespace quorl
