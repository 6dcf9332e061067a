#pragma once

#include "Fonts.h"

namespace quorl::assets
{
/** Overview sheets for people: the thirty rooms' energy decay per octave band, and their pictures. */
juce::Image drawDecayGallery (const Fonts& fonts);
juce::Image drawPictureGallery (const Fonts& fonts);
} // namespace quorl::assets
