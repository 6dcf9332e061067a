#include "lookandfeel/QuorlLookAndFeel.h"

namespace
{
float angleAt (float sliderPos, float rotaryStartAngle, float rotaryEndAngle) noexcept
{
    return rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
}

// Where the small knob's circle sits in its area: centred, one unit low.
juce::Rectangle<float> outlineKnobCircle (juce::Rectangle<float> area)
{
    const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f * 0.85f;
    return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (area.getCentre().translated (0.0f, 1.0f));
}

// The focus ring: the accent, as wide as the layout's heavier strokes. Its gaps keep it clear of the
// next control in the tightest places (the preset bar's and the room row's buttons stand 4 units apart,
// a small knob's read-out sits on its knob).
constexpr float focusRingWidth = 2.0f;
constexpr float knobRingGap = 2.5f, boxRingGap = 3.0f, pillRingGap = 1.5f, boundsRingGap = 1.0f;

juce::Path focusRingPath (const quorl::ControlShape& shape, float scale)
{
    const float offset = (shape.gap + focusRingWidth * 0.5f) * scale;
    const auto area = shape.area.expanded (offset);
    const float radius =
        juce::jmin (shape.cornerRadius * scale + offset, area.getWidth() * 0.5f, area.getHeight() * 0.5f);
    juce::Path ring;
    ring.addRoundedRectangle (area, radius);
    return ring;
}
} // namespace

namespace quorl
{
ControlShape controlShapeOf (juce::Component& control)
{
    if (auto* drawing = dynamic_cast<DrawsControlShapes*> (&control.getLookAndFeel()))
        return drawing->getControlShape (control);
    return { control.getLocalBounds().toFloat(), 3.0f, boundsRingGap };
}

void drawFocusRing (juce::Graphics& g, const ControlShape& shape, float scale)
{
    g.setColour (SkinColours::accent);
    g.strokePath (focusRingPath (shape, scale), juce::PathStrokeType (focusRingWidth * scale));
}

juce::Rectangle<float> focusRingArea (const ControlShape& shape, float scale)
{
    return focusRingPath (shape, scale).getBounds().expanded (focusRingWidth * scale * 0.5f);
}
} // namespace quorl

//==============================================================================
LargeKnobLookAndFeel::LargeKnobLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00FFFFFF));
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x00FFFFFF));
}

quorl::ControlShape LargeKnobLookAndFeel::getControlShape (juce::Component& knob)
{
    const auto disc = knob.getLocalBounds().toFloat().reduced (1.0f);
    return { disc, disc.getWidth() * 0.5f, knobRingGap };
}

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The disc and the rim fill the component's own area, whatever x and y say.
    const juce::Rectangle<float> discArea (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);

    g.setColour (juce::Colour::fromString ("FF000000"));
    g.fillEllipse (discArea);

    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
    const float cx = bounds.getCentreX();
    const float cy = bounds.getCentreY();
    // Below the base class's radius, so the dot stays clear of the rim.
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.2f;
    const float toAngle = angleAt (sliderPos, rotaryStartAngle, rotaryEndAngle);
    const float lineW = juce::jmin (8.0f, radius * 0.5f);
    const float arcRadius = radius - lineW * 0.5f;
    const juce::PathStrokeType arcStroke (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (outline);
    g.strokePath (backgroundArc, arcStroke);

    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
        g.setColour (fill);
        g.strokePath (valueArc, arcStroke);
    }

    const float thumbW = lineW * 2.8f;
    const float a = toAngle - juce::MathConstants<float>::halfPi;
    const juce::Point<float> thumbCentre (cx + arcRadius * std::cos (a), cy + arcRadius * std::sin (a));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbW, thumbW).withCentre (thumbCentre));

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.drawEllipse (discArea, 2.0f);
}

//==============================================================================
OutlineKnobLookAndFeel::OutlineKnobLookAndFeel()
{
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x00FFFFFF));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00FFFFFF));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
}

quorl::ControlShape OutlineKnobLookAndFeel::getControlShape (juce::Component& knob)
{
    const auto circle = outlineKnobCircle (knob.getLocalBounds().toFloat());
    return { circle, circle.getWidth() * 0.5f, knobRingGap };
}

void OutlineKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto circle = outlineKnobCircle (juce::Rectangle<int> (x, y, width, height).toFloat());
    const float r = circle.getWidth() * 0.5f;
    const float cx = circle.getCentreX();
    const float cy = circle.getCentreY();
    const float toAngle = angleAt (sliderPos, rotaryStartAngle, rotaryEndAngle);

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.drawEllipse (circle, 1.0f);

    const float t = r * 0.1f;
    juce::Path pointer;
    pointer.addRoundedRectangle (-t * 0.5f, -r, t, r, t * 0.5f, t * 0.5f, true, true, true, true);
    pointer.applyTransform (juce::AffineTransform::rotation (toAngle).translated (cx, cy));

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillPath (pointer);
}

//==============================================================================
quorl::ControlShape RoundedComboBoxLAF::getControlShape (juce::Component& box)
{
    return { box.getLocalBounds().toFloat(), 10.0f, boxRingGap };
}

void RoundedComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox&)
{
    const float w = (float) width;
    const float h = (float) height;

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

    // Sized by the height alone, so a wider box keeps the same chevron at its right end.
    juce::Path chevron;
    chevron.startNewSubPath (w - 0.5f * h - 0.2f * h, 0.5f * h - 0.1f * h);
    chevron.lineTo (w - 0.5f * h, 0.6f * h);
    chevron.lineTo (w - 0.3f * h, 0.4f * h);

    g.setColour (juce::Colour (0xFF000000));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
namespace quorl
{
juce::Font skinFont (float height, bool bold)
{
    const int style = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}

void paintAskingCard (juce::Graphics& g, juce::Rectangle<float> window, juce::Rectangle<float> card)
{
    // Clicks on the dimmed window go nowhere until the card is answered.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (window);
    g.setColour (SkinColours::panel);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (SkinColours::dimPaper.withAlpha (0.35f));
    g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.0f);
    g.setColour (SkinColours::paper);
    g.setFont (skinFont (17.0f, true));
}
} // namespace quorl

namespace
{
using quorl::SkinColours::accent;
using quorl::SkinColours::dimPaper;
using quorl::SkinColours::ink;
using quorl::SkinColours::panel;
using quorl::SkinColours::paper;

constexpr float pillRadius = 8.0f;

void drawPill (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted)
{
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (area, pillRadius);
    g.setColour (highlighted ? accent.withAlpha (0.8f) : dimPaper.withAlpha (0.3f));
    g.drawRoundedRectangle (area.reduced (0.5f), pillRadius, 1.0f);
}

void strokeChevron (juce::Graphics& g, juce::Point<float> tip, float size, float angle)
{
    juce::Path chevron;
    chevron.startNewSubPath (-size, -size * 0.5f);
    chevron.lineTo (0.0f, size * 0.5f);
    chevron.lineTo (size, -size * 0.5f);
    chevron.applyTransform (juce::AffineTransform::rotation (angle).translated (tip));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

PresetBarLookAndFeel::PresetBarLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, paper);
    setColour (juce::PopupMenu::headerTextColourId, dimPaper);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, ink);

    setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha (0.3f));
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOffId, paper);
    setColour (juce::TextButton::textColourOnId, ink);

    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black.withAlpha (0.35f));
    setColour (juce::TextEditor::textColourId, paper);
    setColour (juce::TextEditor::outlineColourId, dimPaper.withAlpha (0.35f));
    // The focus ring marks the field that has the keyboard.
    setColour (juce::TextEditor::focusedOutlineColourId, dimPaper.withAlpha (0.35f));
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.4f));
    setColour (juce::TextEditor::highlightedTextColourId, paper);
    setColour (juce::CaretComponent::caretColourId, paper);
}

quorl::ControlShape PresetBarLookAndFeel::getControlShape (juce::Component& control)
{
    if (dynamic_cast<juce::Button*> (&control) != nullptr)
        return { control.getLocalBounds().toFloat().reduced (0.5f), pillRadius, pillRingGap };
    return { control.getLocalBounds().toFloat(), 3.0f, boundsRingGap };
}

