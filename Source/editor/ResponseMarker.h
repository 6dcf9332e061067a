#pragma once

#include "parameters/Parameters.h"
#include <juce_audio_processors/juce_audio_processors.h>

// A mark on the response view's time axis bound to a parameter, as an attachment binds a knob: dragged
// along the axis, or moved with the arrow keys (by a hundredth of the range, as a knob), it sets the
// parameter, and it follows every change of it. Assistive technology reads it as a slider with the
// parameter's title and value text. Its parent places it where getSeconds() falls on the axis.
class ResponseMarker : public juce::Component
{
public:
    // How a value stands on the axis: a share of the room's length ("length", which keeps 10 % at least),
    // or a time from the response's start.
    enum class Scale
    {
        shareOfRoom,
        milliseconds
    };

    ResponseMarker (juce::RangedAudioParameter& parameterToFollow, const quorl::ParameterDeclaration& declaration,
                    Scale scale);

    // The axis in the parent's coordinates: where 0 s stands and how wide a second is; and the room's
    // length as it plays (scaled by "size"), which a share is of.
    void setAxis (float zeroX, float unitsPerSecond, double roomSeconds);
    double getSeconds() const noexcept;
    float getValue() const noexcept { return value; }
    juce::String getValueText() const;
    const char* getParameterID() const noexcept { return declaration.id; }
    // The parent places it again.
    std::function<void()> onMoved;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Sets the parameter as one gesture, within its range.
    void setValueAsGesture (float newValue);

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    float valueAt (float parentX) const;
    void followParameter (float newValue);

    juce::RangedAudioParameter& parameter;
    const quorl::ParameterDeclaration& declaration;
    const Scale scale;
    float value;
    float zero = 0.0f, perSecond = 1.0f;
    double roomSeconds = 0.0;
    bool dragging = false;
    juce::ParameterAttachment attachment;
};
