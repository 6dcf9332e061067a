#include "state/StateBytes.h"

#include <algorithm>
#include <cmath>

namespace quorl
{
namespace
{
constexpr size_t headerSize = xmlStateHeaderSize;
// A saved value of "nan" or "inf" would reach the audio as NaN: such an entry is dropped, and the
// parameter is restored as for an entry that is missing, to its default.
// JUCE's number reader lets an exponent of many digits overflow an int ("1e99999999999"): such text is
// no value in any range, and is dropped before anything converts it.
bool holdsLongExponent (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != 'e' && *p != 'E')
            continue;
        auto digit = p + 1;
        if (*digit == '-' || *digit == '+')
            ++digit;
        int digits = 0;
        for (; juce::CharacterFunctions::isDigit (*digit); ++digit)
            ++digits;
        if (digits > 4)
            return true;
    }
    return false;
}

void dropNonFiniteValues (juce::ValueTree& state)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto value = state.getChild (i).getProperty ("value");
        if (! value.isVoid() && (holdsLongExponent (value.toString()) || ! std::isfinite ((double) value)))
            state.removeChild (i, nullptr);
    }
}
} // namespace

juce::ValueTree parameterTreeFromStateBytes (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= (int) headerSize)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != xmlStateMagic)
        return {};

    const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0 || (size_t) declaredLength > (size_t) sizeInBytes - headerSize)
        return {};

    // The writer counts the text without its terminating zero; a writer that counts the zero too is
    // read the same way.
    const auto* text = bytes + headerSize;
    const auto* end = std::find (text, text + declaredLength, juce::uint8{ 0 });
    const auto xml = parseCheckedXml (text, (size_t) (end - text));
    if (xml == nullptr)
        return {};

    auto state = juce::ValueTree::fromXml (*xml);
    dropNonFiniteValues (state);
    return state;
}
} // namespace quorl
