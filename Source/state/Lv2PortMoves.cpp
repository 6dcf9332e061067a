/*
 * Converts port moves to text and back, keyed by symbol instead of index, so a saved move still
 * finds its port if the indices have shifted.
 */
#include "state/Lv2PortMoves.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorl::lv2
{
juce::String movesText (const juce::StringArray& symbols, const std::vector<PortMove>& moves)
{
    juce::StringArray entries;
    // Looping over the symbols first fixes the output order; the break keeps a port's first move,
    // whereas reading keeps its last.
    for (size_t i = 0; i < (size_t) symbols.size(); ++i)
        for (const auto& move : moves)
            if (move.index == i)
            {
                // The shortest text that reads back as the same float, in any locale.
                char number[32];
                const auto written = std::to_chars (number, number + sizeof (number), move.value);
                // to_chars writes no terminating zero, so the length comes from written.ptr.
                entries.add (symbols[(int) i] + "=" + juce::String (number, (size_t) (written.ptr - number)));
                break;
            }
    return entries.joinIntoString (";");
}

std::vector<PortMove> movesFromText (const juce::StringArray& symbols, const juce::String& text)
{
    std::vector<PortMove> moves;
    for (const auto& entry : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto index = symbols.indexOf (entry.upToFirstOccurrenceOf ("=", false, false));
        const auto number = entry.fromFirstOccurrenceOf ("=", false, false).toStdString();
        float value = 0.0f;
        const auto* end = number.data() + number.size();
        const auto read = std::from_chars (number.data(), end, value);
        // from_chars stops at the first character it cannot use, so read.ptr must reach the end:
        // "0.5x" is skipped whole. It also accepts "inf" and "nan", hence isfinite.
        if (index < 0 || ! entry.containsChar ('=') || number.empty() || read.ec != std::errc() || read.ptr != end ||
            ! std::isfinite (value))
            continue;
        const auto same = std::find_if (moves.begin(), moves.end(),
                                        [&] (const PortMove& move) { return move.index == (size_t) index; });
        if (same != moves.end())
            same->value = value;
        else
            moves.push_back ({ (size_t) index, value });
    }
    return moves;
}
} // namespace quorl::lv2
