/*
 * Forks the program and runs the work in the child under a seccomp filter, then reads the verdict
 * from how the child ended. Exit status 0 means the work finished, death by SIGSYS means it made a
 * system call, and other endings count as not supported. Where the filter cannot be used the work
 * is not run at all.
 */
#include "support/SystemCallGuard.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#define QUORL_CAN_FILTER_SYSTEM_CALLS 1
#endif
// The sanitizers' runtimes make system calls of their own. gcc says so with these macros, clang only
// through __has_feature.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#undef QUORL_CAN_FILTER_SYSTEM_CALLS
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#undef QUORL_CAN_FILTER_SYSTEM_CALLS
#endif
#endif

#if QUORL_CAN_FILTER_SYSTEM_CALLS
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorl::test
{
SystemCallCheck runWithoutSystemCalls (const std::function<void()>& work)
{
#if QUORL_CAN_FILTER_SYSTEM_CALLS
#if defined(__x86_64__)
    constexpr unsigned int architecture = AUDIT_ARCH_X86_64;
#else
    constexpr unsigned int architecture = AUDIT_ARCH_AARCH64;
#endif
    // Must differ from 0, the status that reports success; the parent turns it into notSupported.
    constexpr int filterUnavailable = 3;

    const pid_t child = fork();
    if (child < 0)
        return SystemCallCheck::notSupported;

    if (child == 0)
    {
        // Only exit_group is let through: the exit status is the whole report.
        sock_filter filter[] = {
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned int) offsetof (seccomp_data, arch)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned int) offsetof (seccomp_data, nr)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (unsigned int) __NR_exit_group, 0, 1),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        };
        sock_fprog program{ (unsigned short) (sizeof (filter) / sizeof (filter[0])), filter };

        prctl (PR_SET_DUMPABLE, 0, 0, 0, 0); // no core file for the expected kill
        // Without no_new_privs the kernel refuses a filter from an unprivileged process. The
        // filter goes in last, since a later prctl would itself be killed.
        if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit (filterUnavailable);

        work();
        _exit (0);
    }

    int status = 0;
    // A signal can interrupt the wait while the child is still running, so EINTR means wait again.
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return SystemCallCheck::notSupported;

    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        return SystemCallCheck::none;
    if (WIFSIGNALED (status) && WTERMSIG (status) == SIGSYS)
        return SystemCallCheck::madeOne;
    return SystemCallCheck::notSupported;
#else
    (void) work;
    return SystemCallCheck::notSupported;
#endif
}
} // namespace quorl::test
