#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace quorl
{
// The back of the picture frame: a room's response in the room pictures' pixel style (PixelCanvas), a lane
// for each channel, the room's own envelope faint behind the envelope as it plays, over a time grid, and a
// recessed panel for the controls below. Laid out in art pixels (PixelCanvas::pixelSize picture pixels each).
struct ResponsePicture
{
    juce::Rectangle<int> plot;
    juce::Rectangle<int> controlsPanel;
    std::vector<int> gridColumns; // the time grid's lines, in columns from the plot's left
    // Per lane, top to bottom, per column of the plot: how high each envelope stands there, 0 to 1.
    std::vector<std::vector<float>> room, shaped;

    static constexpr int laneGap = 2;
    int getNumLanes() const noexcept { return (int) juce::jmax (room.size(), shaped.size()); }
    // Where lane `lane` of getNumLanes() stands in the plot.
    juce::Rectangle<int> getLaneArea (int lane) const;
};

// A square picture of `size` pixels, a multiple of PixelCanvas::pixelSize.
juce::Image drawResponsePicture (const ResponsePicture& picture, int size);
} // namespace quorl
