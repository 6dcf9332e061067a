#pragma once

#include "dsp/TempoSync.h"
#include "rooms/RoomNames.h"
#include "rooms/RoomShape.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>

// The parameter IDs. Saved projects and automation are keyed by these strings and by the order of
// `parameterDeclarations`: never rename, reorder or change their version hint.
namespace quorl::ParamIDs
{
inline constexpr const char* reverb = "reverb";
inline constexpr const char* lofi = "lofi";
inline constexpr const char* input = "input";
inline constexpr const char* predelay = "predelay";
inline constexpr const char* length = "length";
inline constexpr const char* width = "width";
inline constexpr const char* preamp = "preamp";
inline constexpr const char* noise = "noise";
inline constexpr const char* flutter = "flutter";
inline constexpr const char* space = "space";
inline constexpr const char* output = "output";
inline constexpr const char* start = "start";
inline constexpr const char* reverse = "reverse";
inline constexpr const char* decay = "decay";
inline constexpr const char* damping = "damping";
inline constexpr const char* size = "size";
inline constexpr const char* lowcut = "lowcut";
inline constexpr const char* highcut = "highcut";
inline constexpr const char* lowcutslope = "lowcutslope";
inline constexpr const char* highcutslope = "highcutslope";
inline constexpr const char* sync = "sync";
inline constexpr const char* note = "note";

inline constexpr int versionHint = 1;
} // namespace quorl::ParamIDs

