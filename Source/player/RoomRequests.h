#pragma once

#include "rooms/RoomId.h"
#include <atomic>
#include <cstdint>

namespace quorl
{
// A request to play a room, numbered in the order requests were made (0 before the first).
struct RoomRequest
{
    std::uint32_t serial = 0;
    RoomId room;
};

// The latest room the plug-in has been asked to play, numbered so that a newer request can be told from
// an older one: whatever was asked before the latest request is stale. Posting is lock-free, so any
// thread may post, the audio thread included.
class RoomRequests
{
public:
    void post (RoomId room) noexcept
    {
        auto expected = packed.load();
        while (! packed.compare_exchange_weak (expected, pack ({ unpack (expected).serial + 1, room })))
        {
        }
    }

    RoomRequest latest() const noexcept { return unpack (packed.load()); }

private:
    static std::uint64_t pack (RoomRequest r) noexcept
    {
        return ((std::uint64_t) r.serial << 32) | (std::uint32_t) r.room.toCode();
    }

    static RoomRequest unpack (std::uint64_t bits) noexcept
    {
        return { (std::uint32_t) (bits >> 32), RoomId::fromCode ((std::int32_t) (std::uint32_t) bits) };
    }

    std::atomic<std::uint64_t> packed{ pack ({}) };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
} // namespace quorl