void PresetBarLookAndFeel::drawPresetName (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name,
                                           bool changed, bool highlighted)
{
    drawPill (g, area, highlighted);

    const float chevronSpace = area.getHeight();
    g.setColour (paper);
    g.setFont (quorl::skinFont (14.0f, false));
    g.drawFittedText (changed ? name + " *" : name,
                      area.withTrimmedLeft (chevronSpace * 0.5f).withTrimmedRight (chevronSpace).toNearestInt(),
                      juce::Justification::centred, 1, 0.8f);

    g.setColour (highlighted ? accent : dimPaper);
    strokeChevron (g, { area.getRight() - chevronSpace * 0.5f, area.getCentreY() }, 4.0f, 0.0f);
}

void PresetBarLookAndFeel::drawStepButton (juce::Graphics& g, juce::Rectangle<float> area, bool pointsLeft,
                                           bool highlighted)
{
    drawPill (g, area, highlighted);
    g.setColour (highlighted ? accent : paper);
    strokeChevron (g, area.getCentre(), 4.0f, (pointsLeft ? 0.5f : -0.5f) * juce::MathConstants<float>::pi);
}

void PresetBarLookAndFeel::drawOpenButton (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted)
{
    drawPill (g, area, highlighted);
    const auto folder = area.withSizeKeepingCentre (area.getWidth() * 0.48f, area.getHeight() * 0.36f);
    const float tabWidth = folder.getWidth() * 0.4f;
    const float tabHeight = folder.getHeight() * 0.22f;
    juce::Path outline;
    outline.startNewSubPath (folder.getBottomLeft());
    outline.lineTo (folder.getX(), folder.getY() - tabHeight);
    outline.lineTo (folder.getX() + tabWidth, folder.getY() - tabHeight);
    outline.lineTo (folder.getX() + tabWidth + tabHeight, folder.getY());
    outline.lineTo (folder.getTopRight());
    outline.lineTo (folder.getBottomRight());
    outline.closeSubPath();
    g.setColour (highlighted ? accent : paper);
    g.strokePath (outline, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PresetBarLookAndFeel::drawTurnOverButton (juce::Graphics& g, juce::Rectangle<float> area, bool showsResponse,
                                               bool highlighted)
{
    drawPill (g, area, highlighted);
    const auto glyph = area.withSizeKeepingCentre (area.getWidth() * 0.56f, area.getHeight() * 0.44f);
    juce::Path outline;
    if (showsResponse)
    {
        // A framed picture with a hill in it.
        outline.addRectangle (glyph);
        outline.startNewSubPath (glyph.getX(), glyph.getBottom() - glyph.getHeight() * 0.25f);
        outline.lineTo (glyph.getX() + glyph.getWidth() * 0.4f, glyph.getY() + glyph.getHeight() * 0.4f);
        outline.lineTo (glyph.getRight(), glyph.getBottom() - glyph.getHeight() * 0.1f);
    }
    else
    {
        // A wave dying away.
        constexpr int points = 24;
        for (int i = 0; i <= points; ++i)
        {
            const auto t = (float) i / (float) points;
            const auto swing = std::exp (-3.0f * t) * std::sin (t * 5.0f * juce::MathConstants<float>::twoPi);
            const juce::Point<float> p (glyph.getX() + t * glyph.getWidth(),
                                        glyph.getCentreY() - 0.5f * glyph.getHeight() * swing);
            if (i == 0)
                outline.startNewSubPath (p);
            else
                outline.lineTo (p);
        }
    }
    g.setColour (highlighted ? accent : paper);
    g.strokePath (outline, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PresetBarLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                 const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // An opaque button colour marks the button that goes ahead; the others are pills like the bar's.
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    if (backgroundColour.isOpaque() && button.isEnabled())
    {
        g.setColour (down          ? backgroundColour.darker (0.2f)
                     : highlighted ? backgroundColour.brighter (0.1f)
                                   : backgroundColour);
        g.fillRoundedRectangle (area, pillRadius);
        return;
    }
    drawPill (g, area, highlighted && button.isEnabled());
}

void PresetBarLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool filled = button.findColour (juce::TextButton::buttonColourId).isOpaque() && button.isEnabled();
    g.setColour (filled ? ink : paper.withAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (6, 2), juce::Justification::centred, 1);
}

juce::Font PresetBarLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return quorl::skinFont (14.0f, false);
}

juce::Font PresetBarLookAndFeel::getPopupMenuFont()
{
    return quorl::skinFont (15.0f, false);
}

void PresetBarLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (panel);
    g.setColour (dimPaper.withAlpha (0.35f));
    g.drawRect (0, 0, width, height, 1);
}
