#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8.
// Controls that tell assistive technology what they are (their title) apart from what they show
// (their value). JUCE 7's own label and combo box handlers give their text as the title, so a screen
// reader would announce "50.00 %" or "Shallow Cave" with nothing to say what it belongs to.

// A knob's editable read-out: the value text, and typing (or a screen reader's value entry) sets it.
class ValueReadout : public juce::Label
{
private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

// The room selector: titled by its component title, valued by the room it shows (a built-in room, or the
// user's own room by its file name). Its list is the thirty rooms, as the parameter "space" has them;
// the menu it opens shows them in a column for each size (quorl::roomGroups), and under the last what
// `addItemsAfterRooms` puts after them (the user's room, with actions), all in view at once.
class RoomSelector : public juce::ComboBox
{
public:
    std::function<void (juce::PopupMenu&)> addItemsAfterRooms;
    // Called whenever the user chooses a room: from the menu, also the one already selected, which sends
    // no change (choosing it again must still leave the user's room for it), or by stepping to it with the
    // arrow keys. Not when the box follows "space" moved elsewhere.
    std::function<void()> onRoomChosen;

    // The menu a click opens: the rooms by size, the shown one ticked, choosing one selects it; then the
    // rest.
    juce::PopupMenu createMenu();
    void showPopup() override;
    bool keyPressed (const juce::KeyPress& key) override;
    // ComboBox's own flag is not set when the menu opens other than by a click.
    bool isMenuShowing() const noexcept { return menuShowing; }

private:
    bool menuShowing = false;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

// The preset bar's name, which opens the preset menu: titled by its component title ("Preset"),
// valued by the preset's name, with ", changed" when the values differ from what it loaded.
class PresetMenuButton : public juce::Button
{
public:
    PresetMenuButton();

    void show (const juce::String& presetName, bool changed);
    // Whether the menu it opens is showing, for assistive technology.
    void setMenuShowing (bool showing) noexcept { menuShowing = showing; }
    bool isMenuShowing() const noexcept { return menuShowing; }
    const juce::String& getShownName() const noexcept { return shownName; }
    bool showsChanged() const noexcept { return shownChanged; }
    juce::String getValueText() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::String shownName;
    bool shownChanged = false;
    bool menuShowing = false;
};

// A button stepping back or on (a preset, a room file): a chevron on a pill, faded while off.
class StepButton : public juce::Button
{
public:
    StepButton (bool stepsBack, const juce::String& title);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const bool pointsLeft;
};

// Opens the room browser: a folder on a pill, drawn with the preset bar's look-and-feel.
class LoadRoomButton : public juce::Button
{
public:
    LoadRoomButton();
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// Turns the window's picture frame over, to the room's response and back: a toggle, on while the response
// shows, drawn with the preset bar's look-and-feel.
class TurnOverButton : public juce::Button
{
public:
    TurnOverButton();
    // Shows `showsResponse` without a click.
    void show (bool showsResponse);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
