#include "engine/RoomLoader.h"

namespace quorl
{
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
    while (! stopRequested.load())
    {
        if (! serve())
            wakeUp.wait (pollMilliseconds);
    }
}
} // namespace quorl
