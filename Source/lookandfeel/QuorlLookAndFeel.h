#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The large knobs: a black disc with a thin white rim and a white value dot. The value arcs are
// stroked in the slider's arc colours, which this look-and-feel makes fully transparent.
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeKnobLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The small knobs: a thin white circle and a rounded white pointer, with no body, so the skin shows
// through. The drawing ignores the slider's colours and enabled state.
class OutlineKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OutlineKnobLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The room selector's body: a white rounded box with a black chevron at its right end. The text
// and the drop-down list stay the base look-and-feel's.
class RoundedComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
};
