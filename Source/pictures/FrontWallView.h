#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorl
{
// A point in a room, in metres: x across, y deep from the front wall, z up.
struct Point3
{
    double x, y, z;
};

// How every room picture looks into its room: a pinhole camera standing just inside the middle of the
// front wall and looking along the room's depth, with a 90-degree field of view, so that every ray meets
// one of the other five faces and the room fills the picture whatever its proportions. Metres in (x
// across, y deep, z up), the picture's drawing units out (PixelCanvas::units across).
struct FrontWallView
{
    double focal, eyeX, eyeY, eyeZ, centreX, centreY;

    // A view into a room `width` across and `height` high, the eye at the given shares of them.
    static FrontWallView into (double width, double height, double eyeHeightShare, double eyeSideShare);

    juce::Point<float> at (double x, double y, double z) const;
    juce::Point<float> at (const Point3& p) const { return at (p.x, p.y, p.z); }
    template <typename Point3D> juce::Point<float> at (const Point3D& p) const { return at (p.x, p.y, p.z); }
    // Drawing units per metre at depth y.
    float scaleAt (double y) const;

    juce::Path quad (const Point3& a, const Point3& b, const Point3& c, const Point3& d) const
    {
        return quad<Point3> (a, b, c, d);
    }
    template <typename Point3D>
    juce::Path quad (const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) const
    {
        juce::Path path;
        path.startNewSubPath (at (a));
        path.lineTo (at (b));
        path.lineTo (at (c));
        path.lineTo (at (d));
        path.closeSubPath();
        return path;
    }

    juce::Line<float> line (const Point3& a, const Point3& b) const { return line<Point3> (a, b); }
    template <typename Point3D> juce::Line<float> line (const Point3D& a, const Point3D& b) const
    {
        return { at (a), at (b) };
    }
};
} // namespace quorl