namespace quorl
{
// What hosts see of a parameter: a number in its range without skew; a choice among names (its range
// their indices); a switch, off (0) or on (1), which hosts show as a two-state toggle; or a filter's
// cutoff in hertz, whose range runs evenly in octaves and whose default, an end of the range, switches
// the filter off.
enum class ParameterKind
{
    number,
    choice,
    onOff,
    cutoff
};

// Where the cuts are off: their defaults, at the ends of their ranges.
inline constexpr float lowCutOffHz = 20.0f;
inline constexpr float highCutOffHz = 20000.0f;

// Every parameter, declared once, in host order: the layout hosts see, the editor's knobs and read-outs,
// the LV2 ports, the renderer's --set and the README's table all come from here.
struct ParameterDeclaration
{
    const char* id;
    const char* name;  // what hosts show
    const char* title; // what the editor's knob is announced as
    const char* unit;  // shown after its value: "%", "dB", "ms", "Hz", or nothing
    float minimum, maximum, defaultValue;
    const char* description; // one line, for the README and the renderer's help
    ParameterKind kind = ParameterKind::number;
};

inline constexpr ParameterDeclaration parameterDeclarations[] = {
    { ParamIDs::reverb, "Reverb", "Reverb", "%", 0.0f, 100.0f, 50.0f, "wet level against the dry signal" },
    { ParamIDs::lofi, "Lo-Fi", "Lo-Fi", "%", 0.0f, 100.0f, 0.0f,
      "mix of the bit-crushed, down-sampled signal into the room" },
    { ParamIDs::input, "Input", "Input", "dB", -24.0f, 24.0f, 0.0f, "gain before everything" },
    { ParamIDs::predelay, "PreDelay", "Pre-delay", "ms", 1.0f, 200.0f, 20.0f,
      "delay before the room, modulated by flutter" },
    { ParamIDs::length, "Length", "Length", "%", 1.0f, 100.0f, 100.0f,
      "how much of the room's response rings (10 % at least)" },
    { ParamIDs::width, "Width", "Width", "%", 0.0f, 100.0f, 100.0f, "stereo width of the wet signal" },
    { ParamIDs::preamp, "Preamp", "Preamp", "dB", 0.0f, 24.0f, 0.0f, "drive into the tanh saturation before the room" },
    { ParamIDs::noise, "Noise", "Noise", "%", 0.0f, 100.0f, 0.0f, "tape hiss added at the end" },
    { ParamIDs::flutter, "Flutter", "Flutter", "%", 0.0f, 100.0f, 0.0f, "depth of the tape wobble on the pre-delay" },
    { ParamIDs::space, "Space", "Space", "", 0.0f, (float) (numRooms - 1), 0.0f,
      "the room, by index from 0 or by name", ParameterKind::choice },
    { ParamIDs::output, "Output", "Output", "dB", -24.0f, 24.0f, 0.0f, "gain after everything" },
    // Shaping the room, in the order its steps are taken. Each engine normalises what they leave to the
    // same energy, so moving one never jumps in level. "start" is in time, not a share: the gap before a
    // room's first sound is a few to a few hundred milliseconds whatever its length, and 500 ms trims
    // any room's gap and early reflections; it leaves at least a tenth of the room.
    { ParamIDs::start, "Start", "Start", "ms", 0.0f, 500.0f, 0.0f,
      "cuts the beginning of the room's response, faded in over 2 ms (a tenth of it stays)" },
    { ParamIDs::reverse, "Reverse", "Reverse", "", 0.0f, 1.0f, 0.0f,
      "plays the shaped response backwards: the room swells up to its end", ParameterKind::onOff },
    { ParamIDs::decay, "Decay", "Decay", "%", 25.0f, 200.0f, 100.0f,
      "the tail's decay time against the room's own, never lifting its noise floor within 70 dB of its peak" },
    { ParamIDs::damping, "Damping", "Damping", "%", -100.0f, 100.0f, 0.0f,
      "how much faster the highs die than the lows: at 100 in half the time, at -100 in twice" },
    { ParamIDs::size, "Size", "Size", "%", 50.0f, 200.0f, 100.0f,
      "the room scaled in time: later reflections, a longer tail and lower resonances above 100" },
    { ParamIDs::lowcut, "Low Cut", "Low cut", "Hz", lowCutOffHz, 1000.0f, lowCutOffHz,
      "high-pass on the wet signal (off at 20, the default)", ParameterKind::cutoff },
    { ParamIDs::highcut, "High Cut", "High cut", "Hz", 1000.0f, highCutOffHz, highCutOffHz,
      "low-pass on the wet signal (off at 20000, the default)", ParameterKind::cutoff },
    { ParamIDs::lowcutslope, "Low Cut Slope", "Low cut slope", "", 0.0f, 1.0f, 0.0f,
      "the low cut's slope: 0 for 12 dB/oct, 1 for 24 dB/oct", ParameterKind::choice },
    { ParamIDs::highcutslope, "High Cut Slope", "High cut slope", "", 0.0f, 1.0f, 0.0f,
      "the high cut's slope: 0 for 12 dB/oct, 1 for 24 dB/oct", ParameterKind::choice },
    { ParamIDs::sync, "PreDelay Sync", "Pre-delay sync", "", 0.0f, 1.0f, 0.0f,
      "pre-delay in time with the song: a note value at the host's tempo", ParameterKind::onOff },
    { ParamIDs::note, "PreDelay Note", "Pre-delay note", "", 0.0f, (float) (numNoteValues - 1), (float) sixteenthNote,
      "the pre-delay's note value with sync on, by index from 0 (1/64T) to 17 (1/2D) or by name",
      ParameterKind::choice },
};

// The names of a choice's values, its index first to last ("space": the room names).
juce::StringArray choiceNames (const ParameterDeclaration& declaration);

// The slopes a cut offers, by index.
inline constexpr const char* cutSlopeNames[] = { "12 dB/oct", "24 dB/oct" };

// The declaration of `id`, or nothing for an ID that names no parameter.
const ParameterDeclaration* findParameterDeclaration (const juce::String& id) noexcept;

// "0 to 100 %", "-24 to 24 dB", "0 to 29", "off or on": a parameter's range as the README and the
// renderer give it.
juce::String describeRange (const ParameterDeclaration& declaration);
// A plain value as people write it: "50", "-24", "0.5".
juce::String formatPlainValue (float value);
// A value of the parameter as people write it: a plain value, or "off" and "on" for a switch.
juce::String describeValue (const ParameterDeclaration& declaration, float value);
// A switch's value typed as "on", "off", "1" or "0" (in any case, spaces around ignored): 1 or 0, or
// nothing for other text.
std::optional<float> switchValueFromText (const juce::String& text);

// The parameters in host order (names, ranges, defaults), as declared above.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The room a value of "space" stands for, truncated toward zero; -1 for a value that names no room,
// including one that is not a number, so that no conversion to int can overflow.
int roomIndexFromValue (float value) noexcept;

// Hosts with bugs, damaged automation and scripts send values that are not finite numbers. Every
// format, the editor and a restored state set values through setValue, so every parameter kind ignores
// such a value there and keep their last one, and nothing downstream ever sees it; converted through the
// range, it gives the current value, so an attached knob keeps showing that. Otherwise they behave as
// JUCE's float and choice parameters: same conversions, clamping, steps and texts.
class FloatParameter : public juce::RangedAudioParameter
{
public:
    FloatParameter (const char* id, const juce::String& name, float minimum, float maximum, float defaultValue);

    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

protected:
    // A range that runs evenly in octaves from minimum to maximum (both above zero).
    struct EvenInOctaves
    {
    };
    FloatParameter (const char* id, const juce::String& name, float minimum, float maximum, float defaultValue,
                    EvenInOctaves);

private:
    const juce::NormalisableRange<float> range;
    const float defaultPlainValue;
    std::atomic<float> value;
};

// A filter's cutoff: a FloatParameter in hertz whose normalised range runs evenly in octaves, so that
// hosts' sliders and automation sweep it as the ear hears it. At its default, an end of the range, the
// filter is off: hosts show "Off" there, and "Off" typed sets it.
class CutoffParameter : public FloatParameter
{
public:
    CutoffParameter (const char* id, const juce::String& name, float minimum, float maximum, float offValue);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
};

class ChoiceParameter : public juce::RangedAudioParameter
{
public:
    ChoiceParameter (const char* id, const juce::String& name, const juce::StringArray& choices, int defaultIndex);

