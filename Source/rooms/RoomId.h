#pragma once

#include "rooms/RoomTable.h"
#include <cstdint>

namespace quorl
{
// Which room: one of the thirty built-in rooms by its index (as "space" names it), the user's room, or
// none. Fits in 32 bits, so that requests for it stay lock-free.
class RoomId
{
public:
    constexpr RoomId() noexcept = default; // none

    // A built-in room; none for an index that names no room.
    static RoomId builtIn (int index) noexcept { return RoomId (isValidRoomIndex (index) ? index : noneCode); }
    static constexpr RoomId userRoom() noexcept { return RoomId (userCode); }

    constexpr bool isNone() const noexcept { return code == noneCode; }
    constexpr bool isUserRoom() const noexcept { return code == userCode; }
    constexpr bool isBuiltIn() const noexcept { return code >= 0; }
    // The built-in room's index, or -1 for the user's room or none.
    constexpr int builtInIndex() const noexcept { return isBuiltIn() ? code : -1; }

    constexpr std::int32_t toCode() const noexcept { return code; }
    static constexpr RoomId fromCode (std::int32_t packed) noexcept
    {
        return RoomId (packed >= userCode ? packed : noneCode);
    }

    constexpr bool operator== (RoomId other) const noexcept { return code == other.code; }
    constexpr bool operator!= (RoomId other) const noexcept { return code != other.code; }

private:
    static constexpr std::int32_t noneCode = -1;
    static constexpr std::int32_t userCode = -2;
    constexpr explicit RoomId (std::int32_t packed) noexcept : code (packed) {}
    std::int32_t code = noneCode;
};
} // namespace quorl
