#include "engine/RoomLoader.h"

#if ! JUCE_WINDOWS
#include <pthread.h>
#include <sched.h>
#endif

namespace quorl
{
namespace
{
// A thread starts with its creator's scheduling, and hosts may prepare on a real-time thread: a
// build (tens of milliseconds) at that priority would hold up audio threads of the same priority on
// its core, so the loader returns to the ordinary threads. Windows gives new threads normal priority.
void leaveRealTimeScheduling()
{
#if ! JUCE_WINDOWS
    int policy = SCHED_OTHER;
    sched_param parameters{};
    if (pthread_getschedparam (pthread_self(), &policy, &parameters) == 0 && policy != SCHED_OTHER)
    {
        const sched_param ordinary{};
        pthread_setschedparam (pthread_self(), SCHED_OTHER, &ordinary);
    }
#endif
}
} // namespace

RoomLoader::RoomLoader (std::function<bool()> serveFunction) : serve (std::move (serveFunction)) {}

RoomLoader::~RoomLoader()
{
    stop();
}

void RoomLoader::start()
{
    const std::lock_guard<std::mutex> lock (controlLock);
    if (thread.joinable())
        return;

    stopRequested = false;
    thread = std::thread ([this] { run(); });
}

void RoomLoader::stop()
{
    const std::lock_guard<std::mutex> lock (controlLock);
    if (! thread.joinable())
        return;

    stopRequested = true;
    wakeUp.signal();
    thread.join();
}

bool RoomLoader::isRunning() const
{
    const std::lock_guard<std::mutex> lock (controlLock);
    return thread.joinable();
}

void RoomLoader::run()
{
    juce::Thread::setCurrentThreadName ("Quorl loader"); // Linux keeps at most 15 characters
    leaveRealTimeScheduling();
    while (! stopRequested.load())
    {
        if (! serve())
            wakeUp.wait (pollMilliseconds);
    }
}
} // namespace quorl
