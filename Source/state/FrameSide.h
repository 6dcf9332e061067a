#pragma once

#include <atomic>

namespace quorl
{
// Which side of the window's picture frame faces the user: the room's picture, or the room's response with
// its controls. The processor keeps it, so that a window opens on the side it last showed and the side is
// saved with the project (a state without one opens on the picture).
enum class FrameSide
{
    picture,
    response
};

class ShownFrameSide
{
public:
    FrameSide get() const noexcept { return side.load(); }
    void set (FrameSide newSide) noexcept { side = newSide; } // any thread

private:
    std::atomic<FrameSide> side{ FrameSide::picture };
};
} // namespace quorl
