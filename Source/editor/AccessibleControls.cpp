#include "editor/AccessibleControls.h"

#include "lookandfeel/QuorlLookAndFeel.h"

namespace
{
class TextValue : public juce::AccessibilityTextValueInterface
{
public:
    TextValue (std::function<juce::String()> readText, std::function<void (const juce::String&)> writeText)
        : read (std::move (readText)), write (std::move (writeText))
    {
    }

    bool isReadOnly() const override { return write == nullptr; }
    juce::String getCurrentValueAsString() const override { return read(); }
    void setValueAsString (const juce::String& newValue) override
    {
        if (write != nullptr)
            write (newValue);
    }

private:
    std::function<juce::String()> read;
    std::function<void (const juce::String&)> write;
};

class ReadoutHandler : public juce::AccessibilityHandler
{
public:
    explicit ReadoutHandler (ValueReadout& readoutToWrap)
        : juce::AccessibilityHandler (
              readoutToWrap, juce::AccessibilityRole::editableText,
              juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                      [&readoutToWrap] { readoutToWrap.showEditor(); }),
              { std::make_unique<TextValue> ([&readoutToWrap] { return readoutToWrap.getText(); },
                                             // Committed as typing and Return would commit it.
                                             [&readoutToWrap] (const juce::String& text)
                                             { readoutToWrap.setText (text, juce::sendNotificationSync); }) }),
          readout (readoutToWrap)
    {
    }

    // While the text editor is open, focus belongs to it.
    juce::AccessibleState getCurrentState() const override
    {
        return readout.isBeingEdited() ? juce::AccessibleState() : juce::AccessibilityHandler::getCurrentState();
    }

private:
    ValueReadout& readout;
};

class RoomSelectorHandler : public juce::AccessibilityHandler
{
public:
    explicit RoomSelectorHandler (RoomSelector& selectorToWrap)
        : juce::AccessibilityHandler (
              selectorToWrap, juce::AccessibilityRole::comboBox,
              juce::AccessibilityActions()
                  .addAction (juce::AccessibilityActionType::press, [&selectorToWrap] { selectorToWrap.showPopup(); })
                  .addAction (juce::AccessibilityActionType::showMenu,
                              [&selectorToWrap] { selectorToWrap.showPopup(); }),
              { std::make_unique<TextValue> ([&selectorToWrap] { return selectorToWrap.getText(); }, nullptr) }),
          selector (selectorToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
        return selector.isMenuShowing() ? state.withExpanded() : state.withCollapsed();
    }

private:
    RoomSelector& selector;
};

class PresetMenuButtonHandler : public juce::AccessibilityHandler
{
public:
    explicit PresetMenuButtonHandler (PresetMenuButton& buttonToWrap)
        : juce::AccessibilityHandler (
              buttonToWrap, juce::AccessibilityRole::comboBox,
              juce::AccessibilityActions()
                  .addAction (juce::AccessibilityActionType::press, [&buttonToWrap] { openMenu (buttonToWrap); })
                  .addAction (juce::AccessibilityActionType::showMenu, [&buttonToWrap] { openMenu (buttonToWrap); }),
              { std::make_unique<TextValue> ([&buttonToWrap] { return buttonToWrap.getValueText(); }, nullptr) }),
          button (buttonToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
        return button.isMenuShowing() ? state.withExpanded() : state.withCollapsed();
    }

private:
    PresetMenuButton& button;

    // At once, as a click does, rather than through the button's posted click.
    static void openMenu (PresetMenuButton& button)
    {
        if (button.onClick != nullptr)
            button.onClick();
    }
};

// Both buttons draw with the bar's look-and-feel, which the bar sets on itself.
PresetBarLookAndFeel* presetBarLookAndFeel (juce::Component& control)
{
    auto* lookAndFeel = dynamic_cast<PresetBarLookAndFeel*> (&control.getLookAndFeel());
    jassert (lookAndFeel != nullptr);
    return lookAndFeel;
}
} // namespace

