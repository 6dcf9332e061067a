#pragma once

#include <functional>
#include <juce_events/juce_events.h>

// The plug-in is built without modal loops, so MessageManager::runDispatchLoopUntil does not exist.
// Tests and tools dispatch through the platform queue's own entry point, which JUCE defines on Linux and Windows.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace quorl::test
{
// Message thread: dispatches messages until `condition` holds; false if it still fails after the
// limit, which is generous and only stops a broken test from hanging.
inline bool dispatchMessagesUntil (const std::function<bool()>& condition, int limitMilliseconds = 20000)
{
#if JUCE_MAJOR_VERSION >= 8
    using juce::detail::dispatchNextMessageOnSystemQueue;
#else
    using juce::dispatchNextMessageOnSystemQueue;
#endif
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        if (! dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Message thread: dispatches messages for a while, as a host's message loop keeps running.
inline void dispatchMessagesFor (int milliseconds)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    dispatchMessagesUntil ([until] { return juce::Time::getMillisecondCounter() > until; }, milliseconds + 1000);
}

// Message thread: runs every message posted before this call (the queue is first in, first out).
inline bool drainMessageQueue()
{
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return dispatchMessagesUntil ([reached] { return *reached; });
}
} // namespace quorl::test
