/*
 * Builds the parameters from one table of declarations and turns their current values into the
 * units the processing uses. Each parameter keeps its plain value in an atomic, while hosts speak
 * to it in normalised values from 0 to 1. A range converts between the two, and its snapping step
 * limits or rounds a plain value and answers with the current one when the input is not finite.
 * The reader fetches the state's value pointers once, at construction, so the state must hold the
 * full layout by then and must outlive the reader.
 */
#include "parameters/Parameters.h"

#include "parameters/NumberText.h"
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
    // The limit alone would let a NaN through and would turn an infinity into one of the ends.
    return std::isfinite (value) ? juce::jlimit (start, end, value) : current;
}

// The range of JUCE's choice parameter: whole steps from 0 to the last choice, rounded to the nearest.
juce::NormalisableRange<float> choiceRange (int numChoices, std::function<float()> current)
{
    // With three choices the last index is 2, so 0.3 becomes 0.6 and rounds to 1. Under the
    // default rounding mode halves go to the even index: 0.25 gives 0.5 and then 0, 0.75 gives 1.5
    // and then 2. At least two choices are needed, because the way back divides by the last index.
    juce::NormalisableRange<float> range{ 0.0f, (float) numChoices - 1.0f,
                                          [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                          [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                          [current] (float start, float end, float v)
                                          { return std::nearbyint (snapFinite (start, end, v, current())); } };
    // Snapping is done by the function above, and this constructor leaves the interval at 0.
    // Setting it tells whoever asks the range for its step size that the values are discrete.
    range.interval = 1.0f;
    return range;
}

// A switch's range: 0 (off) and 1 (on). Normalised values snap as JUCE's bool parameter does; plain ones
// (an LV2 host's toggled port) are on above 0. One that is not a finite number gives the current value.
juce::NormalisableRange<float> switchRange (std::function<float()> current)
{
    // One function serves both as the conversion to normalised and as the snap, since 0 and 1 mean
    // the same on either scale. The thresholds differ by direction: a plain 0.3 is on, a
    // normalised 0.3 is off.
    const auto plainToSwitch = [current] (float, float, float v)
    { return std::isfinite (v) ? (v > 0.0f ? 1.0f : 0.0f) : current(); };
    juce::NormalisableRange<float> range{ 0.0f, 1.0f,
                                          [current] (float, float, float v)
                                          { return std::isfinite (v) ? (v >= 0.5f ? 1.0f : 0.0f) : current(); },
                                          plainToSwitch, plainToSwitch };
    range.interval = 1.0f;
    return range;
}

// A range from `minimum` to `maximum` whose normalised value is the share of the octaves between them.
// Its ends convert to each other exactly, both ways (the logarithm alone would put the top a rounding
// below 1): a cut set to the end where it is off, as a plain value or a normalised one, is off.
juce::NormalisableRange<float> octaveRange (float minimum, float maximum, std::function<float()> current)
{
    // From 100 to 1600 there are four octaves: 0.5 gives 100 * 16^0.5 = 400, and 400 goes back as
    // log 4 / log 16 = 0.5. The minimum must be above 0 for the ratio and the logarithm to exist.
    return { minimum, maximum,
             [] (float start, float end, float v)
             { return v <= 0.0f ? start : v >= 1.0f ? end : start * std::pow (end / start, v); },
             [] (float start, float end, float v)
             { return v <= start ? 0.0f : v >= end ? 1.0f : std::log (v / start) / std::log (end / start); },
             [current] (float start, float end, float v) { return snapFinite (start, end, v, current()); } };
}

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // The atomic belongs to the state, so the pointer lasts only as long as the state does. An id
    // that is not in the layout gives null, which stops a debug build at the assertion.
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

float toGain (std::atomic<float>* decibels) noexcept
{
    // JUCE treats -100 dB and below as silence, a gain of exactly 0; 0 dB gives 1.
    return juce::Decibels::decibelsToGain (decibels->load (std::memory_order_relaxed));
}

float load (std::atomic<float>* value) noexcept
{
    // Relaxed order is enough for a value used by itself; it promises nothing about the order in
    // which changes to different parameters are seen.
    return value->load (std::memory_order_relaxed);
}
} // namespace

// The result points into the declaration table itself, so the caller must not free it. Ids match
// exactly, case included, and an unknown one gives null.
const ParameterDeclaration* findParameterDeclaration (const juce::String& id) noexcept
{
    for (const auto& declaration : parameterDeclarations)
        if (id == declaration.id)
            return &declaration;
    return nullptr;
}

juce::String formatPlainValue (float value)
{
    // Whole numbers lose their decimal point: 100.0 reads "100", 2.5 reads "2.5". The value must
    // be finite and fit an int, or the cast is undefined.
    return value == std::floor (value) ? juce::String ((int) value) : juce::String (value);
}

juce::String describeValue (const ParameterDeclaration& declaration, float value)
{
    // Above 0 is on, the same rule by which a switch's range snaps plain values.
    if (declaration.kind == ParameterKind::onOff)
        return value > 0.0f ? "on" : "off";
    return formatPlainValue (value);
}

std::optional<float> switchValueFromText (const juce::String& text)
{
    // Stricter than SwitchParameter::getValueForText: " ON " is accepted, but "yes" and "2" give
    // no value instead of a guess.
    const auto word = text.trim().toLowerCase();
    if (word == "on" || word == "1")
        return 1.0f;
    if (word == "off" || word == "0")
        return 0.0f;
    return std::nullopt;
}

juce::String describeRange (const ParameterDeclaration& declaration)
{
    if (declaration.kind == ParameterKind::onOff)
        return "off or on";
    const juce::String unit (declaration.unit);
    return formatPlainValue (declaration.minimum) + " to " + formatPlainValue (declaration.maximum) +
           (unit.isEmpty() ? "" : " " + unit);
}

juce::StringArray choiceNames (const ParameterDeclaration& declaration)
{
    const juce::String id (declaration.id);
    if (id == ParamIDs::lowcutslope || id == ParamIDs::highcutslope)
        return juce::StringArray (cutSlopeNames, (int) std::size (cutSlopeNames));
    if (id == ParamIDs::note)
        return noteValueNames();
    // Whatever is not matched above gets the room names, so a new choice parameter needs its own
    // branch; the assertion catches a forgotten one in debug builds.
    jassert (id == ParamIDs::space);
    return roomNames;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Parameters enter the layout in the table's order.
    for (const auto& p : parameterDeclarations)
    {
        // There is no default case, so a new kind needs a case here or its declarations add no
        // parameter.
        switch (p.kind)
        {
            case ParameterKind::choice:
                layout.add (std::make_unique<ChoiceParameter> (p.id, p.name, choiceNames (p), (int) p.defaultValue));
                break;
            case ParameterKind::cutoff:
                // A cutoff's default is also the value at which the cut is off.
                layout.add (std::make_unique<CutoffParameter> (p.id, p.name, p.minimum, p.maximum, p.defaultValue));
                break;
            case ParameterKind::onOff:
                layout.add (std::make_unique<SwitchParameter> (p.id, p.name, p.defaultValue > 0.0f));
                break;
            case ParameterKind::number:
                layout.add (std::make_unique<FloatParameter> (p.id, p.name, p.minimum, p.maximum, p.defaultValue));
                break;
        }
    }
    return layout;
}

int roomIndexFromValue (float value) noexcept
{
    // The cast truncates towards zero, so -0.5 gives room 0 and 1.9 gives room 1. Testing before
    // casting keeps out numbers too large for an int, and a NaN fails both comparisons and gives
    // -1.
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

// The tag argument only selects this overload. The range's snap calls back into this object, which
// is why it captures the pointer; it runs on conversions, not while the range is being built.
FloatParameter::FloatParameter (const char* id, const juce::String& name, float minimum, float maximum,
                                float defaultValue, EvenInOctaves)
    : juce::RangedAudioParameter (parameterId (id), name), range (octaveRange (minimum, maximum, [this] { return get(); })),
      defaultPlainValue (defaultValue), value (defaultValue)
{
}

float FloatParameter::getValue() const
{
    return convertTo0to1 (get());
}

void FloatParameter::setValue (float newValue)
{
    // The conversion limits its input to 0 to 1, so without this test an infinity would move the
    // parameter to an end of its range. What is stored is the plain value: on a linear range of 0
    // to 200, 0.25 stores 50.
    if (std::isfinite (newValue))
        value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
}

float FloatParameter::getDefaultValue() const
{
    return convertTo0to1 (defaultPlainValue);
}

juce::String FloatParameter::getText (float normalisedValue, int maximumStringLength) const
{
    // Seven decimals, cut rather than rounded when a length is given: 0.5 reads "0.5000000", and
    // "0.5" at a length of 3. A length of 0 or less means no limit.
    const juce::String text (convertFrom0to1 (normalisedValue), 7);
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float FloatParameter::getValueForText (const juce::String& text) const
{
    // Text no value can be keeps the value (parameters/NumberText.h).
    if (holdsOverlongExponent (text))
        return getValue();
    // More lenient than parseDecimalNumber: "35dB" reads as 35 and "loud" as 0. The conversion
    // snaps first, so a number outside the range lands on its nearer end, and one that overflows
    // to infinity keeps the current value.
    return convertTo0to1 (text.getFloatValue());
}

//==============================================================================
CutoffParameter::CutoffParameter (const char* id, const juce::String& name, float minimum, float maximum,
                                  float offValue)
    : FloatParameter (id, name, minimum, maximum, offValue, EvenInOctaves{})
{
}

juce::String CutoffParameter::getText (float normalisedValue, int maximumStringLength) const
{
    // Both sides take the same trip from normalised to plain, so a rounding error in that trip
    // cannot make the default differ from itself.
    if (convertFrom0to1 (normalisedValue) == convertFrom0to1 (getDefaultValue()))
        return "Off";
    return FloatParameter::getText (normalisedValue, maximumStringLength);
}

float CutoffParameter::getValueForText (const juce::String& text) const
{
    // Accepts what getText writes for the off position, in any case and with spaces around it.
    if (text.trim().equalsIgnoreCase ("off"))
        return getDefaultValue();
    return FloatParameter::getValueForText (text);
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
    // As in FloatParameter, an infinity would otherwise select the first or the last choice.
    if (std::isfinite (newValue))
        value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
}

float ChoiceParameter::getDefaultValue() const
{
    return convertTo0to1 (defaultPlainValue);
}

juce::String ChoiceParameter::getText (float normalisedValue, int) const
{
    // Snapping has already made the index whole and within the list, so the cast drops nothing.
    // The length limit is ignored.
    return choices[(int) convertFrom0to1 (normalisedValue)];
}

float ChoiceParameter::getValueForText (const juce::String& text) const
{
    // The match is exact, case included. Text that names no choice gives -1, which snaps to 0, the
    // first choice.
    return convertTo0to1 ((float) choices.indexOf (text));
}

//==============================================================================
SwitchParameter::SwitchParameter (const char* id, const juce::String& name, bool defaultOn)
    : juce::RangedAudioParameter (parameterId (id), name),
      range (switchRange ([this] { return value.load (std::memory_order_relaxed); })),
      defaultPlainValue (defaultOn ? 1.0f : 0.0f), value (defaultPlainValue)
{
}

float SwitchParameter::getValue() const
{
    return isOn() ? 1.0f : 0.0f;
}

void SwitchParameter::setValue (float newValue)
{
    // A NaN fails the comparison and would switch the parameter off without the finite test.
    if (std::isfinite (newValue))
        value.store (newValue >= 0.5f ? 1.0f : 0.0f, std::memory_order_relaxed);
}

float SwitchParameter::getDefaultValue() const
{
    // Plain and normalised values coincide for a switch, so no conversion is needed.
    return defaultPlainValue;
}

juce::String SwitchParameter::getText (float normalisedValue, int) const
{
    return normalisedValue >= 0.5f ? "On" : "Off";
}

float SwitchParameter::getValueForText (const juce::String& text) const
{
    const auto word = text.toLowerCase();
    for (const char* on : { "on", "yes", "true" })
        if (word == on)
            return 1.0f;
    for (const char* off : { "off", "no", "false" })
        if (word == off)
            return 0.0f;
    // Anything but the words above is read as a whole number: "2" is on, while "0.5" and "maybe"
    // read as 0 and are off.
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}

//==============================================================================
ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& state)
    : input (rawValue (state, ParamIDs::input)), output (rawValue (state, ParamIDs::output)),
      reverb (rawValue (state, ParamIDs::reverb)), lofi (rawValue (state, ParamIDs::lofi)),
      preamp (rawValue (state, ParamIDs::preamp)), noise (rawValue (state, ParamIDs::noise)),
      predelay (rawValue (state, ParamIDs::predelay)), flutter (rawValue (state, ParamIDs::flutter)),
      width (rawValue (state, ParamIDs::width)), length (rawValue (state, ParamIDs::length)),
      start (rawValue (state, ParamIDs::start)), reverse (rawValue (state, ParamIDs::reverse)),
      decay (rawValue (state, ParamIDs::decay)), damping (rawValue (state, ParamIDs::damping)),
      size (rawValue (state, ParamIDs::size)),
      lowcut (rawValue (state, ParamIDs::lowcut)), highcut (rawValue (state, ParamIDs::highcut)),
      lowcutslope (rawValue (state, ParamIDs::lowcutslope)), highcutslope (rawValue (state, ParamIDs::highcutslope)),
      sync (rawValue (state, ParamIDs::sync)), note (rawValue (state, ParamIDs::note))
{
}

// Each value is loaded separately and without a lock, so a change made meanwhile can leave old and
// new settings side by side in one snapshot. Percentages become fractions here, 35 giving 0.35.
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
    s.width = load (width) * 0.01f;
    s.lowCutHz = load (lowcut);
    // Exact comparison works because octaveRange returns its ends unrounded; a frequency even
    // slightly off that value counts as on. Testing the copy just loaded keeps the flag and the
    // frequency in agreement.
    s.lowCutOn = s.lowCutHz != lowCutOffHz;
    // The slope is a choice index held as a float: 0 is false, 1 is true.
    s.lowCutSteep = load (lowcutslope) >= 0.5f;
    s.highCutHz = load (highcut);
    s.highCutOn = s.highCutHz != highCutOffHz;
    s.highCutSteep = load (highcutslope) >= 0.5f;
    s.preDelaySync = load (sync) >= 0.5f;
    // The limit keeps the index within the note values, whatever the atomic holds.
    s.preDelayNote = juce::jlimit (0, numNoteValues - 1, juce::roundToInt (load (note)));
    return s;
}

// Unlike read(), this leaves percentages as they are, so 100 stays 100.
RoomShape ParameterReader::readShape() const noexcept
{
    RoomShape shape;
    shape.lengthPercent = load (length);
    shape.startMs = load (start);
    shape.reverse = load (reverse) >= 0.5f;
    shape.decayPercent = load (decay);
    shape.dampingPercent = load (damping);
    shape.sizePercent = load (size);
    return shape;
}
} // namespace quorl