    int getIndex() const noexcept { return juce::roundToInt (value.load (std::memory_order_relaxed)); }
    juce::String getCurrentChoiceName() const { return choices[getIndex()]; }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray choices;

private:
    const juce::NormalisableRange<float> range;
    const float defaultPlainValue;
    std::atomic<float> value;
};

// A switch: on or off, as juce::AudioParameterBool shows it to hosts (two steps, "On" and "Off",
// normalised values from 0.5 up are on). A plain value above 0 is on, as LV2 reads a toggled port;
// values that are not finite numbers are ignored, as for the other kinds.
class SwitchParameter : public juce::RangedAudioParameter
{
public:
    SwitchParameter (const char* id, const juce::String& name, bool defaultOn);

    bool isOn() const noexcept { return value.load (std::memory_order_relaxed) >= 0.5f; }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const juce::NormalisableRange<float> range;
    const float defaultPlainValue;
    std::atomic<float> value;
};

// The block-local view of the parameters, converted to the units the chain works in.
struct ParameterSnapshot
{
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float wetMix = 0.5f;
    float loFiMix = 0.0f;
    float preampDecibels = 0.0f;
    float noiseAmount = 0.0f;
    float preDelayMs = 20.0f;
    float flutterAmount = 0.0f;
    float width = 1.0f;
    // The wet path's cuts, each off at its default.
    bool lowCutOn = false;
    float lowCutHz = 20.0f;
    bool lowCutSteep = false; // 24 dB an octave, else 12
    bool highCutOn = false;
    float highCutHz = 20000.0f;
    bool highCutSteep = false;
    // The pre-delay in time with the song: a note value (an index into noteValues) at the host's tempo.
    bool preDelaySync = false;
    int preDelayNote = sixteenthNote;
};

// Caches the atomic raw values once so the audio thread reads each parameter without a lookup.
class ParameterReader
{
public:
    explicit ParameterReader (juce::AudioProcessorValueTreeState& state);
    ParameterSnapshot read() const noexcept;
    // What the shaping parameters ask of the room. Any thread.
    RoomShape readShape() const noexcept;

private:
    std::atomic<float>* input;
    std::atomic<float>* output;
    std::atomic<float>* reverb;
    std::atomic<float>* lofi;
    std::atomic<float>* preamp;
    std::atomic<float>* noise;
    std::atomic<float>* predelay;
    std::atomic<float>* flutter;
    std::atomic<float>* width;
    std::atomic<float>* length;
    std::atomic<float>* start;
    std::atomic<float>* reverse;
    std::atomic<float>* decay;
    std::atomic<float>* damping;
    std::atomic<float>* size;
    std::atomic<float>* lowcut;
    std::atomic<float>* highcut;
    std::atomic<float>* lowcutslope;
    std::atomic<float>* highcutslope;
    std::atomic<float>* sync;
    std::atomic<float>* note;
};
} // namespace quorl
