#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorl::assets
{
/** The square picture the editor shows for a room, drawn from its design in the house's pixel style. */
juce::Image drawRoomPicture (int roomIndex);
} // namespace quorl::assets
