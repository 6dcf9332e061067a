#pragma once

#include <juce_core/juce_core.h>

namespace quorl::test
{
// How a program run under bounds ended.
struct BoundedRun
{
    bool timedOut = false;
    int exitCode = -1;        // when it exited
    int signal = 0;           // when a signal ended it (SIGKILL after a time-out)
    juce::String output;      // stdout and stderr together
    double seconds = 0;       // wall time
    double peakMegabytes = 0; // its largest resident set

    // Exited with `code` by itself: neither killed nor crashed.
    bool exitedWith (int code) const noexcept { return ! timedOut && signal == 0 && exitCode == code; }
};

// Runs `command` (the program's path, then its arguments) with stdin empty, killing it after
// `timeoutSeconds`. Its address space is limited to `memoryLimitMegabytes`, so a program that would eat
// the machine's memory fails at once; builds with a sanitizer, which reserves vast address space for
// itself, run without the limit and are judged by `peakMegabytes` alone.
BoundedRun runBounded (const juce::StringArray& command, double timeoutSeconds, double memoryLimitMegabytes);
} // namespace quorl::test
