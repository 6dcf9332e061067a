#include "editor/AccessibleControls.h"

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
        return selector.isPopupActive() ? state.withExpanded() : state.withCollapsed();
    }

private:
    RoomSelector& selector;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> ValueReadout::createAccessibilityHandler()
{
    return std::make_unique<ReadoutHandler> (*this);
}

std::unique_ptr<juce::AccessibilityHandler> RoomSelector::createAccessibilityHandler()
{
    return std::make_unique<RoomSelectorHandler> (*this);
}
