#pragma once

#include "RoomDesigns.h"

#include "pictures/FrontWallView.h"
#include "pictures/PixelCanvas.h"

#include <juce_graphics/juce_graphics.h>

// The room pictures' house style (the canvas and its palette) is the product's own, so the pictures the
// editor draws for the user's rooms match these; here are the generator's tools for drawing rooms in it.
namespace quorl::assets
{
inline constexpr float artSize = PixelCanvas::units; // drawing units across a picture

/** The view every room picture has, from the middle of the front wall (pictures/FrontWallView.h). */
using View = FrontWallView;

/** A view from the front wall, at the given shares of the room's height and width. */
inline View viewInto (const Vec3& roomSize, double eyeHeightShare, double eyeSideShare)
{
    return FrontWallView::into (roomSize.x, roomSize.z, eyeHeightShare, eyeSideShare);
}
} // namespace quorl::assets
