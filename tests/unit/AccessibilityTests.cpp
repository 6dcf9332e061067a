/*
 * Reads the plug-in's editor through its accessibility handlers and its window's key input, and
 * checks roles, titles, value texts, focus and parameter values. The fixture builds a processor
 * and puts its editor in a desktop window; a test then acts on one side, by handler action,
 * parameter change or key press, and looks for the result on another. Part of the effect arrives
 * as messages, so the queue has to be run between acting and looking. Handlers and controls live
 * no longer than the fixture's editor, so pointers to them must not outlast a test.
 */
#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "presets/Presets.h"
#include "support/XErrors.h"
#include <gtest/gtest.h>

// The editor as assistive technology reads it, through JUCE's accessibility handlers. JUCE makes
// those only for a window on a desktop, so these tests need a display: ctest runs them on a virtual one.

using quorl::test::drainMessageQueue;

namespace
{
// One row of the table below: what the handler found at the same index must report.
struct ExpectedElement
{
    juce::AccessibilityRole role;
    const char* title;
    // Compared with what valueText gives, so a control without a value interface is written as
    // "(no value)".
    const char* value;
};

// In the order assistive technology walks the window, at the parameters' defaults. The buttons stepping
// through the user's room's folder are off without a room of the user's, and left out until then.
const ExpectedElement expectedElements[] = {
    { juce::AccessibilityRole::group, "Presets", "(no value)" },
    { juce::AccessibilityRole::button, "Previous preset", "(no value)" },
    { juce::AccessibilityRole::comboBox, "Preset", "Default" },
    { juce::AccessibilityRole::button, "Next preset", "(no value)" },
    { juce::AccessibilityRole::button, "Load your own room", "(no value)" },
    { juce::AccessibilityRole::comboBox, "Room", "Shallow Cave" },
    { juce::AccessibilityRole::button, "Room response", "Off" },
    { juce::AccessibilityRole::slider, "Reverb", "50.00 %" },
    { juce::AccessibilityRole::editableText, "Reverb value", "50.00 %" },
    { juce::AccessibilityRole::slider, "Lo-Fi", "0.00 %" },
    { juce::AccessibilityRole::editableText, "Lo-Fi value", "0.00 %" },
    { juce::AccessibilityRole::slider, "Input", "0.00 dB" },
    { juce::AccessibilityRole::editableText, "Input value", "0.00 dB" },
    { juce::AccessibilityRole::slider, "Pre-delay", "20.00 ms" },
    { juce::AccessibilityRole::editableText, "Pre-delay value", "20.00 ms" },
    { juce::AccessibilityRole::slider, "Length", "100.00 %" },
    { juce::AccessibilityRole::editableText, "Length value", "100.00 %" },
    { juce::AccessibilityRole::slider, "Width", "100.00 %" },
    { juce::AccessibilityRole::editableText, "Width value", "100.00 %" },
    { juce::AccessibilityRole::slider, "Preamp", "0.00 dB" },
    { juce::AccessibilityRole::editableText, "Preamp value", "0.00 dB" },
    { juce::AccessibilityRole::slider, "Noise", "0.00 %" },
    { juce::AccessibilityRole::editableText, "Noise value", "0.00 %" },
    { juce::AccessibilityRole::slider, "Flutter", "0.00 %" },
    { juce::AccessibilityRole::editableText, "Flutter value", "0.00 %" },
    { juce::AccessibilityRole::slider, "Output", "0.00 dB" },
    { juce::AccessibilityRole::editableText, "Output value", "0.00 dB" },
};

// Gives the value in the parameter's own units, such as 25 for 25 %, and not the 0 to 1 value the
// host sees. JUCE returns a null pointer for an id it doesn't know, so the id must be one of the
// processor's.
float parameterValue (QuorlAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// A handler without a value interface gets a fixed text instead of a null dereference, so that
// having no value can be expected in a table like any other value.
juce::String valueText (const juce::AccessibilityHandler& handler)
{
    const auto* value = handler.getValueInterface();
    return value != nullptr ? value->getCurrentValueAsString() : juce::String ("(no value)");
}

class EditorAccessibility : public ::testing::Test
{
protected:
    // The skip and the ASSERT macros return from here, and GoogleTest then leaves out the test's
    // body, so the tests can use the editor and its peer without checking them again. TearDown
    // runs in either case.
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display: run under xvfb-run, as ctest does";
        quorl::test::ignoreXErrors();

        // The caller owns the editor that createEditorIfNeeded makes, so it goes into the
        // unique_ptr. The cast is needed for the editor's own getters; an editor of another class
        // comes out null and stops at the next line.
        editor.reset (dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        // Style flags of 0 ask for a window without a title bar or other extras. The peer it gets
        // is where the key tests send their key presses, so a missing one has to stop the test
        // here.
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
    }

    void TearDown() override
    {
        // The editor has to go while its processor still lives. The queue is drained after it, so
        // that messages left over from closing the window don't run in the middle of the next
        // test.
        editor.reset();
        drainMessageQueue();
    }

    // The list is flat: the preset bar's group stands beside its own buttons, not above them. An
    // editor without a handler gives an empty list, which a test then meets as a wrong size or a
    // missing element.
    std::vector<juce::AccessibilityHandler*> elements()
    {
        auto* window = editor->getAccessibilityHandler();
        return window != nullptr ? window->getChildren() : std::vector<juce::AccessibilityHandler*>();
    }

    // Throws rather than asserts, because GoogleTest's ASSERT macros work only in functions
    // returning void. The exception ends the test as a failure, and callers can chain on the
    // reference without a null check.
    juce::AccessibilityHandler& handlerOf (juce::Component& control)
    {
        auto* handler = control.getAccessibilityHandler();
        if (handler == nullptr)
            throw std::runtime_error ("no accessibility handler");
        return *handler;
    }

    // Declared before the editor, so that it is destroyed after it: a JUCE editor keeps a
    // reference to its processor.
    QuorlAudioProcessor processor;
    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorAccessibility, EveryControlHasATitleAndValueTextInASensibleOrder)
{
    const auto found = elements();
    // Fatal, because the loop below uses the index into the list found for the table and the
    // controls too. The table has 27 rows: seven controls, then ten knobs with a read-out each.
    ASSERT_EQ (found.size(), std::size (expectedElements));

    auto& bar = editor->getPresetBar();
    // Must keep the table's order row by row. A control added to the editor needs a place both
    // here and there.
    std::vector<juce::Component*> controls{ &bar,
                                            &bar.getPreviousButton(),
                                            &bar.getMenuButton(),
                                            &bar.getNextButton(),
                                            &editor->getLoadRoomButton(),
                                            &editor->getRoomSelector(),
                                            &editor->getTurnOverButton() };
    // Knob i lands at 7 + 2 * i and its read-out just after it: Input, knob 2, is at index 11, and
    // "Input value" at 12.
    for (int i = 0; i < QuorlAudioProcessorEditor::numKnobs; ++i)
    {
        controls.push_back (&editor->getKnob (i));
        controls.push_back (&editor->getReadout (i));
    }

    for (size_t i = 0; i < found.size(); ++i)
    {
        const auto& expected = expectedElements[i];
        SCOPED_TRACE (expected.title);
        // The component is compared by address as well as by title, so that a right title on the
        // wrong control doesn't pass.
        EXPECT_EQ (&found[i]->getComponent(), controls[i]);
        EXPECT_EQ (found[i]->getRole(), expected.role);
        EXPECT_EQ (found[i]->getTitle(), juce::String (expected.title));
        EXPECT_EQ (valueText (*found[i]), juce::String (expected.value));
        EXPECT_TRUE (found[i]->getCurrentState().isFocusable());
    }
}

TEST_F (EditorAccessibility, ValueTextFollowsTheParameters)
{
    auto* room = processor.apvts.getParameter ("space");
    // setValueNotifyingHost takes a value from 0 to 1, so the plain one goes through convertTo0to1
    // first. Choice 2 is the room named below.
    room->setValueNotifyingHost (room->convertTo0to1 (2.0f));
    auto* input = processor.apvts.getParameter ("input");
    input->setValueNotifyingHost (input->convertTo0to1 (-6.0f));
    // Lets whatever the two changes posted to the message thread run before the texts are read.
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_EQ (valueText (handlerOf (editor->getRoomSelector())), juce::String ("Abandoned Shipyard"));
    EXPECT_EQ (valueText (handlerOf (editor->getKnob (2))), juce::String ("-6.00 dB"));
    EXPECT_EQ (valueText (handlerOf (editor->getReadout (2))), juce::String ("-6.00 dB"));
}

TEST_F (EditorAccessibility, AssistiveTechnologySetsValuesThroughKnobsAndReadouts)
{
    auto& reverb = handlerOf (editor->getKnob (0));
    ASSERT_NE (reverb.getValueInterface(), nullptr);
    const auto range = reverb.getValueInterface()->getRange();
    EXPECT_EQ (range.getMinimumValue(), 0.0);
    EXPECT_EQ (range.getMaximumValue(), 100.0);
    // The handler works in the parameter's own units, as its range of 0 to 100 shows, so 25 must
    // reach the parameter as 25 and not as a fraction.
    reverb.getValueInterface()->setValue (25.0);
    EXPECT_FLOAT_EQ (parameterValue (processor, "reverb"), 25.0f);
    EXPECT_EQ (valueText (reverb), juce::String ("25.00 %"));

    auto& inputReadout = handlerOf (editor->getReadout (2));
    ASSERT_NE (inputReadout.getValueInterface(), nullptr);
    EXPECT_FALSE (inputReadout.getValueInterface()->isReadOnly());
    // A read-out is set by text, unit included: "-3 dB" is read as -3 and comes back in the
    // display's two decimals as "-3.00 dB".
    inputReadout.getValueInterface()->setValueAsString ("-3 dB");
    EXPECT_FLOAT_EQ (parameterValue (processor, "input"), -3.0f);
    EXPECT_EQ (valueText (inputReadout), juce::String ("-3.00 dB"));

    // Pressing a read-out opens its text editor, as a click does.
    ASSERT_NE (inputReadout.getActions().invoke (juce::AccessibilityActionType::press), false);
    EXPECT_NE (editor->getReadout (2).getCurrentTextEditor(), nullptr);
    // Passing true discards what the text field holds, so closing it doesn't set the parameter
    // once more.
    editor->getReadout (2).hideEditor (true);

    auto& room = handlerOf (editor->getRoomSelector());
    EXPECT_TRUE (room.getValueInterface()->isReadOnly()) << "rooms are chosen from the list";
    // With the value read-only, the list is what remains for choosing a room, so the handler must
    // both say that it expands and offer the action that opens it.
    EXPECT_TRUE (room.getCurrentState().isExpandable());
    EXPECT_TRUE (room.getActions().contains (juce::AccessibilityActionType::showMenu));
}

TEST_F (EditorAccessibility, TabWalksTheOrderAndArrowKeysMoveTheFocusedKnob)
{
    auto* peer = editor->getPeer();
    // Fixes where the walk begins. Each later expectation counts its Tab presses from here, so the
    // assert below stops the test if the focus wasn't taken.
    editor->getRoomSelector().grabKeyboardFocus();
    ASSERT_TRUE (editor->getRoomSelector().hasKeyboardFocus (false));

    // Keys go in where a window's keys arrive, and reach the focused control.
    const auto press = [peer] (int key) { peer->handleKeyPress (juce::KeyPress (key)); };
    press (juce::KeyPress::tabKey);
    EXPECT_TRUE (editor->getTurnOverButton().hasKeyboardFocus (false));
    press (juce::KeyPress::tabKey);
    EXPECT_TRUE (editor->getKnob (0).hasKeyboardFocus (false));
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::upKey);
    // Two Up presses take the default 50 to 52, so one press is a step of one percent.
    EXPECT_FLOAT_EQ (parameterValue (processor, "reverb"), 52.0f);

    // The reverb read-out opens for typing when Tab reaches it, and Tab goes on to the lo-fi knob.
    press (juce::KeyPress::tabKey);
    EXPECT_NE (editor->getReadout (0).getCurrentTextEditor(), nullptr);
    press (juce::KeyPress::tabKey);
    // Leaving the read-out closes its text field, so messages are run before asking where the
    // focus ended up.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (editor->getKnob (1).hasKeyboardFocus (false));
    // Down at 0 must leave 0, and the Right press after it must give 1. Had the first press been
    // counted below the minimum, the second would only have come back to 0.
    press (juce::KeyPress::downKey);
    EXPECT_FLOAT_EQ (parameterValue (processor, "lofi"), 0.0f) << "already at its minimum";
    press (juce::KeyPress::rightKey);
    EXPECT_FLOAT_EQ (parameterValue (processor, "lofi"), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, "reverb"), 52.0f) << "the read-out kept the value it showed";
}

