#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorl::assets
{
/** The two weights of the lettering font, loaded from the files the build passes in. */
class Fonts
{
public:
    Fonts (const juce::File& regularFile, const juce::File& boldFile);

    bool isValid() const { return regular != nullptr && bold != nullptr; }

    juce::Font regularFont (float height) const { return make (regular, height); }
    juce::Font boldFont (float height) const { return make (bold, height); }

private:
    static juce::Font make (const juce::Typeface::Ptr& typeface, float height);

    juce::MemoryBlock regularData, boldData;
    juce::Typeface::Ptr regular, bold;
};
} // namespace quorl::assets
