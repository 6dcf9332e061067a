#include "pictures/FrontWallView.h"

#include "pictures/PixelCanvas.h"

namespace quorl
{
namespace
{
// Depths in front of the eye: a point at or behind it is drawn as if just in front.
constexpr double nearestDepth = 1.0e-3;
} // namespace

FrontWallView FrontWallView::into (double width, double height, double eyeHeightShare, double eyeSideShare)
{
    FrontWallView view{};
    view.focal = PixelCanvas::units * 0.5;
    view.eyeY = -0.02 * std::min (width, height);
    view.eyeX = width * eyeSideShare;
    view.eyeZ = height * eyeHeightShare;
    view.centreX = PixelCanvas::units * 0.5;
    view.centreY = PixelCanvas::units * 0.5;
    return view;
}

juce::Point<float> FrontWallView::at (double x, double y, double z) const
{
    const auto depth = std::max (y - eyeY, nearestDepth);
    return { (float) (centreX + focal * (x - eyeX) / depth), (float) (centreY - focal * (z - eyeZ) / depth) };
}

float FrontWallView::scaleAt (double y) const
{
    return (float) (focal / std::max (y - eyeY, nearestDepth));
}
} // namespace quorl
