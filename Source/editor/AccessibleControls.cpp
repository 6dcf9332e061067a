#include "editor/AccessibleControls.h"

#include "lookandfeel/QuorlLookAndFeel.h"
#include "rooms/RoomTable.h"

namespace
{
// The room list's rows, in the 800 x 600 layout: the menu grows with the window.
constexpr int roomRowHeight = 26;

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
    const auto roomItem = [this, shownId] (int id)
    {
        juce::PopupMenu::Item item (getItemText (indexOfItemId (id)));
        item.itemID = id;
        item.isTicked = id == shownId;
        item.action = [this, id]
        {
            setSelectedId (id);
            if (onRoomChosen != nullptr)
                onRoomChosen();
        };
        return item;
    };
    // A column for each size; what follows the rooms goes under the last, so the list is never wider
    // or taller than the window it opens from.
    for (const auto& group : quorl::roomGroups)
    {
        if (&group != std::begin (quorl::roomGroups))
            menu.addColumnBreak();
        menu.addSectionHeader (group.title);
        for (int room = group.firstRoom; room < group.firstRoom + group.numRooms; ++room)
            menu.addItem (roomItem (room + 1));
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
    // Rows of the list's own height, not the box's: the columns then fit on the screen.
    options = options.withStandardItemHeight (roomRowHeight);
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

//==============================================================================
TurnOverButton::TurnOverButton() : juce::Button ("Room response")
{
    setTitle (getName());
    setClickingTogglesState (true);
    show (false);
}

void TurnOverButton::show (bool showsResponse)
{
    setToggleState (showsResponse, juce::dontSendNotification);
    setTooltip (showsResponse ? "Turn back to the room's picture"
                              : "Turn the picture over: the room's response and its controls");
}

void TurnOverButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (auto* style = presetBarLookAndFeel (*this))
        style->drawTurnOverButton (g, getLocalBounds().toFloat().reduced (0.5f), getToggleState(), highlighted || down);
}
