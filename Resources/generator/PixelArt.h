#pragma once

#include "RoomDesigns.h"

#include "pictures/PixelCanvas.h"

#include <juce_graphics/juce_graphics.h>

// The room pictures' house style (the canvas and its palette) is the product's own, so the pictures the
// editor draws for the user's rooms match these; here are the generator's tools for drawing rooms in it.
namespace quorl::assets
{
inline constexpr float artSize = PixelCanvas::units; // drawing units across a picture

/** A pinhole camera standing in a room's box and looking along its depth (y). */
struct View
{
    double focal, eyeX, eyeY, eyeZ, centreX, centreY;

    juce::Point<float> at (double x, double y, double z) const;
    juce::Point<float> at (const Vec3& p) const { return at (p.x, p.y, p.z); }
    /** Picture units per metre at depth y. */
    float scaleAt (double y) const { return (float) (focal / (y - eyeY)); }

    juce::Path quad (const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) const;
    void line (juce::Graphics& g, const Vec3& a, const Vec3& b, float thickness) const;
};

/** A view from the middle of the front wall, at the given shares of the room's height and width. */
View viewInto (const Vec3& roomSize, double eyeHeightShare, double eyeSideShare);
} // namespace quorl::assets
