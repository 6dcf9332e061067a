/*
 * Turns parameter values into text and back, and ties a read-out label to its slider so that each
 * updates the other. The slider's two text functions carry the conversion: setValueText() or
 * setChoiceText() installs them, and linkReadoutToKnob() must come after, as it calls one at once.
 * The functions keep references, not copies, so the declaration, parameter, slider and label have
 * to live as long as they may be called.
 */
#include "editor/KnobReadouts.h"

#include "lookandfeel/QuorlLookAndFeel.h"
#include "parameters/NumberText.h"
#include <iomanip>
#include <sstream>

namespace quorl
{
namespace
{
// printf's "%.2f", but always with a '.', whatever locale the host has set.
juce::String formatTwoDecimals (double value)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << std::fixed << std::setprecision (2) << value;
    return text.str();
}
} // namespace

// The default is matched exactly, as a float: a cutoff that merely rounds to the same hertz is
// still shown as a number.
juce::String valueText (const ParameterDeclaration& declaration, double value)
{
    // A cut at its default is off; elsewhere a cutoff in whole hertz, as filters are set.
    if (declaration.kind == ParameterKind::cutoff)
        return (float) value == declaration.defaultValue
                   ? juce::String ("Off")
                   : juce::String (juce::roundToInt (value)) + " " + declaration.unit;
    return formatTwoDecimals (value) + " " + declaration.unit;
}

juce::String syncedPreDelayText (int noteIndex, double bpm)
{
    const auto tenths = std::round (bpm * 10.0) / 10.0;
    // A whole tempo loses its decimals, another keeps one: 120.04 shows as 120, and 97.46 becomes
    // 97.5, written as 97.50 with the last digit dropped.
    const auto tempo =
        tenths == std::floor (tenths) ? juce::String ((int) tenths) : formatTwoDecimals (tenths).dropLastCharacters (1);
    return juce::String (noteValues[juce::jlimit (0, numNoteValues - 1, noteIndex)].name) +
           juce::String::fromUTF8 (" \xc2\xb7 ") + tempo;
}

void styleKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void setValueText (juce::Slider& knob, const ParameterDeclaration& declaration)
{
    const auto unitSuffix = juce::String (" ") + declaration.unit;
    // JUCE adds the suffix to what the function returns, so with one set the unit would show
    // twice.
    knob.setTextValueSuffix ({});
    knob.textFromValueFunction = [&declaration] (double value) { return valueText (declaration, value); };
    knob.valueFromTextFunction = [&knob, &declaration, unitSuffix] (const juce::String& text)
    {
        // Text no value can be keeps the value (parameters/NumberText.h).
        if (holdsOverlongExponent (text))
            return knob.getValue();
        if (declaration.kind == ParameterKind::cutoff && text.trim().equalsIgnoreCase ("off"))
            return (double) declaration.defaultValue;
        // With a unit of ms, 12.50 ms is cut at index 5 to leave 12.50. Text without the unit is
        // read whole, and text that does not begin with a number gives 0.
        const int suffixStart = text.lastIndexOf (unitSuffix);
        return (suffixStart >= 0 ? text.substring (0, suffixStart) : text).getDoubleValue();
    };
}

void setChoiceText (juce::Slider& knob, const juce::RangedAudioParameter& parameter)
{
    knob.setTextValueSuffix ({});
    // The parameter's text calls work on 0 to 1, so the slider's value is converted on the way in
    // and back.
    knob.textFromValueFunction = [&parameter] (double value)
    { return parameter.getText (parameter.convertTo0to1 ((float) value), 64); };
    knob.valueFromTextFunction = [&parameter] (const juce::String& text)
    { return (double) parameter.convertFrom0to1 (parameter.getValueForText (text)); };
}

void styleReadout (juce::Label& readout)
{
    using SkinColours::accent;
    const auto white = juce::Colour (0xFFFFFFFF);
    readout.setJustificationType (juce::Justification::centred);
    readout.setColour (juce::Label::textColourId, white);
    readout.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black.withAlpha (0.35f));
    readout.setColour (juce::Label::textWhenEditingColourId, white);
    readout.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // Handed on to the text field as it opens.
    readout.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    readout.setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.45f));
    readout.setColour (juce::TextEditor::highlightedTextColourId, white);
    readout.setColour (juce::CaretComponent::caretColourId, white);
    // Each edit opens a new text field, so it has to be centred every time.
    readout.onEditorShow = [&readout]
    {
        if (auto* field = readout.getCurrentTextEditor())
            field->setJustification (juce::Justification::centred);
    };
}

void linkReadoutToKnob (juce::Label& readout, juce::Slider& knob)
{
    // A click opens the field, and leaving it keeps what was typed.
    readout.setEditable (true, true, false);

    // Silent, because a notification would run onTextChange and set the knob from its rounded
    // text: 0.123 would become 0.12.
    const auto showValue = [&readout, &knob]
    { readout.setText (knob.textFromValueFunction (knob.getValue()), juce::dontSendNotification); };
    showValue();
    knob.onValueChange = showValue;

    // Text that leaves the value as it was shows the value again too.
    readout.onTextChange = [&readout, &knob, showValue]
    {
        knob.setValue (knob.valueFromTextFunction (readout.getText()), juce::sendNotificationSync);
        showValue();
    };
}
} // namespace quorl
