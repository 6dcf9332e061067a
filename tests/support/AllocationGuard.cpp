/*
 * Replaces the program's global operator new and delete with versions built on malloc and free
 * that count calls while the calling thread has a guard alive. The counters are running totals per
 * thread; a guard notes them when it is made and reports the difference. A guard must therefore be
 * made, read and destroyed on the same thread, and work done by other threads does not show up in
 * it.
 */
#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local long threadAllocations = 0;
thread_local long threadDeallocations = 0;
// A count rather than a flag, so that when a nested guard ends the outer one keeps counting.
thread_local int activeGuards = 0;

void* allocate (std::size_t size)
{
    if (activeGuards > 0)
        ++threadAllocations;
    // malloc (0) may return null, which would look like a failure, while operator new must return
    // a real pointer even for size 0.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (activeGuards > 0)
        ++threadAllocations;
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc is given a multiple of the alignment: 20 bytes at alignment 16 become (20 +
    // 15) / 16 * 16 = 32. Size 0 rounds to 0, so one whole alignment unit is requested instead.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}
void release (void* p) noexcept
{
    if (activeGuards > 0 && p != nullptr)
        ++threadDeallocations;
    // free() takes memory from both malloc and aligned_alloc, so all the delete forms can share
    // this function.
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form must report failure as null, so the bad_alloc is caught here. The attempt
    // has been counted by then.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace quorl::test
{
AllocationGuard::AllocationGuard() : startAllocations (threadAllocations), startDeallocations (threadDeallocations)
{
    ++activeGuards;
}
AllocationGuard::~AllocationGuard() { --activeGuards; }
long AllocationGuard::allocations() const noexcept { return threadAllocations - startAllocations; }
long AllocationGuard::deallocations() const noexcept { return threadDeallocations - startDeallocations; }
} // namespace quorl::test
