#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The eleven parameter IDs in host order. Saved projects and automation are keyed by these strings
// and by this order: never rename, reorder or change their version hint.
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

inline constexpr int versionHint = 1;
} // namespace quorl::ParamIDs

namespace quorl
{
// The eleven parameters in host order (names, ranges, defaults).
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The room a value of "space" stands for, truncated toward zero; -1 for a value that names no room,
// including one that is not a number, so that no conversion to int can overflow.
int roomIndexFromValue (float value) noexcept;

// Hosts with bugs, damaged automation and scripts send values that are not finite numbers. Every
// format, the editor and a restored state set values through setValue, so both parameter kinds ignore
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

private:
    const juce::NormalisableRange<float> range;
    const float defaultPlainValue;
    std::atomic<float> value;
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
    float lengthFraction = 1.0f;
    int room = 0;
    float width = 1.0f;
};

// Caches the atomic raw values once so the audio thread reads each parameter without a lookup.
class ParameterReader
{
public:
    explicit ParameterReader (juce::AudioProcessorValueTreeState& state);
    ParameterSnapshot read() const noexcept;

private:
    std::atomic<float>* input;
    std::atomic<float>* output;
    std::atomic<float>* reverb;
    std::atomic<float>* lofi;
    std::atomic<float>* preamp;
    std::atomic<float>* noise;
    std::atomic<float>* predelay;
    std::atomic<float>* flutter;
    std::atomic<float>* length;
    std::atomic<float>* space;
    std::atomic<float>* width;
};
} // namespace quorl
