/*
 * Puts one question at a time on a card over the editor and hands the answer to a stored callback.
 * The public asking methods prepare the field, the buttons and onAnswer, then pass the wording to
 * open(), which decides what is visible, lays the card out and moves the keyboard focus. The
 * confirm button and Return lead to answer(), which closes the prompt and then runs the callback;
 * Cancel and Escape lead to dismiss(), which closes it and drops the callback. Visibility is the
 * state the rest relies on: it tells whether a question is open and how tall the card is.
 */
#include "editor/PresetPrompt.h"

#include "lookandfeel/QuorlLookAndFeel.h"

namespace
{
constexpr int cardWidth = 380;
constexpr int cardHeight = 168;
// A choice under the name takes a row of its own.
constexpr int choiceHeight = 28;
constexpr int maximumNameLength = 64;
} // namespace

PresetPrompt::PresetPrompt()
{
    setVisible (false);
    // Tab moves among the prompt's own controls, in the explicit order set below, and does not
    // wander into the editor behind it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);

    nameField.setTitle ("Preset name");
    nameField.setInputRestrictions (maximumNameLength, {});
    nameField.setSelectAllWhenFocused (true);
    nameField.setFont (quorl::skinFont (15.0f, false));
    nameField.setJustification (juce::Justification::centredLeft);
    nameField.setIndents (8, 0);
    nameField.onReturnKey = [this] { answer(); };
    nameField.onEscapeKey = [this] { dismiss(); };
    // A name of spaces alone counts as empty, the same test answer() makes.
    nameField.onTextChange = [this] { confirmButton.setEnabled (nameField.getText().trim().isNotEmpty()); };
    nameField.setExplicitFocusOrder (1);
    addChildComponent (nameField);

    choiceButton.setExplicitFocusOrder (2);
    choiceButton.setColour (juce::ToggleButton::textColourId, quorl::SkinColours::paper);
    choiceButton.setColour (juce::ToggleButton::tickColourId, quorl::SkinColours::accent);
    choiceButton.setColour (juce::ToggleButton::tickDisabledColourId, quorl::SkinColours::dimPaper);
    addChildComponent (choiceButton);

    confirmButton.setExplicitFocusOrder (3);
    confirmButton.setColour (juce::TextButton::buttonColourId, quorl::SkinColours::accent);
    confirmButton.onClick = [this] { answer(); };
    addAndMakeVisible (confirmButton);
    cancelButton.setExplicitFocusOrder (4);
    cancelButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (cancelButton);
}

void PresetPrompt::askForName (const juce::String& title, const juce::String& initialName, const juce::String& hint,
                               const juce::String& confirmText, std::function<void (const juce::String&)> onConfirm)
{
    // The false keeps the field from announcing the change, so onTextChange does not run and the
    // button's state is set by hand on the next line.
    nameField.setText (initialName, false);
    confirmButton.setEnabled (initialName.trim().isNotEmpty());
    // The field is read when the question is answered, not now. The name goes over as a string of
    // its own, so a callback that asks again and refills the field does not change it.
    onAnswer = [this, onConfirm = std::move (onConfirm)] { onConfirm (nameField.getText().trim()); };
    open (title, hint, true, confirmText, "Cancel");
}

void PresetPrompt::askForName (const juce::String& title, const juce::String& initialName, const juce::String& hint,
                               const juce::String& confirmText, Choice choice,
                               std::function<void (const juce::String&, bool)> onConfirm)
{
    nameField.setText (initialName, false);
    confirmButton.setEnabled (initialName.trim().isNotEmpty());
    choiceButton.setButtonText (choice.text);
    choiceButton.setTitle (choice.text);
    // The tick is set for each question, so one left by an earlier question does not carry over.
    choiceButton.setToggleState (choice.on, juce::dontSendNotification);
    onAnswer = [this, onConfirm = std::move (onConfirm)]
    { onConfirm (nameField.getText().trim(), choiceButton.getToggleState()); };
    open (title, hint, true, confirmText, "Cancel", true);
}

void PresetPrompt::confirm (const juce::String& title, const juce::String& messageText, const juce::String& confirmText,
                            std::function<void()> onConfirm)
{
    // An earlier name question may have left the button off with its field empty.
    confirmButton.setEnabled (true);
    onAnswer = std::move (onConfirm);
    open (title, messageText, false, confirmText, "Cancel");
}

void PresetPrompt::tell (const juce::String& title, const juce::String& messageText)
{
    // No confirm button is shown here, so there is nothing to run; this also drops the callback of
    // a question still open.
    onAnswer = nullptr;
    open (title, messageText, false, {}, "OK");
}

