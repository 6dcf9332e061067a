#pragma once

#include <vector>

namespace quorl::assets
{
/** The impulse response of a room, one vector of samples per channel, in the room's file format. */
std::vector<std::vector<float>> synthesiseImpulseResponse (int roomIndex);
} // namespace quorl::assets
