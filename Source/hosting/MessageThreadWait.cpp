#include "hosting/MessageThreadWait.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#if __has_include(<juce_events/native/juce_EventLoopInternal_linux.h>)
#include <juce_events/native/juce_EventLoopInternal_linux.h> // JUCE 8
#else
#include <juce_events/native/juce_linux_EventLoopInternal.h> // JUCE 7
#endif

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace quorl
{
namespace
{
constexpr int longestWaitMs = 500;
}

MessageThreadWait::MessageThreadWait()
{
    int ends[2];
    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
}

MessageThreadWait::~MessageThreadWait()
{
    if (wakeRead >= 0)
    {
        close (wakeRead);
        close (wakeWrite);
    }
}

void MessageThreadWait::wait()
{
    // Asked afresh each time: the display's connection joins JUCE's own queue once the display is open.
    std::vector<pollfd> watched;
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        watched.push_back ({ fd, POLLIN, 0 });
    if (wakeRead >= 0)
        watched.push_back ({ wakeRead, POLLIN, 0 });

    // Without a way to be woken, stopping must not wait long: JUCE's own millisecond then.
    poll (watched.data(), (nfds_t) watched.size(), wakeRead >= 0 ? longestWaitMs : 1);

    char drained[64];
    while (wakeRead >= 0 && read (wakeRead, drained, sizeof (drained)) > 0)
    {
    }
}

void MessageThreadWait::wake()
{
    // A full pipe already holds a wake-up.
    const char byte = 1;
    if (wakeWrite >= 0)
    {
        [[maybe_unused]] const auto written = write (wakeWrite, &byte, 1);
    }
}
} // namespace quorl
#endif
