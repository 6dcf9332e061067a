/*
 * Defines the plug-in's parameters and turns their values into what the audio code works with.
 * Each parameter stores its value in plain units (dB, ms, percent, choice index) in an atomic and
 * converts to and from the host's 0 to 1 scale through its own range, whose snap function does the
 * clamping. The layout must be handed to the value tree state before a reader is built on it,
 * since the reader looks up its pointers by ID. From then on, read() only loads those atomics and
 * scales them.
 */
#include "processor/Parameters.h"

#include "rooms/RoomTable.h"

namespace quorl
{
namespace
{
juce::ParameterID parameterId (const char* id)
{
    return { id, ParamIDs::versionHint };
}

// Snaps a plain value into the range; one that is not a finite number snaps to the parameter's own
// value. Formats that hand over plain values (LV2) and the editor's attachments, which convert whatever a
// host sent, go through the range: neither may move the parameter or its knob on such a value.
float snapFinite (float start, float end, float value, float current)
{
    // For a range of -24 to 24, 30 gives 24, while NaN or infinity gives the current value.
    return std::isfinite (value) ? juce::jlimit (start, end, value) : current;
}

// The range of JUCE's choice parameter: whole steps from 0 to the last choice, rounded to the nearest.
juce::NormalisableRange<float> choiceRange (int numChoices, std::function<float()> current)
{
    // JUCE's parameter conversions snap after mapping, so the mapping itself may return fractions.
    // With five choices, 0.3 maps to 1.2 and snaps to 1.
    juce::NormalisableRange<float> range{ 0.0f, (float) numChoices - 1.0f,
                                          [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                          [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                          [current] (float start, float end, float v)
                                          { return std::nearbyint (snapFinite (start, end, v, current())); } };
    // The snap function does the rounding without this; the interval tells code that asks the
    // range for its step size.
    range.interval = 1.0f;
    return range;
}

std::unique_ptr<FloatParameter> floatParameter (const char* id, const char* name, float min, float max, float def)
{
    return std::make_unique<FloatParameter> (id, name, min, max, def);
}

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // Null for an ID that is not in the layout. read() dereferences the pointer unchecked, so
    // every ID used here must have been added there.
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

float toGain (std::atomic<float>* decibels) noexcept
{
    // 0 dB gives 1 and 24 dB about 15.8. Relaxed order is enough because no other data is
    // published along with the value.
    return juce::Decibels::decibelsToGain (decibels->load (std::memory_order_relaxed));
}

float load (std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace id = ParamIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Percentages stay 0 to 100 here, as the host shows them; ParameterReader::read() divides them
    // by 100, so a changed range needs a matching change there.
    layout.add (floatParameter (id::reverb, "Reverb", 0.0f, 100.0f, 50.0f),
                floatParameter (id::lofi, "Lo-Fi", 0.0f, 100.0f, 0.0f),
                floatParameter (id::input, "Input", -24.0f, 24.0f, 0.0f),
                floatParameter (id::predelay, "PreDelay", 1.0f, 200.0f, 20.0f),
                floatParameter (id::length, "Length", 1.0f, 100.0f, 100.0f),
                floatParameter (id::width, "Width", 0.0f, 100.0f, 100.0f),
                floatParameter (id::preamp, "Preamp", 0.0f, 24.0f, 0.0f),
                floatParameter (id::noise, "Noise", 0.0f, 100.0f, 0.0f),
                floatParameter (id::flutter, "Flutter", 0.0f, 100.0f, 0.0f),
                std::make_unique<ChoiceParameter> (id::space, "Space", roomNames, 0),
                floatParameter (id::output, "Output", -24.0f, 24.0f, 0.0f));
    return layout;
}

int roomIndexFromValue (float value) noexcept
{
    // -0.5 truncates to room 0, while -1 and numRooms give -1. NaN fails both comparisons and
    // gives -1 too.
    return value > -1.0f && value < (float) numRooms ? (int) value : -1;
}

//==============================================================================
FloatParameter::FloatParameter (const char* id, const juce::String& name, float minimum, float maximum,
                                float defaultValue)
    : juce::RangedAudioParameter (parameterId (id), name),
      range (minimum, maximum, nullptr, nullptr,
             [this] (float start, float end, float v) { return snapFinite (start, end, v, get()); }),
      defaultPlainValue (defaultValue), value (defaultValue)
{
}

float FloatParameter::getValue() const
{
    return convertTo0to1 (get());
}

void FloatParameter::setValue (float newValue)
{
    // Tested before converting, because the conversion's clamp to 0 to 1 would turn infinity into
    // an end of the range before the snap function could see it. On a range of -24 to 24, 0.75
    // stores 12.
    if (std::isfinite (newValue))
        value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
}

float FloatParameter::getDefaultValue() const
{
    return convertTo0to1 (defaultPlainValue);
}

juce::String FloatParameter::getText (float normalisedValue, int maximumStringLength) const
{
    // Seven decimals: 12 reads "12.0000000", or "12.0" with a maximum length of 4. A length of
    // zero or less means no limit.
    const juce::String text (convertFrom0to1 (normalisedValue), 7);
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float FloatParameter::getValueForText (const juce::String& text) const
{
    // Text without a leading number reads as 0, which is then snapped: on a range of 1 to 200 it
    // becomes 1, and "500" becomes 200.
    return convertTo0to1 (text.getFloatValue());
}

//==============================================================================
ChoiceParameter::ChoiceParameter (const char* id, const juce::String& name, const juce::StringArray& choicesToUse,
                                  int defaultIndex)
    : juce::RangedAudioParameter (parameterId (id), name), choices (choicesToUse),
      range (choiceRange (choicesToUse.size(), [this] { return value.load (std::memory_order_relaxed); })),
      defaultPlainValue ((float) defaultIndex), value ((float) defaultIndex)
{
}

float ChoiceParameter::getValue() const
{
    return convertTo0to1 (value.load (std::memory_order_relaxed));
}

void ChoiceParameter::setValue (float newValue)
{
    // What gets stored is already a whole index held as a float: with four choices, 0.4 maps to
    // 1.2 and stores 1.
    if (std::isfinite (newValue))
        value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
}

float ChoiceParameter::getDefaultValue() const
{
    return convertTo0to1 (defaultPlainValue);
}

juce::String ChoiceParameter::getText (float normalisedValue, int) const
{
    // The conversion has already rounded, so the cast loses nothing. The length limit is ignored.
    return choices[(int) convertFrom0to1 (normalisedValue)];
}

float ChoiceParameter::getValueForText (const juce::String& text) const
{
    // indexOf gives -1 for text that matches no choice, and the snap clamps that to 0, the first
    // choice.
    return convertTo0to1 ((float) choices.indexOf (text));
}

//==============================================================================
ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& state)
    : input (rawValue (state, ParamIDs::input)),
      output (rawValue (state, ParamIDs::output)),
      reverb (rawValue (state, ParamIDs::reverb)),
      lofi (rawValue (state, ParamIDs::lofi)),
      preamp (rawValue (state, ParamIDs::preamp)),
      noise (rawValue (state, ParamIDs::noise)),
      predelay (rawValue (state, ParamIDs::predelay)),
      flutter (rawValue (state, ParamIDs::flutter)),
      length (rawValue (state, ParamIDs::length)),
      space (rawValue (state, ParamIDs::space)),
      width (rawValue (state, ParamIDs::width))
{
}

// Each value is loaded on its own, so a change arriving midway can show in some fields and not in
// others. The room may come back as -1, which callers must check before using it as an index.
ParameterSnapshot ParameterReader::read() const noexcept
{
    ParameterSnapshot s;
    s.inputGain = toGain (input);
    s.outputGain = toGain (output);
    s.wetMix = load (reverb) * 0.01f;
    s.loFiMix = load (lofi) * 0.01f;
    s.preampDecibels = load (preamp);
    s.noiseAmount = load (noise) * 0.01f;
    s.preDelayMs = load (predelay);
    s.flutterAmount = load (flutter) * 0.01f;
    s.lengthFraction = load (length) * 0.01f;
    s.room = roomIndexFromValue (load (space));
    s.width = load (width) * 0.01f;
    return s;
}
} // namespace quorl
