#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace quorl
{
// Builds engines in the background for every prepared instance of the plug-in in the process, on a few
// threads of lower priority than the host's that sleep while nothing waits to be built. Each instance is
// a client with a `serve` of its own, served by one thread at a time: instances asking together are built
// side by side, on at most one thread fewer than the machine has cores (one at least), so that the audio
// threads keep a core; clients waiting for a thread are served in turn, one round of work each. The
// threads start with the clients and stop with the last, so none is left when the library unloads.
//
// Clients may start, stop and wake on whichever threads hosts use; only `serve` itself must never start
// or stop a loader.
class RoomLoader
{
public:
    // `serve` does one round of work (one build at most) and returns true when more is waiting.
    explicit RoomLoader (std::function<bool()> serve);
    ~RoomLoader();

    // This client is served from now on, at once the first time. Does nothing when already started.
    void start();
    // This client is served no more; waits for a round of its own in progress. Does nothing when stopped.
    void stop();
    bool isRunning() const noexcept { return started.load(); }

    // Asks for a round soon. Any thread, the audio thread included: it never blocks.
    void wake() noexcept;

    // Loader thread, from `serve`: serves this client again after `milliseconds`, unless woken sooner.
    void serveAgainAfter (int milliseconds);

    // How many threads serve the clients at most.
    static int getMaxThreads() noexcept;

    // The schedule phase for the next engine this client builds. All clients take theirs from one
    // sequence, so that the instances of a session, whose engines are made one after another, spread
    // their heavy blocks instead of piling them up. Any thread.
    int nextSchedulePhase() const noexcept;

    RoomLoader (const RoomLoader&) = delete;
    RoomLoader& operator= (const RoomLoader&) = delete;

private:
    friend class LoaderThreads;
    const std::function<bool()> serve;
    std::mutex controlLock; // one start or stop at a time
    std::atomic<bool> started{ false };
    std::atomic<bool> wanted{ false }; // a round was asked for and has not begun
    bool serving = false;              // a thread is in `serve`; guarded by the threads' lock, as is
    std::optional<std::chrono::steady_clock::time_point> servedAgainAt;
};
} // namespace quorl
