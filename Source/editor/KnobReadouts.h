#pragma once

#include "parameters/Parameters.h"
#include <juce_gui_basics/juce_gui_basics.h>

// How every knob of the window shows its value: rotary without a text box of its own, and an editable
// read-out beside it with the value to two decimals and the parameter's unit ("50.00 %"), whatever the
// host's locale. Typing into the read-out sets the knob, with or without the unit.
namespace quorl
{
// "50.00 %": a value as the window shows it, to two decimals and the declaration's unit; a cutoff in
// whole hertz ("120 Hz"), "Off" at its default (and "off" typed sets it there).
juce::String valueText (const ParameterDeclaration& declaration, double value);

// "1/16 · 120": the pre-delay in time with the song, a note value at a tempo in beats a minute (to a tenth),
// as short as a read-out's "100.00 %".
juce::String syncedPreDelayText (int noteIndex, double bpm);

// Rotary, dragged either way, no text box.
void styleKnob (juce::Slider& knob);

// Replaces the text functions a slider attachment installed with the declaration's: valueText, and typed
// text read back with or without the unit.
void setValueText (juce::Slider& knob, const ParameterDeclaration& declaration);

// The same for a choice's knob: the name of the choice it stands at, and a name typed read back as the
// parameter reads it.
void setChoiceText (juce::Slider& knob, const juce::RangedAudioParameter& parameter);

// White text centred in the read-out; while typing, white in a recess of the skin, the selection in the
// accent, no outline (the focus ring marks it).
void styleReadout (juce::Label& readout);

// The read-out shows every value change of its knob, whatever its source, and typing into it sets the
// knob, which passes the value on to the parameter.
void linkReadoutToKnob (juce::Label& readout, juce::Slider& knob);
} // namespace quorl