std::unique_ptr<juce::AccessibilityHandler> ValueReadout::createAccessibilityHandler()
{
    return std::make_unique<ReadoutHandler> (*this);
}

std::unique_ptr<juce::AccessibilityHandler> RoomSelector::createAccessibilityHandler()
{
    return std::make_unique<RoomSelectorHandler> (*this);
}

juce::PopupMenu RoomSelector::createMenu()
{
    juce::PopupMenu menu;
    const auto shownId = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator items (*getRootMenu()); items.next();)
    {
        auto item = items.getItem();
        if (item.itemID != 0)
        {
            item.isTicked = item.itemID == shownId;
            item.action = [this, id = item.itemID]
            {
                setSelectedId (id);
                if (onRoomChosen != nullptr)
                    onRoomChosen();
            };
        }
        menu.addItem (item);
    }
    if (addItemsAfterRooms != nullptr)
        addItemsAfterRooms (menu);
    return menu;
}

void RoomSelector::showPopup()
{
    // Every item carries its action, so the menu's result only closes it.
    auto menu = createMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    auto options = juce::PopupMenu::Options().withTargetComponent (this);
    if (auto* textLabel = dynamic_cast<juce::Label*> (getChildComponent (0)))
        options = getLookAndFeel().getOptionsForComboBoxPopupMenu (*this, *textLabel);
    menuShowing = true;
    menu.showMenuAsync (options,
                        [selector = SafePointer<RoomSelector> (this)] (int)
                        {
                            if (selector == nullptr)
                                return;
                            selector->menuShowing = false;
                            selector->hidePopup();
                        });
}

bool RoomSelector::keyPressed (const juce::KeyPress& key)
{
    const auto previous = getSelectedId();
    const bool used = juce::ComboBox::keyPressed (key);
    const bool stepped = key == juce::KeyPress::upKey || key == juce::KeyPress::downKey ||
                         key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey;
    if (stepped && getSelectedId() != previous && onRoomChosen != nullptr)
        onRoomChosen();
    return used;
}

//==============================================================================
PresetMenuButton::PresetMenuButton() : juce::Button ("Preset")
{
    setTitle ("Preset");
}

void PresetMenuButton::show (const juce::String& presetName, bool changed)
{
    if (presetName == shownName && changed == shownChanged)
        return;
    shownName = presetName;
    shownChanged = changed;
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

juce::String PresetMenuButton::getValueText() const
{
    return shownChanged ? shownName + ", changed" : shownName;
}

void PresetMenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (auto* style = presetBarLookAndFeel (*this))
        style->drawPresetName (g, getLocalBounds().toFloat().reduced (0.5f), shownName, shownChanged,
                               highlighted || down);
}

std::unique_ptr<juce::AccessibilityHandler> PresetMenuButton::createAccessibilityHandler()
{
    return std::make_unique<PresetMenuButtonHandler> (*this);
}

//==============================================================================
StepButton::StepButton (bool stepsBack, const juce::String& title) : juce::Button (title), pointsLeft (stepsBack)
{
    setTitle (title);
}

void StepButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! isEnabled())
        g.beginTransparencyLayer (0.35f);
    if (auto* style = presetBarLookAndFeel (*this))
        style->drawStepButton (g, getLocalBounds().toFloat().reduced (0.5f), pointsLeft,
                               isEnabled() && (highlighted || down));
    if (! isEnabled())
        g.endTransparencyLayer();
}

//==============================================================================
LoadRoomButton::LoadRoomButton() : juce::Button ("Load your own room")
{
    setTitle (getName());
    setTooltip ("Load your own room (an impulse response file)");
}

void LoadRoomButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (auto* style = presetBarLookAndFeel (*this))
        style->drawOpenButton (g, getLocalBounds().toFloat().reduced (0.5f), highlighted || down);
}
