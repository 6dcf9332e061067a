#pragma once

#include <functional>

namespace quorl::test
{
enum class SystemCallCheck
{
    none,         // the work finished without entering the kernel
    madeOne,      // the work made a system call (a lock wait, a wake-up, I/O, a page request...)
    notSupported, // this platform or build cannot check
};

// Runs `work` in a forked copy of the test program that the kernel kills at its first system call
// (Linux seccomp), and tells whether it got through. The work must not report anything itself: its
// copy of the program may only compute. Warm the code path up once before, so that lazy symbol
// binding and first-touch setup are not what gets caught.
SystemCallCheck runWithoutSystemCalls (const std::function<void()>& work);
} // namespace quorl::test
