#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>
#include <vector>

// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8.
// JUCE's LV2 wrapper publishes the parameters only as patch properties. Hosts that keep their own
// value for a property until they set it themselves (Ardour 7 among them) then show every parameter
// at 0, on insert and after a reload. Quorl's LV2 plug-in publishes each parameter as an input
// control port instead, the kind of control every LV2 host shows, saves and restores; the port
// bridge hands the ports' values to JUCE's wrapper.
namespace quorl::lv2
{
struct ControlPort
{
    juce::String symbol; // the parameter's ID
    juce::String name;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    juce::StringArray choices; // a choice parameter's port takes the choice index, 0 to size - 1
    bool toggled = false;      // a switch's port: 0 off, 1 on
    bool logarithmic = false;  // a cutoff: hosts' sliders move evenly in octaves, as the parameter does
};

// One port per parameter, in the processor's parameter order, in the parameter's own units.
std::vector<ControlPort> controlPortsOf (juce::AudioProcessor& processor);

// The ports JUCE's wrapper declares: the audio inputs and outputs, then atom input, atom output,
// latency, free-wheeling and enabled. The control ports follow them.
struct WrapperPorts
{
    uint32_t atomInput, atomOutput, firstControl;
};
WrapperPorts wrapperPortsOf (const juce::AudioProcessor& processor);

// The patch property through which JUCE's wrapper sets the parameter with this ID.
juce::String propertyUri (const juce::String& pluginUri, const juce::String& parameterId);

// JUCE's dsp.ttl with the parameters' patch properties replaced by control ports numbered from
// firstIndex. Nothing when the text is not laid out as JUCE writes it, or when its last port is not
// the one just before firstIndex: the ports would then not match what the bridge connects.
std::optional<juce::String> withControlPorts (const juce::String& dspTurtle, const std::vector<ControlPort>& ports,
                                              uint32_t firstIndex);
} // namespace quorl::lv2
