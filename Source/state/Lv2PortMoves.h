#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace quorl::lv2
{
// The port moves an LV2 plug-in had not yet played when its host saved it (see hosting/Lv2PortBridge.h):
// a property of the LV2 state beside JUCE's own, an atom:String of movesText. Saved only when there are
// any, so other states are as before.
inline constexpr const char* movesNotPlayedUri = "https://olvane.audio/plugins/quorl#portMovesNotYetPlayed";

// A control port's value, by the port's index among the bridge's.
struct PortMove
{
    size_t index;
    float value;

    bool operator== (const PortMove& other) const noexcept { return index == other.index && value == other.value; }
};

// Moves as a state keeps them, "symbol=value;symbol=value", symbols in the ports' order.
// Both allocate.
juce::String movesText (const juce::StringArray& symbols, const std::vector<PortMove>& moves);
// Entries of an unknown symbol or a value that is not a finite number are left out; of two entries for
// one port, the later counts.
std::vector<PortMove> movesFromText (const juce::StringArray& symbols, const juce::String& text);
} // namespace quorl::lv2
