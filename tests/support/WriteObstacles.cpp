#include "support/WriteObstacles.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace quorl::test
{
namespace
{
// The calling thread's capabilities, through the system calls (no libcap): they are the thread's own.
struct Capabilities
{
    __user_cap_header_struct header{ _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2]{};

    bool read() { return syscall (SYS_capget, &header, data) == 0; }
    bool write() { return syscall (SYS_capset, &header, data) == 0; }
};

constexpr unsigned int permissionOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
} // namespace

ScopedFileSizeLimit::ScopedFileSizeLimit (rlim_t bytes)
{
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigaction (SIGXFSZ, &ignore, &previousAction);
    getrlimit (RLIMIT_FSIZE, &previousLimit);
    const rlimit limited{ bytes, previousLimit.rlim_max };
    setrlimit (RLIMIT_FSIZE, &limited);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previousLimit);
    sigaction (SIGXFSZ, &previousAction, nullptr);
}

ScopedPermissionChecks::ScopedPermissionChecks()
{
    Capabilities capabilities;
    if (! capabilities.read())
        return;
    if ((capabilities.data[0].effective & permissionOverrides) == 0)
    {
        isActive = true;
        return;
    }
    previousEffective[0] = capabilities.data[0].effective;
    previousEffective[1] = capabilities.data[1].effective;
    capabilities.data[0].effective &= ~permissionOverrides;
    isActive = restore = capabilities.write();
}

ScopedPermissionChecks::~ScopedPermissionChecks()
{
    if (! restore)
        return;
    Capabilities capabilities;
    if (capabilities.read())
    {
        capabilities.data[0].effective = previousEffective[0];
        capabilities.data[1].effective = previousEffective[1];
        capabilities.write();
    }
}

bool runWithPermissionChecks (const std::function<void()>& work)
{
    bool given = false;
    std::thread thread (
        [&]
        {
            // A process begun by root gets back what the bounding set and the inherited sets allow.
            if (geteuid() == 0)
            {
                prctl (PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                prctl (PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
                prctl (PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
            }
            Capabilities capabilities;
            if (! capabilities.read())
                return;
            capabilities.data[0].effective &= ~permissionOverrides;
            capabilities.data[0].permitted &= ~permissionOverrides;
            capabilities.data[0].inheritable &= ~permissionOverrides;
            if (! capabilities.write())
                return;
            given = geteuid() != 0 || prctl (PR_CAPBSET_READ, CAP_DAC_OVERRIDE, 0, 0, 0) == 0;
            if (given)
                work();
        });
    thread.join();
    return given;
}
} // namespace quorl::test
