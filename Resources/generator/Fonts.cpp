#include "Fonts.h"

namespace quorl::assets
{
namespace
{
juce::Typeface::Ptr loadTypeface (const juce::File& file, juce::MemoryBlock& data)
{
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

Fonts::Fonts (const juce::File& regularFile, const juce::File& boldFile)
    : regular (loadTypeface (regularFile, regularData)), bold (loadTypeface (boldFile, boldData))
{
}

juce::Font Fonts::make (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}
} // namespace quorl::assets
