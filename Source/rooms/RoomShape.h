#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace quorl
{
// How a room's response is shaped before it plays, as the shaping parameters give it. A build is made for
// one shape; two shapes that compare equal build the same engine (and hash alike, for caches of builds).
// The defaults shape nothing beyond what "length" at 100 % does.
struct RoomShape
{
    float lengthPercent = 100.0f; // "length": how much of the response rings, 10 % at least
    float startMs = 0.0f;         // "start": how much of its beginning is cut
    bool reverse = false;         // "reverse": played backwards
    float decayPercent = 100.0f;  // "decay": its decay time, against the room's own
    float dampingPercent = 0.0f;  // "damping": how much faster (above 0) or slower the highs die
    float sizePercent = 100.0f;   // "size": the room scaled in time

    static RoomShape withLength (float percent) noexcept
    {
        RoomShape shape;
        shape.lengthPercent = percent;
        return shape;
    }

    bool operator== (const RoomShape& other) const noexcept
    {
        return lengthPercent == other.lengthPercent && startMs == other.startMs && reverse == other.reverse &&
               decayPercent == other.decayPercent && dampingPercent == other.dampingPercent &&
               sizePercent == other.sizePercent;
    }
    bool operator!= (const RoomShape& other) const noexcept { return ! operator== (other); }
};

// Hashes what operator== compares (0 and -0 alike).
struct RoomShapeHash
{
    std::size_t operator() (const RoomShape& shape) const noexcept
    {
        std::size_t hash = std::hash<bool>{}(shape.reverse);
        for (const float value :
             { shape.lengthPercent, shape.startMs, shape.decayPercent, shape.dampingPercent, shape.sizePercent })
        {
            const float same = value + 0.0f; // -0 + 0 is 0
            std::uint32_t bits;
            std::memcpy (&bits, &same, sizeof bits);
            hash = hash * 1000003u ^ std::hash<std::uint32_t>{}(bits);
        }
        return hash;
    }
};
} // namespace quorl
