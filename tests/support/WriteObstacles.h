#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace quorl::test
{
// Files that this process, and the processes it starts meanwhile, write can grow to `bytes` and no
// further: a write past it fails with EFBIG, as a full disk fails one, for SIGXFSZ is ignored meanwhile.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes);
    ~ScopedFileSizeLimit();

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previousLimit{};
    struct sigaction previousAction
    {
    };
};

// The calling thread gives up root's power to write where permissions forbid it (the capabilities that
// override them) until this ends, so that a read-only folder is one for root too. A user without that
// power has nothing to give up. `active()` is false where it could not be given up.
class ScopedPermissionChecks
{
public:
    ScopedPermissionChecks();
    ~ScopedPermissionChecks();

    ScopedPermissionChecks (const ScopedPermissionChecks&) = delete;
    ScopedPermissionChecks& operator= (const ScopedPermissionChecks&) = delete;

    bool active() const noexcept { return isActive; }

private:
    bool isActive = false, restore = false;
    unsigned int previousEffective[2] = {};
};

// Runs `work` on a thread of its own that has given that power up for good, also for the processes it
// starts, which would otherwise regain it when they begin. False where it could not be given up.
bool runWithPermissionChecks (const std::function<void()>& work);
} // namespace quorl::test