TEST_F (EditorAccessibility, ThePresetBarSaysWhatIsLoadedAndItsKeysStepAndOpenTheMenu)
{
    auto& bar = editor->getPresetBar();
    auto& name = handlerOf (bar.getMenuButton());
    EXPECT_EQ (valueText (name), juce::String ("Default"));
    EXPECT_TRUE (name.getCurrentState().isExpandable());

    // Pressed as assistive technology presses it, the next button loads the first factory preset.
    ASSERT_TRUE (handlerOf (bar.getNextButton()).getActions().invoke (juce::AccessibilityActionType::press));
    ASSERT_TRUE (drainMessageQueue());
    // A copy, so the name and values stay usable whether factoryPresets returns a reference or a
    // temporary.
    const auto first = quorl::factoryPresets().front();
    EXPECT_EQ (valueText (name), first.name);

    // A knob moved afterwards is announced as a change, at the bar's next look.
    auto* noise = processor.apvts.getParameter ("noise");
    // Ten above the preset's own noise differs from what was loaded whatever that preset holds, as
    // long as the sum stays within the parameter's range.
    noise->setValueNotifyingHost (noise->convertTo0to1 (first.values.at ("noise") + 10.0f));
    // The bar finds the change by looking from time to time, so time has to pass here; draining
    // the queue once could end before its next look.
    quorl::test::dispatchMessagesFor (300);
    EXPECT_EQ (valueText (name), first.name + ", changed");

    // From the keyboard: Return on the name opens the menu, Tab goes on from the bar to the room row.
    auto* peer = editor->getPeer();
    bar.getMenuButton().grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (drainMessageQueue());
    // dismissAllActiveMenus returns true only when a menu was open, so this line closes the menu
    // and also proves that Return had opened it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // A menu finishes closing through messages. Without this it could still be giving up the
    // keyboard when the next button takes the focus.
    ASSERT_TRUE (drainMessageQueue());
    bar.getNextButton().grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (editor->getLoadRoomButton().hasKeyboardFocus (false));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (editor->getRoomSelector().hasKeyboardFocus (false));

    ASSERT_TRUE (name.getActions().invoke (juce::AccessibilityActionType::showMenu));
    EXPECT_TRUE (name.getCurrentState().isExpanded());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The handler says collapsed only once the menu is really gone, so the closing has to run to
    // its end before the last look.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (name.getCurrentState().isCollapsed());
}

