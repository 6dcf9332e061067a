#pragma once

#include "Fonts.h"

namespace quorl::assets
{
/** The square picture the editor shows for a room, drawn in the house's lo-fi pixel style. */
juce::Image drawRoomPicture (int roomIndex, const Fonts& fonts);
} // namespace quorl::assets
