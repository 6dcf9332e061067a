#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorl
{
// The outline a control shows, in its own coordinates: a rounded rectangle, a circle when the corner
// radius is half its size. The focus ring goes round it, `gap` away.
struct ControlShape
{
    juce::Rectangle<float> area;
    float cornerRadius = 0.0f;
    float gap = 0.0f;
};

// A look-and-feel whose drawing gives the controls it draws shapes of their own.
class DrawsControlShapes
{
public:
    virtual ~DrawsControlShapes() = default;
    virtual ControlShape getControlShape (juce::Component& control) = 0;
};

// The control's shape as its look-and-feel draws it; a control drawn by another look-and-feel (a read-out,
// a text field, a list) is its bounds, the ring hugging them.
ControlShape controlShapeOf (juce::Component& control);

// The focus ring round `shape` (in the graphics context's coordinates, at `scale` of the 800 x 600
// layout): a line of the skin's accent, as wide at every size as the layout's strokes.
void drawFocusRing (juce::Graphics& g, const ControlShape& shape, float scale);
// The area the focus ring round `shape` covers.
juce::Rectangle<float> focusRingArea (const ControlShape& shape, float scale);
} // namespace quorl

// The large knobs: a black disc with a thin white rim and a white value dot. The value arcs are
// stroked in the slider's arc colours, which this look-and-feel makes fully transparent.
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4, public quorl::DrawsControlShapes
{
public:
    LargeKnobLookAndFeel();

    // The disc.
    quorl::ControlShape getControlShape (juce::Component& knob) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The small knobs: a thin white circle and a rounded white pointer, with no body, so the skin shows
// through. The drawing ignores the slider's colours and enabled state.
class OutlineKnobLookAndFeel : public juce::LookAndFeel_V4, public quorl::DrawsControlShapes
{
public:
    OutlineKnobLookAndFeel();

    // The circle.
    quorl::ControlShape getControlShape (juce::Component& knob) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The room selector's body: a white rounded box with a black chevron at its right end. The text
// and the drop-down list stay the base look-and-feel's.
class RoundedComboBoxLAF : public juce::LookAndFeel_V4, public quorl::DrawsControlShapes
{
public:
    // The white box.
    quorl::ControlShape getControlShape (juce::Component& box) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
};

namespace quorl
{
// The skin's own colours, for controls drawn over it.
namespace SkinColours
{
inline const juce::Colour ink{ 0xff15171c }, panel{ 0xff23262e }, paper{ 0xfff1e6cf }, dimPaper{ 0xffa99f8c },
    accent{ 0xffe8733a };
}

// JUCE's sans-serif at `height`, on JUCE 7 and 8 alike.
juce::Font skinFont (float height, bool bold);

// A card that asks something inside the window (the preset prompt, the room browser): the window dims
// behind it, and its title is set in the card's first line. Leaves the title's font and colour set.
void paintAskingCard (juce::Graphics& g, juce::Rectangle<float> window, juce::Rectangle<float> card);
} // namespace quorl

// The preset bar and its prompt, the room row's buttons and the room browser: recessed dark pills with
// paper-coloured text, as the console strip under the small knobs; menus, buttons and text fields in the
// skin's colours, the accent marking what is highlighted.
class PresetBarLookAndFeel : public juce::LookAndFeel_V4, public quorl::DrawsControlShapes
{
public:
    PresetBarLookAndFeel();

    // A button's pill; other controls (the browser's list and fields) by their bounds.
    quorl::ControlShape getControlShape (juce::Component& control) override;

    // The preset's name (and " *" after it when the values changed since it was loaded), centred,
    // with a chevron at the right end that says a menu opens.
    void drawPresetName (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name, bool changed,
                         bool highlighted);
    // A step button: a chevron pointing left or right.
    void drawStepButton (juce::Graphics& g, juce::Rectangle<float> area, bool pointsLeft, bool highlighted);
    // The button that opens the room browser: a folder outline.
    void drawOpenButton (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted);
    // The button that turns the picture frame over: a decaying wave while the picture shows, a small
    // picture while the response does.
    void drawTurnOverButton (juce::Graphics& g, juce::Rectangle<float> area, bool showsResponse, bool highlighted);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    // Ink on a filled button, paper on a pill, faded while the button is off.
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
};