// Tab walks the window in its order, and at every stop the focus ring is round the control that has the
// keyboard (a read-out's: its text field, open for typing), at 100 % and at 150 %.
TEST_F (EditorAccessibility, TheFocusRingGoesWithTabToEveryStopAtEverySize)
{
    auto& bar = editor->getPresetBar();
    // Unlike the table, this starts at the bar's first button: the bar itself is read as a group
    // but is no stop for Tab.
    std::vector<juce::Component*> stops{ &bar.getPreviousButton(),   &bar.getMenuButton(),
                                         &bar.getNextButton(),       &editor->getLoadRoomButton(),
                                         &editor->getRoomSelector(), &editor->getTurnOverButton() };
    for (int i = 0; i < QuorlAudioProcessorEditor::numKnobs; ++i)
    {
        stops.push_back (&editor->getKnob (i));
        stops.push_back (&editor->getReadout (i));
    }

    auto* peer = editor->getPeer();
    auto& ring = editor->getFocusRing();
    for (const int width : { 800, 1200 })
    {
        // Keeps the shape at 4 to 3: 800 by 600, then 1200 by 900.
        editor->setSize (width, width * 3 / 4);
        stops.front()->grabKeyboardFocus();
        // One pass more than there are stops. Pass 0 checks the stop that took the focus without a
        // key, and the last pass has an index equal to the size, which the remainder turns back
        // into 0.
        for (size_t i = 0; i <= stops.size(); ++i)
        {
            auto* stop = stops[i % stops.size()]; // the last Tab goes round to the first stop
            SCOPED_TRACE (stop->getTitle() + " at " + juce::String (width));
            if (i > 0)
                peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
            ASSERT_TRUE (drainMessageQueue()); // focus changes reach the ring as messages
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_NE (focused, nullptr);
            EXPECT_TRUE (focused == stop || stop->isParentOf (focused));
            EXPECT_EQ (ring.getTarget(), focused);
            EXPECT_TRUE (ring.isVisible());
            // getLocalArea turns the focused control's bounds into the editor's coordinates,
            // however deeply the control is nested, so that they can be compared with the ring's.
            // The ring has to enclose the whole control, not merely touch it.
            EXPECT_TRUE (ring.getBounds().contains (editor->getLocalArea (focused, focused->getLocalBounds())));
        }
    }

    // With its list open the selector keeps the keyboard (the list takes its keys through it), and the ring.
    editor->getRoomSelector().grabKeyboardFocus();
    editor->getRoomSelector().showPopup();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (editor->getRoomSelector().isMenuShowing());
    EXPECT_EQ (ring.getTarget(), &editor->getRoomSelector());
    EXPECT_TRUE (ring.isVisible());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (drainMessageQueue());
}

