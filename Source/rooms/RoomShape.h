#pragma once

namespace quorl
{
// How a room's response is shaped before it plays, as the shaping parameters give it. A build is made for
// one shape; two shapes that compare equal build the same engine.
struct RoomShape
{
    float lengthPercent = 100.0f; // "length": how much of the response rings, 10 % at least

    static RoomShape withLength (float percent) noexcept
    {
        RoomShape shape;
        shape.lengthPercent = percent;
        return shape;
    }

    bool operator== (const RoomShape& other) const noexcept { return lengthPercent == other.lengthPercent; }
    bool operator!= (const RoomShape& other) const noexcept { return ! operator== (other); }
};
} // namespace quorl