void PresetPrompt::open (const juce::String& title, const juce::String& messageText, bool wantsName,
                         const juce::String& confirmText, const juce::String& cancelText, bool offersChoice)
{
    titleText = title;
    message = messageText;
    asksForName = wantsName;
    nameField.setVisible (wantsName);
    choiceButton.setVisible (offersChoice);
    confirmButton.setButtonText (confirmText);
    confirmButton.setVisible (confirmText.isNotEmpty());
    cancelButton.setButtonText (cancelText);
    setTitle (title);
    setDescription (messageText);

    // A question asked while another is open keeps the first one's record; otherwise focus would
    // later return to one of the prompt's own controls, not to where the user was.
    if (! isVisible())
        focusBefore = juce::Component::getCurrentlyFocusedComponent();
    toFront (false);
    setVisible (true);
    // Called by hand because the prompt's bounds may not have changed while the card's height has.
    // It must follow the visibility set above, which cardBounds() reads.
    resized();
    repaint();
    // Focus can only be taken by a component that is on screen.
    if (isShowing())
    {
        if (wantsName)
            nameField.grabKeyboardFocus();
        else
            (confirmButton.isVisible() ? confirmButton : cancelButton).grabKeyboardFocus();
    }
}

void PresetPrompt::answer()
{
    // Return in the field can come before the field's posted change has turned the button on or off.
    if (asksForName && nameField.getText().trim().isEmpty())
        return;
    // Taken first: the answer may ask the next question through this same prompt.
    auto action = std::move (onAnswer);
    // Must come before the action: close() hides the prompt and empties onAnswer, which would wipe
    // a question the action had just opened. The field and the tick keep their contents while
    // hidden, so the action can still read them.
    close();
    if (action != nullptr)
        action();
}

void PresetPrompt::dismiss()
{
    close();
}

void PresetPrompt::close()
{
    onAnswer = nullptr;
    setVisible (false);
    // The control may have been deleted (the SafePointer is then null) or hidden while the prompt
    // was open.
    if (focusBefore != nullptr && focusBefore->isShowing())
        focusBefore->grabKeyboardFocus();
    focusBefore = nullptr;
}

std::unique_ptr<juce::AccessibilityHandler> PresetPrompt::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

bool PresetPrompt::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        // A message has no confirm button, so Return closes it as its one button does.
        if (confirmButton.isVisible())
            answer();
        else
            dismiss();
        return true;
    }
    return false;
}

juce::Rectangle<int> PresetPrompt::cardBounds() const
{
    // 168 high, or 196 with a choice. Painting, layout and the buttons' row all start from here,
    // so they stay in step.
    return getLocalBounds().withSizeKeepingCentre (cardWidth,
                                                   cardHeight + (choiceButton.isVisible() ? choiceHeight : 0));
}

void PresetPrompt::paint (juce::Graphics& g)
{
    const auto card = cardBounds().toFloat();
    quorl::paintAskingCard (g, getLocalBounds().toFloat(), card);

    auto text = card.reduced (24.0f, 18.0f);
    g.drawText (titleText, text.removeFromTop (24.0f), juce::Justification::centredLeft, true);
    // A question under the title; a hint under the name field.
    g.setColour (quorl::SkinColours::dimPaper);
    if (asksForName)
    {
        g.setFont (quorl::skinFont (12.0f, false));
        // The hint runs from 92 to 110 below the card's top (18 + 24 + 50), clear of the name
        // field, which resized() ends at 80. Moving one means moving the other.
        g.drawFittedText (message, text.withTrimmedTop (50.0f).removeFromTop (18.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.8f);
    }
    else
    {
        g.setFont (quorl::skinFont (14.0f, false));
        g.drawFittedText (message, text.removeFromTop (62.0f).reduced (0.0f, 6.0f).toNearestInt(),
                          juce::Justification::topLeft, 3, 1.0f);
    }
}

void PresetPrompt::resized()
{
    auto card = cardBounds().reduced (24, 18);
    card.removeFromTop (30);
    nameField.setBounds (card.removeFromTop (32));
    // Under the hint that follows the field.
    card.removeFromTop (32);
    // The row runs from 112 to 140 below the card's top; in the taller card the buttons start at
    // 146.
    choiceButton.setBounds (card.removeFromTop (choiceHeight).withTrimmedLeft (-4));

    auto buttons = cardBounds().reduced (24, 18).removeFromBottom (32);
    cancelButton.setBounds (buttons.removeFromRight (100));
    buttons.removeFromRight (10);
    confirmButton.setBounds (buttons.removeFromRight (100));
}
