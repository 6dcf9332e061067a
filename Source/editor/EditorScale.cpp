#include "editor/EditorScale.h"

#include <cmath>

namespace quorl
{
void EditorScale::set (double newScale) noexcept
{
    const bool usable = std::isfinite (newScale) && newScale > 0.0;
    scale = usable ? juce::jlimit (minimum, maximum, (float) newScale) : standard;
}

void EditorScale::writeTo (juce::ValueTree& state) const
{
    // At 100 % the state goes without it, as earlier versions saved it, even when the tree is a copy of a
    // restored one that still holds the attribute.
    if (std::abs (get() - standard) > 1.0e-6f)
        state.setProperty (stateAttribute, (double) get(), nullptr);
    else
        state.removeProperty (stateAttribute, nullptr);
}

void EditorScale::readFrom (const juce::ValueTree& state)
{
    set (state.getProperty (stateAttribute, (double) standard));
}
} // namespace quorl
