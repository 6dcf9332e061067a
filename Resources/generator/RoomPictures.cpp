#include "RoomPictures.h"

#include "RoomFormats.h"

namespace quorl::assets
{
juce::Image drawRoomPicture (int roomIndex, const Fonts& fonts)
{
    const auto size = roomPictureSize (roomIndex);
    juce::Image picture (juce::Image::RGB, size, size, true);
    juce::Graphics g (picture);
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) roomIndex / numRooms, 0.5f, 0.6f, 1.0f),
                                             0, 0, juce::Colours::black, 0, (float) size, false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    g.setFont (fonts.boldFont ((float) size / 12.0f));
    g.drawFittedText (roomDisplayNames[roomIndex], picture.getBounds().reduced (size / 10), juce::Justification::centred, 3);
    return picture;
}
} // namespace quorl::assets
