#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// A question asked inside the window, over the controls: a name to type, or a choice to confirm.
// Hosts embed the window and the plug-in runs no modal loops, so nothing opens a window of its own;
// the prompt covers the editor until answered, Return confirms and Escape cancels.
class PresetPrompt : public juce::Component
{
public:
    PresetPrompt();

    // Asks for a name, starting from `initialName`, with `hint` under the field; confirming hands over
    // the typed name, trimmed. The confirm button is off while the name is empty.
    void askForName (const juce::String& title, const juce::String& initialName, const juce::String& hint,
                     const juce::String& confirmText, std::function<void (const juce::String&)> onConfirm);
    // A choice to make beside the name, shown under it as a tick box ("Include your room (420 KB)").
    struct Choice
    {
        juce::String text;
        bool on = true;
    };
    // The same with the choice, whose state goes with the name.
    void askForName (const juce::String& title, const juce::String& initialName, const juce::String& hint,
                     const juce::String& confirmText, Choice choice,
                     std::function<void (const juce::String&, bool)> onConfirm);
    // Asks whether to go ahead.
    void confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                  std::function<void()> onConfirm);
    // Says what went wrong; one button closes it.
    void tell (const juce::String& title, const juce::String& message);

    bool isOpen() const noexcept { return isVisible(); }
    void dismiss();

    const juce::String& getTitleText() const noexcept { return titleText; }
    const juce::String& getMessage() const noexcept { return message; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    // Shown only while a question offers a choice.
    juce::ToggleButton& getChoiceButton() noexcept { return choiceButton; }
    juce::TextButton& getConfirmButton() noexcept { return confirmButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void close();
    void open (const juce::String& title, const juce::String& messageText, bool wantsName,
               const juce::String& confirmText, const juce::String& cancelText, bool offersChoice = false);
    void answer();
    juce::Rectangle<int> cardBounds() const;

    juce::String titleText, message;
    juce::TextEditor nameField;
    juce::ToggleButton choiceButton;
    juce::TextButton confirmButton, cancelButton;
    std::function<void()> onAnswer;
    bool asksForName = false;
    // Where the keyboard was before the prompt opened, and goes back to afterwards.
    SafePointer<juce::Component> focusBefore;
};
