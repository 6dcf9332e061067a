/*
 * Turns pointer, keyboard and assistive input into changes of one parameter, and the parameter's
 * changes into a place on the axis. Input goes out through the attachment and is not stored here:
 * the new value comes back through followParameter(), the same way as a change made by the host,
 * and onMoved then lets the parent place the marker again. The parent has to call setAxis() before
 * positions mean anything, since getSeconds() and valueAt() convert between value and time with
 * what it gives.
 */
#include "editor/ResponseMarker.h"

#include "editor/KnobReadouts.h"
#include "lookandfeel/QuorlLookAndFeel.h"

namespace
{
constexpr float shortestShare = 0.1f; // "length" keeps a tenth of the room at least

class MarkerValue : public juce::AccessibilityValueInterface
{
public:
    explicit MarkerValue (ResponseMarker& markerToRead, const juce::NormalisableRange<float>& rangeToUse)
        : marker (markerToRead), range (rangeToUse)
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return marker.getValue(); }
    juce::String getCurrentValueAsString() const override { return marker.getValueText(); }
    void setValue (double newValue) override { marker.setValueAsGesture ((float) newValue); }
    // Reads the number the text starts with, so "45 %" gives 45.
    void setValueAsString (const juce::String& newValue) override { setValue (newValue.getDoubleValue()); }
    AccessibleValueRange getRange() const override
    {
        // The same hundredth of the range that an arrow key moves by.
        return { { range.start, range.end }, (range.end - range.start) / 100.0 };
    }

private:
    ResponseMarker& marker;
    juce::NormalisableRange<float> range;
};
} // namespace

ResponseMarker::ResponseMarker (juce::RangedAudioParameter& parameterToFollow,
                                const quorl::ParameterDeclaration& declarationToShow, Scale scaleToUse)
    : parameter (parameterToFollow), declaration (declarationToShow), scale (scaleToUse),
      value (parameterToFollow.convertFrom0to1 (parameterToFollow.getValue())),
      attachment (parameterToFollow, [this] (float newValue) { followParameter (newValue); })
{
    setTitle (declaration.title);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setRepaintsOnMouseActivity (true);
    // Runs followParameter() once with the current value; onMoved is still empty then, which is
    // why it is tested there.
    attachment.sendInitialUpdate();
}

void ResponseMarker::setAxis (float zeroX, float unitsPerSecond, double room)
{
    zero = zeroX;
    // Keeps the division in valueAt() away from zero when the axis has no width yet.
    perSecond = juce::jmax (1.0e-6f, unitsPerSecond);
    roomSeconds = room;
}

double ResponseMarker::getSeconds() const noexcept
{
    if (scale == Scale::milliseconds)
        return value / 1000.0;
    // In a room of 2 s, 50 % stands at 1 s, while 5 % is held at a tenth and stands at 0.2 s.
    return juce::jlimit (shortestShare, 1.0f, value / 100.0f) * roomSeconds;
}

juce::String ResponseMarker::getValueText() const
{
    return quorl::valueText (declaration, value);
}

float ResponseMarker::valueAt (float parentX) const
{
    // The way back from getSeconds(). With zero at 40 and 100 units a second, a pointer at 90 is
    // at 0.5 s: 500 ms, or 25 % of a room of 2 s. Left of zero counts as 0 s, and with no room
    // length a share reads as 100 %, before the range has its say.
    const auto seconds = juce::jmax (0.0, (double) (parentX - zero) / perSecond);
    const auto wanted =
        scale == Scale::milliseconds ? seconds * 1000.0 : (roomSeconds > 0.0 ? 100.0 * seconds / roomSeconds : 100.0);
    return parameter.getNormalisableRange().snapToLegalValue ((float) wanted);
}

void ResponseMarker::setValueAsGesture (float newValue)
{
    // Callers may pass a value beyond the range, as an arrow key does at either end; it is brought
    // back here.
    attachment.setValueAsCompleteGesture (parameter.getNormalisableRange().snapToLegalValue (newValue));
}

void ResponseMarker::followParameter (float newValue)
{
    value = newValue;
    if (onMoved != nullptr)
        onMoved();
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void ResponseMarker::paint (juce::Graphics& g)
{
    using namespace quorl::SkinColours;
    const bool lit = dragging || isMouseOverOrDragging();
    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getCentreX();
    g.setColour ((lit ? accent : paper).withAlpha (0.9f));
    // The line stops 6 above the foot and the handle is 7 tall, so they overlap by 1 and leave no
    // gap.
    g.fillRect (juce::Rectangle<float> (x - 0.75f, bounds.getY(), 1.5f, bounds.getHeight() - 6.0f));
    // A handle at the foot, pointing up along the line.
    juce::Path handle;
    handle.addTriangle (x - 5.0f, bounds.getBottom(), x + 5.0f, bounds.getBottom(), x, bounds.getBottom() - 7.0f);
    g.setColour (lit ? accent : paper);
    g.fillPath (handle);
}

void ResponseMarker::mouseDown (const juce::MouseEvent&)
{
    dragging = true;
    // Opens the gesture that mouseUp() ends, so that the host takes the whole drag as one change.
    // The press alone moves nothing.
    attachment.beginGesture();
    repaint();
}

void ResponseMarker::mouseDrag (const juce::MouseEvent& e)
{
    // Measured in the parent's coordinates, which setAxis() uses and which stay still; the
    // marker's own move with it during the drag.
    if (auto* parent = getParentComponent())
        attachment.setValueAsPartOfGesture (valueAt (e.getEventRelativeTo (parent).position.x));
}

void ResponseMarker::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    attachment.endGesture();
    repaint();
}

bool ResponseMarker::keyPressed (const juce::KeyPress& key)
{
    const auto& range = parameter.getNormalisableRange();
    // With a range of 0 to 500 a key press moves the value by 5.
    const auto step = (range.end - range.start) / 100.0f;
    if (key == juce::KeyPress::rightKey || key == juce::KeyPress::upKey)
        setValueAsGesture (value + step);
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::downKey)
        setValueAsGesture (value - step);
    else
        return false;
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ResponseMarker::createAccessibilityHandler()
{
    // The handler gets its own copy of the range but refers to this marker, whose value it reads
    // afresh at each query.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<MarkerValue> (*this, parameter.getNormalisableRange()) });
}