// Off, the buttons stepping through the user's room's folder tell assistive technology why.
TEST_F (EditorAccessibility, TheRoomFileButtonsSayWhyTheyAreOff)
{
    for (auto* button : { &editor->getPreviousRoomButton(), &editor->getNextRoomButton() })
    {
        // A fresh processor has no room of the user's, so both buttons start off. The description
        // expected below belongs to that state alone, hence the assert.
        ASSERT_FALSE (button->isEnabled());
        // Asked of the button directly, because a button that is off isn't among the elements of
        // the window.
        const auto& handler = handlerOf (*button);
        EXPECT_EQ (handler.getTitle(), button->getTitle());
        EXPECT_EQ (handler.getDescription(), juce::String ("Nothing to step to: load a room of your own first"));
    }
}

// Turned over, the frame's back comes after its button: the markers, sliders with their values, that
// assistive technology and the arrow keys move; then the panel's knobs, read-outs and switches, each with
// its name and value; then the front's knobs as ever.
TEST_F (EditorAccessibility, TheBackOfTheFrameIsReadAfterItsButtonItsMarkersAreSlidersAndItsPanelFollows)
{
    auto& button = handlerOf (editor->getTurnOverButton());
    ASSERT_TRUE (button.getActions().invoke (juce::AccessibilityActionType::press));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (valueText (button), juce::String ("On"));
    auto& view = editor->getResponseView();
    auto* start = view.findMarker ("start");
    auto* length = view.findMarker ("length");
    ASSERT_NE (start, nullptr);
    ASSERT_NE (length, nullptr);
    // The marker doesn't have to be visible as soon as the queue is empty, so messages are run
    // until it is. The elements must be listed after this, since JUCE's walk passes over hidden
    // components.
    ASSERT_TRUE (quorl::test::dispatchMessagesUntil ([&] { return length->isVisible(); }));

    const auto found = elements();
    const auto at = std::find (found.begin(), found.end(), &handlerOf (editor->getTurnOverButton()));
    ASSERT_NE (at, found.end());
    // Everything read after the button. The assert before it matters: with the button not found,
    // at + 1 would lie beyond the end.
    const std::vector<juce::AccessibilityHandler*> back (at + 1, found.end());

    // Carries the control itself, because titles don't tell these apart: the marker and the
    // panel's first knob are both "Start".
    struct Expected
    {
        juce::Component* control;
        juce::AccessibilityRole role;
        const char* title;
        const char* value;
    };
    auto& panel = view.getKnobPanel();
    // Switches and knobs share one run of indexes in the panel. 1 and 9 are switches, which have
    // no read-out row; the other indexes give a knob and its read-out.
    const Expected expected[] = {
        { &view, juce::AccessibilityRole::group, "Room response", "(no value)" },
        { start, juce::AccessibilityRole::slider, "Start", "0.00 ms" },
        { length, juce::AccessibilityRole::slider, "Length", "100.00 %" },
        { &panel.getKnob (0), juce::AccessibilityRole::slider, "Start", "0.00 ms" },
        { &panel.getReadout (0), juce::AccessibilityRole::editableText, "Start value", "0.00 ms" },
        { &panel.getSwitch (1), juce::AccessibilityRole::button, "Reverse", "Off" },
        { &panel.getKnob (2), juce::AccessibilityRole::slider, "Decay", "100.00 %" },
        { &panel.getReadout (2), juce::AccessibilityRole::editableText, "Decay value", "100.00 %" },
        { &panel.getKnob (3), juce::AccessibilityRole::slider, "Damping", "0.00 %" },
        { &panel.getReadout (3), juce::AccessibilityRole::editableText, "Damping value", "0.00 %" },
        { &panel.getKnob (4), juce::AccessibilityRole::slider, "Size", "100.00 %" },
        { &panel.getReadout (4), juce::AccessibilityRole::editableText, "Size value", "100.00 %" },
        { &panel.getKnob (5), juce::AccessibilityRole::slider, "Low cut", "Off" },
        { &panel.getReadout (5), juce::AccessibilityRole::editableText, "Low cut value", "Off" },
        { &panel.getKnob (6), juce::AccessibilityRole::slider, "High cut", "Off" },
        { &panel.getReadout (6), juce::AccessibilityRole::editableText, "High cut value", "Off" },
        { &panel.getKnob (7), juce::AccessibilityRole::slider, "Low cut slope", "12 dB/oct" },
        { &panel.getReadout (7), juce::AccessibilityRole::editableText, "Low cut slope value", "12 dB/oct" },
        { &panel.getKnob (8), juce::AccessibilityRole::slider, "High cut slope", "12 dB/oct" },
        { &panel.getReadout (8), juce::AccessibilityRole::editableText, "High cut slope value", "12 dB/oct" },
        { &panel.getSwitch (9), juce::AccessibilityRole::button, "Pre-delay sync", "Off" },
        { &panel.getKnob (10), juce::AccessibilityRole::slider, "Pre-delay note", "1/16" },
        { &panel.getReadout (10), juce::AccessibilityRole::editableText, "Pre-delay note value", "1/16" },
        { &editor->getKnob (0), juce::AccessibilityRole::slider, "Reverb", "50.00 %" },
    };
    // At least as many, not exactly: the table ends with the front's first knob, and the rest of
    // the front follows it.
    ASSERT_GE (back.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].title);
        EXPECT_EQ (&back[i]->getComponent(), expected[i].control);
        EXPECT_EQ (back[i]->getRole(), expected[i].role);
        EXPECT_EQ (back[i]->getTitle(), juce::String (expected[i].title));
        EXPECT_EQ (valueText (*back[i]), juce::String (expected[i].value));
    }

    // Set through assistive technology, as a knob.
    handlerOf (*length).getValueInterface()->setValue (60.0);
    EXPECT_FLOAT_EQ (parameterValue (processor, "length"), 60.0f);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (valueText (handlerOf (*length)), juce::String ("60.00 %"));
    // The switch starts at "Off" in the table above, so a single press must turn it on.
    ASSERT_TRUE (handlerOf (panel.getSwitch (1)).getActions().invoke (juce::AccessibilityActionType::press));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (parameterValue (processor, "reverse"), 1.0f);
    EXPECT_EQ (valueText (handlerOf (panel.getSwitch (1))), juce::String ("On"));

    // Tab goes from the button along the markers, whose arrow keys move them, the focus ring with it.
    auto* peer = editor->getPeer();
    editor->getTurnOverButton().grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (start->hasKeyboardFocus (false));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey));
    // One Right press takes the start marker from 0 ms to 5 ms.
    EXPECT_FLOAT_EQ (parameterValue (processor, "start"), 5.0f);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (length->hasKeyboardFocus (false));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey));
    // The length was set to 60 above, and one Left press takes off 0.99, giving 59.01. The
    // tolerance allows for rounding in float.
    EXPECT_NEAR (parameterValue (processor, "length"), 59.01f, 1.0e-4f);
    ASSERT_TRUE (drainMessageQueue());
    // Read after draining, since the ring learns of focus changes by messages.
    EXPECT_EQ (editor->getFocusRing().getTarget(), length);
    EXPECT_TRUE (editor->getFocusRing().isVisible());
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    // The length marker is the last one, so the next Tab enters the panel at its first knob.
    EXPECT_TRUE (panel.getKnob (0).hasKeyboardFocus (false));
}
