#pragma once

#include "lookandfeel/QuorlLookAndFeel.h"

// Where the keyboard is: a ring in the skin's accent round the control of the window that has the
// keyboard focus, in the control's own shape (see quorl::controlShapeOf), over everything else and at the
// window's scale. It follows the focus wherever it goes inside the window (Tab, a click, a card opening
// or closing), hides while the focus is elsewhere (a menu, another window), and takes no clicks. The
// window makes it its last child.
class FocusRing : public juce::Component, private juce::FocusChangeListener, private juce::ComponentListener
{
public:
    explicit FocusRing (juce::Component& windowToWatch);
    ~FocusRing() override;

    // Rings `control` while it is shown inside the window; hides for anything else. Every focus change
    // calls it with the control that has the focus.
    void follow (juce::Component* control);
    // Places the ring again after the window's layout changed.
    void update();

    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    void paint (juce::Graphics& g) override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override { update(); }
    void componentVisibilityChanged (juce::Component&) override { update(); }
    void componentBeingDeleted (juce::Component&) override { follow (nullptr); }

    juce::Component& window;
    SafePointer<juce::Component> target;
    quorl::ControlShape shape; // in this component's coordinates
    float scale = 1.0f;
};
