#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace quorl
{
// Numbers read from text: presets, saved states, the renderer's command line, text typed into a read-out
// or sent by a host. JUCE's number reader lets an exponent of many digits overflow an int
// ("1e99999999999"); no value in any range needs more than four, so text with more is no number here and
// never reaches that reader.

// Whether `text` holds an exponent of more than four digits anywhere.
bool holdsOverlongExponent (const juce::String& text);

// A finite decimal number and nothing else: an optional sign, digits with at most one point (at least one
// digit in all), and an optional exponent of one to four digits. "", "e", "-", ".", "35dB" and "loud" are
// not numbers. Read by JUCE, whatever the C locale.
std::optional<double> parseDecimalNumber (const juce::String& text);
} // namespace quorl
