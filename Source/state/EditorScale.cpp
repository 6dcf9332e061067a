/*
 * Turns any requested scale into a storable one: 3.0 becomes 2.0, NaN 1.0.
 */
#include "state/EditorScale.h"

#include <cmath>

namespace quorl
{
void EditorScale::set (double newScale) noexcept
{
    const bool usable = std::isfinite (newScale) && newScale > 0.0;
    scale = usable ? juce::jlimit (minimum, maximum, (float) newScale) : standard;
}
} // namespace quorl
