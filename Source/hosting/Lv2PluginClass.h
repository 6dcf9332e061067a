#pragma once

#include <juce_core/juce_core.h>
#include <optional>

// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8.
// JUCE's LV2 wrapper declares every effect a plain lv2:Plugin. Hosts that sort their plug-in lists by
// class (Ardour's plug-in selector, Carla, Zrythm) list other reverbs under "Reverb" and such a plug-in
// under none, so Quorl's bundle declares the LV2 class of what it is as well.
namespace quorl::lv2
{
inline constexpr const char* pluginClass = "lv2:ReverbPlugin";

// JUCE's dsp.ttl with the plug-in's statement declaring `pluginClass` beside lv2:Plugin. Nothing when
// the text does not hold exactly one statement typing a plug-in as lv2:Plugin.
std::optional<juce::String> withPluginClass (const juce::String& dspTurtle);
} // namespace quorl::lv2
