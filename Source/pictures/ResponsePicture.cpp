#include "pictures/ResponsePicture.h"

#include "pictures/PixelCanvas.h"

namespace quorl
{
juce::Rectangle<int> ResponsePicture::getLaneArea (int lane) const
{
    const auto lanes = juce::jmax (1, getNumLanes());
    const auto height = (plot.getHeight() - laneGap * (lanes - 1)) / lanes;
    return { plot.getX(), plot.getY() + lane * (height + laneGap), plot.getWidth(), height };
}

namespace
{
// Heights in whole art pixels, so that an envelope is a row of blocks.
int blocksFor (float height, int laneHeight)
{
    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, height) * (float) laneHeight);
}

void drawEnvelope (juce::Graphics& g, const std::vector<float>& heights, juce::Rectangle<int> lane, juce::Colour body,
                   juce::Colour cap)
{
    const auto columns = juce::jmin ((int) heights.size(), lane.getWidth());
    for (int column = 0; column < columns; ++column)
    {
        const auto blocks = blocksFor (heights[(size_t) column], lane.getHeight());
        if (blocks == 0)
            continue;
        const auto x = lane.getX() + column;
        g.setColour (body);
        g.fillRect (x, lane.getBottom() - blocks, 1, blocks);
        g.setColour (cap);
        g.fillRect (x, lane.getBottom() - blocks, 1, 1);
    }
}
} // namespace

juce::Image drawResponsePicture (const ResponsePicture& picture, int size)
{
    PixelCanvas canvas (size);
    auto& g = canvas.graphics();
    // Drawn in art pixels.
    g.addTransform (juce::AffineTransform::scale (PixelCanvas::units * (float) PixelCanvas::pixelSize / (float) size));

    g.fillAll (ink::shadow);
    g.setColour (ink::night);
    g.fillRect (picture.plot.expanded (2));
    g.fillRect (picture.controlsPanel);

    for (int lane = 0; lane < picture.getNumLanes(); ++lane)
    {
        const auto area = picture.getLaneArea (lane);
        g.setColour (ink::dusk);
        for (const auto column : picture.gridColumns)
            if (column >= 0 && column < area.getWidth())
                g.fillRect (area.getX() + column, area.getY(), 1, area.getHeight());
        if (lane < (int) picture.room.size())
            drawEnvelope (g, picture.room[(size_t) lane], area, ink::mauve, ink::stone);
        if (lane < (int) picture.shaped.size())
            drawEnvelope (g, picture.shaped[(size_t) lane], area, ink::orange, ink::yellow);
        g.setColour (ink::dusk);
        g.fillRect (area.getX(), area.getBottom(), area.getWidth(), 1);
    }
    return canvas.finish();
}
} // namespace quorl
