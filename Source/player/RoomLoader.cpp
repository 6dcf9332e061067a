#include "player/RoomLoader.h"

#include "engine/SchedulePhases.h"
#include "player/WakeSignal.h"
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quorl
{
namespace
{
// A thread starts with its creator's scheduling, and hosts may prepare on a real-time thread: a
// build (tens of milliseconds) at that priority would hold up audio threads of the same priority on
// its core, so the loaders return to the ordinary threads, and below the host's own: builds on every
// core but one must not slow down a host whose audio threads are ordinary ones.
void leaveRealTimeScheduling()
{
#if JUCE_WINDOWS
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
    int policy = SCHED_OTHER;
    sched_param parameters{};
    if (pthread_getschedparam (pthread_self(), &policy, &parameters) == 0 && policy != SCHED_OTHER)
    {
        const sched_param ordinary{};
        pthread_setschedparam (pthread_self(), SCHED_OTHER, &ordinary);
    }
#if JUCE_LINUX
    // Linux gives every thread a niceness of its own.
    constexpr int lowerBy = 5;
    const auto thread = (id_t) syscall (SYS_gettid);
    errno = 0;
    const int niceness = getpriority (PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority (PRIO_PROCESS, thread, std::min (19, niceness + lowerBy));
#endif
#endif
}
} // namespace

// The threads, and the clients they serve.
class LoaderThreads
{
public:
    static LoaderThreads& shared()
    {
        static LoaderThreads instance;
        return instance;
    }

    // Every client has normally stopped by now, and the threads with the last of them; one a host never
    // destroyed must not leave threads running while the library unloads.
    ~LoaderThreads()
    {
        {
            const std::lock_guard<std::mutex> lock (clientsLock);
            clients.clear();
        }
        stopThreads();
    }

    void add (RoomLoader& client)
    {
        const std::lock_guard<std::mutex> lifecycle (lifecycleLock);
        {
            const std::lock_guard<std::mutex> lock (clientsLock);
            client.wanted = true; // served at once the first time
            clients.push_back (&client);
            quit = false;
        }
        // A thread for each client, up to the most there may be; idle ones sleep.
        if ((int) threads.size() < std::min ((int) clients.size(), RoomLoader::getMaxThreads()))
            threads.emplace_back ([this] { run(); });
        wake();
    }

    void remove (RoomLoader& client)
    {
        const std::lock_guard<std::mutex> lifecycle (lifecycleLock);
        {
            std::unique_lock<std::mutex> lock (clientsLock);
            clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
            roundOver.wait (lock, [&] { return ! client.serving; });
            if (! clients.empty())
                return;
        }
        stopThreads();
    }

    void wake() noexcept { wakeUp.signal(); }

    int nextSchedulePhase() noexcept { return schedulePhases.next(); }

    void serveAgainAfter (RoomLoader& client, int milliseconds)
    {
        const std::lock_guard<std::mutex> lock (clientsLock);
        client.servedAgainAt = Clock::now() + std::chrono::milliseconds (milliseconds);
    }

private:
    using Clock = std::chrono::steady_clock;

    // Lifecycle lock held (or destruction).
    void stopThreads()
    {
        {
            const std::lock_guard<std::mutex> lock (clientsLock);
            quit = true;
        }
        workWaiting.notify_all();
        wakeUp.signal();
        for (auto& thread : threads)
            thread.join();
        threads.clear();
    }

    // The client that has waited longest for a round, taken out of the line's front to its back; null when
    // none is asking. Clients lock held.
    RoomLoader* takeWaitingClient()
    {
        const auto now = Clock::now();
        for (auto it = clients.begin(); it != clients.end(); ++it)
        {
            auto* client = *it;
            const bool due = client->servedAgainAt && *client->servedAgainAt <= now;
            if (client->serving || ! (client->wanted.load() || due))
                continue;
            client->wanted = false;
            client->servedAgainAt.reset();
            client->serving = true;
            std::rotate (it, it + 1, clients.end());
            return client;
        }
        return nullptr;
    }

    void run()
    {
        juce::Thread::setCurrentThreadName ("Quorl loader"); // Linux keeps at most 15 characters
        leaveRealTimeScheduling();

        std::unique_lock<std::mutex> lock (clientsLock);
        while (! quit)
        {
            if (auto* client = takeWaitingClient())
            {
                lock.unlock();
                const bool moreWaiting = client->serve();
                lock.lock();
                client->serving = false;
                if (client->servedAgainAt)
                    wakeUp.signal(); // the listener times its wait to it
                if (moreWaiting)
                {
                    client->wanted = true;
                    workWaiting.notify_one(); // an idle thread may take it while this one takes the next
                }
                roundOver.notify_all();
                continue;
            }

            // Nothing to take. One thread listens for wake-ups (the audio thread may give them, so they
            // come through a signal that takes no lock) and passes them on to the others.
            if (listening)
            {
                workWaiting.wait (lock);
                continue;
            }
            // A client being served is looked at again when its round ends.
            std::optional<Clock::time_point> nextDue;
            for (const auto* client : clients)
                if (client->servedAgainAt && ! client->serving && ! (nextDue && *nextDue <= *client->servedAgainAt))
                    nextDue = client->servedAgainAt;
            listening = true;
            lock.unlock();
            if (nextDue)
                wakeUp.waitFor ((int) std::max<std::int64_t> (
                    1, std::chrono::ceil<std::chrono::milliseconds> (*nextDue - Clock::now()).count()));
            else
                wakeUp.wait();
            lock.lock();
            listening = false;
            workWaiting.notify_all();
        }
    }

    std::mutex lifecycleLock; // starting and stopping the threads
    std::mutex clientsLock;   // the clients, who is being served, and the flags below
    std::condition_variable roundOver, workWaiting;
    std::vector<RoomLoader*> clients;
    bool quit = false;
    bool listening = false;
    WakeSignal wakeUp;
    std::vector<std::thread> threads;
    SchedulePhases schedulePhases;
};

RoomLoader::RoomLoader (std::function<bool()> serveFunction) : serve (std::move (serveFunction)) {}

RoomLoader::~RoomLoader()
{
    stop();
}

void RoomLoader::start()
{
    const std::lock_guard<std::mutex> lock (controlLock);
    if (started.load())
        return;
    LoaderThreads::shared().add (*this);
    started = true;
}

void RoomLoader::stop()
{
    const std::lock_guard<std::mutex> lock (controlLock);
    if (! started.load())
        return;
    started = false;
    LoaderThreads::shared().remove (*this);
}

void RoomLoader::wake() noexcept
{
    if (started.load())
    {
        wanted = true;
        LoaderThreads::shared().wake();
    }
}

void RoomLoader::serveAgainAfter (int milliseconds)
{
    LoaderThreads::shared().serveAgainAfter (*this, milliseconds);
}

int RoomLoader::getMaxThreads() noexcept
{
    static const int maxThreads = std::max (1, (int) std::thread::hardware_concurrency() - 1);
    return maxThreads;
}

int RoomLoader::nextSchedulePhase() const noexcept
{
    return LoaderThreads::shared().nextSchedulePhase();
}
} // namespace quorl
