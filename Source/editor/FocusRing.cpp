#include "editor/FocusRing.h"

FocusRing::FocusRing (juce::Component& windowToWatch) : window (windowToWatch)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    // Over the cards too, which come to the front when they open.
    setAlwaysOnTop (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (target != nullptr)
        target->removeComponentListener (this);
}

void FocusRing::globalFocusChanged (juce::Component* focused)
{
    follow (focused);
}

void FocusRing::follow (juce::Component* control)
{
    if (control != nullptr && (control == this || ! window.isParentOf (control)))
        control = nullptr;
    if (control != target.getComponent())
    {
        if (target != nullptr)
            target->removeComponentListener (this);
        target = control;
        if (target != nullptr)
            target->addComponentListener (this);
    }
    update();
}

namespace
{
// Visible with every parent up to the window: drawn when the window is.
bool visibleIn (const juce::Component& window, const juce::Component& control)
{
    for (auto* c = &control; c != &window; c = c->getParentComponent())
        if (c == nullptr || ! c->isVisible())
            return false;
    return true;
}
} // namespace

void FocusRing::update()
{
    if (target == nullptr || ! visibleIn (window, *target) || target->getWidth() <= 0 || target->getHeight() <= 0)
    {
        setVisible (false);
        return;
    }

    // The control's shape as the window shows it, through the scale its parents draw it at.
    const auto own = quorl::controlShapeOf (*target);
    const auto inWindow = window.getLocalArea (target, own.area);
    scale = own.area.getWidth() > 0.0f ? inWindow.getWidth() / own.area.getWidth() : 1.0f;
    const auto bounds =
        quorl::focusRingArea ({ inWindow, own.cornerRadius, own.gap }, scale).getSmallestIntegerContainer();
    shape = { inWindow - bounds.getPosition().toFloat(), own.cornerRadius, own.gap };

    setBounds (bounds);
    setVisible (true);
    toFront (false);
    repaint();
}

void FocusRing::paint (juce::Graphics& g)
{
    quorl::drawFocusRing (g, shape, scale);
}
