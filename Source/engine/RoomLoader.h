#pragma once

#include <atomic>
#include <functional>
#include <juce_core/juce_core.h>
#include <mutex>
#include <thread>

namespace quorl
{
// The background thread that builds engines while the processor is prepared. It calls `serve` when
// started, whenever it is woken, and at least once per poll period, so a request posted from a thread
// that may not wake it (the audio thread) waits one period at most.
//
// Starting and stopping happen only here, under one lock, so a host may prepare, release or destroy
// on whichever threads it likes; only `serve` itself must never start or stop its own loader.
class RoomLoader
{
public:
    static constexpr int pollMilliseconds = 50;

    // `serve` does one round of work and returns true when more is waiting, to be served at once.
    explicit RoomLoader (std::function<bool()> serve);
    ~RoomLoader();

    // Starts the thread, or leaves a running one as it is.
    void start();
    // Stops the thread after the round in progress, if any, and waits for it. Does nothing when stopped.
    void stop();
    bool isRunning() const;

    // Serves at once instead of at the next poll. Takes a lock: not for the audio thread.
    void wake() { wakeUp.signal(); }

private:
    void run();

    std::function<bool()> serve;
    mutable std::mutex controlLock;
    std::thread thread;
    std::atomic<bool> stopRequested{ false };
    juce::WaitableEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE (RoomLoader)
};
} // namespace quorl
