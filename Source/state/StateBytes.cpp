#include "state/StateBytes.h"

#include "parameters/NumberText.h"
#include <algorithm>
#include <cmath>

namespace quorl
{
namespace
{
constexpr size_t headerSize = xmlStateHeaderSize;
// A saved value of "nan" or "inf" would reach the audio as NaN: such an entry is dropped, and the
// parameter is restored as for an entry that is missing, to its default.
// Text with an exponent no value needs is dropped before anything converts it (parameters/NumberText.h).
void dropNonFiniteValues (juce::ValueTree& state)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto value = state.getChild (i).getProperty ("value");
        if (! value.isVoid() && (holdsOverlongExponent (value.toString()) || ! std::isfinite ((double) value)))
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
