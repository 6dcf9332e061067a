#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace quorl
{
// Work its owner never waits for, made for reads that may not return (a file on a stalled network mount
// blocks in the kernel until the mount comes back). Each piece of work runs on a thread of its own,
// holds only what it owns, and reaches its owner through a Link, which works only while the owner is
// there: so a stalled read holds up neither the next one nor the owner's destruction.
class DetachedWork
{
public:
    DetachedWork();
    // Closes (see close()).
    ~DetachedWork();

    // What a piece of work holds of its owner. Any number of links may be held, on any threads.
    class Link
    {
    public:
        // Calls `toOwner` on this thread while the owner is there, one call of any link at a time;
        // whether it was called. Once the owner has gone, nothing is called.
        bool reach (const std::function<void()>& toOwner) const;

    private:
        friend class DetachedWork;
        struct Gate;
        explicit Link (std::shared_ptr<Gate> gateToUse) : gate (std::move (gateToUse)) {}
        std::shared_ptr<Gate> gate;
    };

    // Starts `work` on a new thread, which the owner never joins. False when the system gives no thread;
    // then nothing runs.
    bool start (std::function<void (const Link&)> work);

    // The owner is going: waits for a reach in progress, never for the work, and none is made after.
    // Code still running on a work's thread keeps this library loaded until the process ends, as a host
    // may unload it once the last instance has gone.
    void close();

    DetachedWork (const DetachedWork&) = delete;
    DetachedWork& operator= (const DetachedWork&) = delete;

private:
    std::shared_ptr<Link::Gate> gate;
};
} // namespace quorl
