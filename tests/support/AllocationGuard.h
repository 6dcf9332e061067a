#pragma once

#include <atomic>

namespace quorl::test
{
// Counts heap allocations and frees made by the current thread while a guard is alive. The whole test
// program's operator new reports here, so audio-thread code under a guard cannot hide one.
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    long allocations() const noexcept;
    long deallocations() const noexcept;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    long startAllocations;
    long startDeallocations;
};
} // namespace quorl::test
