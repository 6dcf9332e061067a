#include "BinaryData.h"
#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "rooms/RoomTable.h"
#include "support/AllocationGuard.h"
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

using quorl::test::dispatchMessagesFor;
using quorl::test::dispatchMessagesUntil;
using quorl::test::drainMessageQueue;

namespace
{
constexpr int numKnobs = QuorlAudioProcessorEditor::numKnobs;

// Bounds are in the coordinates of the 800 x 600 layout, and tests at other sizes multiply them by
// the scale. The value is in the parameter's own units, and the text is what the read-out shows
// for it.
struct ExpectedKnob
{
    const char* parameterID;
    juce::Rectangle<int> knob, readout;
    float defaultValue;
    const char* defaultText;
};

// In the editor's knob order.
const ExpectedKnob expectedKnobs[numKnobs] = {
    { "reverb", { 44, 213, 200, 200 }, { 84, 185, 120, 20 }, 50.0f, "50.00 %" },
    { "lofi", { 556, 213, 200, 200 }, { 596, 185, 120, 20 }, 0.0f, "0.00 %" },
    { "input", { 67, 524, 38, 38 }, { 52, 506, 68, 18 }, 0.0f, "0.00 dB" },
    { "predelay", { 145, 524, 38, 38 }, { 130, 506, 68, 18 }, 20.0f, "20.00 ms" },
    { "length", { 224, 524, 38, 38 }, { 209, 506, 68, 18 }, 100.0f, "100.00 %" },
    { "width", { 302, 524, 38, 38 }, { 287, 506, 68, 18 }, 100.0f, "100.00 %" },
    { "preamp", { 459, 524, 38, 38 }, { 444, 506, 68, 18 }, 0.0f, "0.00 dB" },
    { "noise", { 538, 524, 38, 38 }, { 523, 506, 68, 18 }, 0.0f, "0.00 %" },
    { "flutter", { 616, 524, 38, 38 }, { 601, 506, 68, 18 }, 0.0f, "0.00 %" },
    { "output", { 695, 524, 38, 38 }, { 680, 506, 68, 18 }, 0.0f, "0.00 dB" },
};
const juce::Rectangle<int> roomSelectorBounds{ 239, 111, 320, 44 };
const juce::Rectangle<int> presetBarBounds{ 548, 54, 232, 30 };
const juce::Rectangle<int> turnOverButtonBounds{ 568, 474, 24, 24 };

// Indices into the table above and into the editor's knobs. From this one on the knobs are the
// small outlined ones; 0 and 1 are the two large ones.
constexpr int inputKnob = 2;
constexpr int predelayKnob = 3;
// Longer than the window's poll period: a change made on another thread shows within it.
constexpr int pollPeriod = 250;

//==============================================================================
juce::RangedAudioParameter& parameter (QuorlAudioProcessor& processor, const char* id)
{
    // An unknown ID gives null, so the exception names a misspelt ID at once.
    auto* p = processor.apvts.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}

// Takes the value in the parameter's own units, such as dB or percent, and converts it to the 0 to
// 1 range that the notifying call expects.
void setParameter (QuorlAudioProcessor& processor, const char* id, float value)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// As host automation does: from a thread other than the message thread.
void setParameterFromAnotherThread (QuorlAudioProcessor& processor, const char* id, float value)
{
    std::thread automation ([&] { setParameter (processor, id, value); });
    // After the join the change itself has been made, but messages it posted still wait. Callers
    // run the queue before they look at the window.
    automation.join();
}

// Reads the tree's stored value, which is in the parameter's own units and not normalised.
float parameterValue (QuorlAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

//==============================================================================
juce::Image decodeResource (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    // An unknown name gives an invalid image instead of a crash.
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

const juce::Image& skin()
{
    // Decoded on the first call and kept for the rest of the run, since pixel checks ask for it
    // thousands of times.
    static const juce::Image image = decodeResource ("Quorl_Skin_png");
    return image;
}

// The skin pixel under a window pixel when the 1600 x 1200 skin is drawn at half scale.
juce::Colour skinUnder (int x, int y)
{
    // Averages the four skin pixels that one window pixel covers: window pixel (10, 20) takes skin
    // columns 20 and 21 in rows 40 and 41. Valid only for an 800 x 600 window.
    const auto& s = skin();
    int sums[4] = {};
    for (const auto& [dx, dy] : { std::pair{ 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } })
    {
        const auto c = s.getPixelAt (2 * x + dx, 2 * y + dy);
        sums[0] += c.getRed();
        sums[1] += c.getGreen();
        sums[2] += c.getBlue();
    }
    return juce::Colour ((juce::uint8) (sums[0] / 4), (juce::uint8) (sums[1] / 4), (juce::uint8) (sums[2] / 4));
}

// The largest difference in any one colour channel, ignoring alpha: (10, 20, 30) against (12, 20,
// 25) gives 5.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The tolerance is inclusive. On failure both colours are printed, which a plain comparison
    // would not do.
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true) << " instead of 0x"
                                         << expected.toDisplayString (true);
}

// Takes the weakest channel, so only a colour near white scores high: pure yellow scores 0.
int brightness (juce::Colour c)
{
    return juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
}
// The counterpart for black: a strong value in one channel is enough for a low score, so a blue of
// 200 gives 55.
int darkness (juce::Colour c)
{
    return 255 - juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
}

// The picture window for a window size: fixed in skin pixels, so it scales with the window.
juce::Rectangle<float> pictureWindow (int width, int height)
{
    // At 800 x 600 both factors are 0.5, which puts the picture from (237.05, 174.55) to (563,
    // 500.5).
    const float sx = (float) width / 1600.0f, sy = (float) height / 1200.0f;
    return { 474.1f * sx, 349.1f * sy, 651.9f * sx, 651.9f * sy };
}

juce::Image roomPicture (int roomIndex)
{
    // Resource names replace spaces and the dot, so "Shallow Cave" is looked up as
    // "Shallow_Cave_png".
    return decodeResource ((roomNames[roomIndex].replace (" ", "_") + "_png").toRawUTF8());
}

// The reference: the picture stretched over the whole picture window, corners not cut.
juce::Image pictureStretchedOverItsWindow (const juce::Image& picture, int width, int height)
{
    // The image starts fully transparent, so only the area inside the picture window is meaningful
    // in a comparison.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.drawImage (picture, pictureWindow (width, height), juce::RectanglePlacement::stretchToFit);
    return image;
}

// Mean distance between two images over a grid inside the picture window, away from `controls`.
double meanDistanceInsidePicture (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& controls)
{
    // Pulls the area in by a fortieth of the window's width, 20 pixels at 800. That is more than
    // the corner radius of 13, so the rounded corners and the blended edge stay out of the mean.
    const auto frame = pictureWindow (a.getWidth(), a.getHeight()).reduced ((float) a.getWidth() / 40.0f);
    double total = 0.0;
    int count = 0;
    // About 50 steps each way, so the number of points stays near 2500 whatever the window size.
    for (float y = frame.getY(); y < frame.getBottom(); y += frame.getHeight() / 50.0f)
        for (float x = frame.getX(); x < frame.getRight(); x += frame.getWidth() / 50.0f)
        {
            const auto p = juce::Point<float> (x, y).toInt();
            if (controls.containsPoint (p))
                continue;
            total += colourDistance (a.getPixelAt (p.x, p.y), b.getPixelAt (p.x, p.y));
            ++count;
        }
    // With no point left to compare, the result is the greatest possible distance, so an empty
    // comparison cannot pass as a perfect match.
    return count > 0 ? total / count : 255.0;
}

// Mean distance between two images over the 3 x 3 pixels around a point.
double patchDistance (const juce::Image& a, const juce::Image& b, juce::Point<int> centre)
{
    // Averaging nine pixels keeps one odd pixel at an edge from deciding the result.
    double total = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            total += colourDistance (a.getPixelAt (centre.x + dx, centre.y + dy),
                                     b.getPixelAt (centre.x + dx, centre.y + dy));
    return total / 9.0;
}

//==============================================================================
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }

    void TearDown() override
    {
        // The editor goes first, then messages it left in the queue are delivered while the
        // processor still exists.
        editor.reset();
        drainMessageQueue();
    }

    void open()
    {
        // The processor hands back the active editor if there is one, so a test that opens a
        // second time must close the first. The pointer takes ownership.
        editor.reset (dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    // Scale 1 makes image pixels and window pixels the same, so the tests can index by window
    // coordinates.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::RectangleList<int> controlBounds()
    {
        juce::RectangleList<int> bounds;
        for (auto* child : editor->getChildren())
            if (child->isVisible())
                bounds.add (child->getBounds());
        return bounds;
    }

    // Opens the read-out's text editor, puts `text` into it and presses `finalKey`. The text goes in
    // without a change message: with no window on screen nothing has keyboard focus, and a change
    // message would make the read-out commit as if focus had been lost.
    void typeIntoReadout (int knobIndex, const juce::String& text, int finalKey)
    {
        auto& readout = editor->getReadout (knobIndex);
        readout.showEditor();
        auto* textEditor = readout.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text, false);
        // The key goes straight to the text editor, so no keyboard focus is needed.
        textEditor->keyPressed (juce::KeyPress (finalKey));
        ASSERT_TRUE (drainMessageQueue()); // the text editor posts its key messages
    }

    ::testing::AssertionResult showsRoomPicture (int roomIndex)
    {
        // The window and the stretched picture must differ by less than 2 levels on average, which
        // leaves room for small resampling differences.
        const auto window = snapshot();
        const auto reference =
            pictureStretchedOverItsWindow (roomPicture (roomIndex), window.getWidth(), window.getHeight());
        const double distance = meanDistanceInsidePicture (window, reference, controlBounds());
        if (distance < 2.0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "mean distance " << distance << " from " << roomNames[roomIndex];
    }

    // The window with the picture left out: the skin and the controls only.
    juce::Image snapshotWithoutPicture (int roomIndexToRestore)
    {
        // An index of -1 removes the picture. The caller's room is put back afterwards, so the
        // editor ends up showing that room.
        editor->updateRoomImage (-1);
        auto window = snapshot();
        editor->updateRoomImage (roomIndexToRestore);
        return window;
    }

    // A room whose picture differs clearly from the skin at all `points`, so that a check there can
    // tell one from the other whatever the artwork looks like.
    int roomUnlikeTheSkinAt (std::initializer_list<juce::Point<int>> points)
    {
        // Returns the first room that differs by more than 24 at all the points, or -1 when none
        // does, which callers must check. The limit lies well above the tolerances of 2 and 4 used
        // later, so matching one image rules out matching the other. The search leaves room 0
        // showing.
        const auto bare = snapshotWithoutPicture (0);
        for (int room = 0; room < roomNames.size(); ++room)
        {
            const auto reference =
                pictureStretchedOverItsWindow (roomPicture (room), bare.getWidth(), bare.getHeight());
            if (std::all_of (points.begin(), points.end(),
                             [&] (auto p) { return patchDistance (reference, bare, p) > 24.0; }))
                return room;
        }
        return -1;
    }

    // Where a control shows in the window, through its scale.
    juce::Rectangle<float> areaInWindow (juce::Component& control)
    {
        // Going through the control's local area applies its transform, whereas its plain bounds
        // would not.
        return editor->getLocalArea (&control, control.getLocalBounds().toFloat());
    }

    // Declared before the editor so that it is destroyed after it, because the editor works on
    // this processor.
    QuorlAudioProcessor processor;
    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (EditorTest, OpensAt800By600AndResizesFrom75To200PercentAtAFixedAspectRatio)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMinimumHeight(), 450);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 800.0 / 600.0);

    // What a host or window manager asks for, and what the window takes.
    struct Case
    {
        juce::Rectangle<int> asked, taken;
    };
    // 1000 x 900 keeps its width and gets the height 1000 * 600 / 800 = 750. 400 x 300 already has
    // the right shape but is raised to the minimum, and 3000 x 2000 is cut to the maximum.
    const Case cases[] = {
        { { 0, 0, 1200, 900 }, { 0, 0, 1200, 900 } }, { { 0, 0, 1000, 900 }, { 0, 0, 1000, 750 } },
        { { 0, 0, 400, 300 }, { 0, 0, 600, 450 } },   { { 0, 0, 3000, 2000 }, { 0, 0, 1600, 1200 } },
        { { 0, 0, 800, 600 }, { 0, 0, 800, 600 } },
    };
    for (const auto& c : cases)
    {
        // This call passes the bounds through the constrainer; a plain setSize would bypass it.
        editor->setBoundsConstrained (c.asked);
        EXPECT_EQ (editor->getLocalBounds(), c.taken) << "asked for " << c.asked.toString();
    }
}

TEST_F (EditorTest, EveryControlIsInTheWindowNoneOverlapsAndEachReadoutIsOverItsKnob)
{
    const auto window = editor->getLocalBounds();
    std::vector<std::pair<juce::String, juce::Component*>> controls{
        { "room selector", &editor->getRoomSelector() },       { "load room", &editor->getLoadRoomButton() },
        { "previous room", &editor->getPreviousRoomButton() }, { "next room", &editor->getNextRoomButton() },
        { "room notice", &editor->getRoomNotice() },           { "preset bar", &editor->getPresetBar() },
        { "turn over", &editor->getTurnOverButton() },
    };
    for (int i = 0; i < numKnobs; ++i)
    {
        const juce::String id (expectedKnobs[i].parameterID);
        controls.push_back ({ id, &editor->getKnob (i) });
        controls.push_back ({ id + " read-out", &editor->getReadout (i) });

        // A read-out sits over its knob, centred on it, as the skin labels them.
        const auto knob = editor->getKnob (i).getBounds();
        const auto readout = editor->getReadout (i).getBounds();
        EXPECT_LE (readout.getBottom(), knob.getY()) << id;
        EXPECT_GT (readout.getBottom(), knob.getY() - 30) << id;
        EXPECT_EQ (readout.getCentreX(), knob.getCentreX()) << id;
    }
    for (size_t a = 0; a < controls.size(); ++a)
    {
        const auto bounds = controls[a].second->getBounds();
        EXPECT_FALSE (bounds.isEmpty()) << controls[a].first;
        EXPECT_TRUE (window.contains (bounds)) << controls[a].first << " at " << bounds.toString();
        for (size_t b = a + 1; b < controls.size(); ++b)
            EXPECT_FALSE (bounds.intersects (controls[b].second->getBounds()))
                << controls[a].first << " overlaps " << controls[b].first;
    }
    // The room notice stands over the picture, where the message is read.
    EXPECT_TRUE (editor->getPictureArea().contains (editor->getRoomNotice().getBounds().toFloat()));
    // The browser and the prompt cover the window while open.
    EXPECT_EQ (editor->getRoomBrowser().getBounds(), window);
    EXPECT_EQ (editor->getPresetPrompt().getBounds(), window);

    // The button turning the frame over stands beside it.
    EXPECT_FALSE (editor->getPictureArea().intersects (editor->getTurnOverButton().getBounds().toFloat()));
    EXPECT_EQ (editor->getTurnOverButton().getBounds(), turnOverButtonBounds);

    // Z-order: the knobs, then the read-outs, the back of the picture frame (hidden while the picture
    // shows) and the button turning it over, the room selector, its buttons and its notice over the
    // picture, the preset bar, then the room browser and the preset prompt over everything (hidden
    // until opened or asking), the tooltips over those, and the focus ring over them all (hidden while
    // nothing has the keyboard).
    const std::vector<juce::Component*> afterKnobs{ &editor->getResponseView(),       &editor->getTurnOverButton(),
                                                    &editor->getRoomSelector(),       &editor->getLoadRoomButton(),
                                                    &editor->getPreviousRoomButton(), &editor->getNextRoomButton(),
                                                    &editor->getRoomNotice(),         &editor->getPresetBar(),
                                                    &editor->getRoomBrowser(),        &editor->getPresetPrompt(),
                                                    &editor->getTooltipWindow(),      &editor->getFocusRing() };
    ASSERT_EQ (editor->getNumChildComponents(), 2 * numKnobs + (int) afterKnobs.size());
    for (int i = 0; i < numKnobs; ++i)
    {
        EXPECT_EQ (editor->getChildComponent (i), &editor->getKnob (i));
        EXPECT_EQ (editor->getChildComponent (numKnobs + i), &editor->getReadout (i));
    }
    for (size_t i = 0; i < afterKnobs.size(); ++i)
        EXPECT_EQ (editor->getChildComponent (2 * numKnobs + (int) i), afterKnobs[i]);
    EXPECT_FALSE (editor->getResponseView().isVisible());
    EXPECT_FALSE (editor->getRoomNotice().isVisible());
    EXPECT_FALSE (editor->getRoomBrowser().isVisible());
    EXPECT_FALSE (editor->getPresetPrompt().isVisible());
    EXPECT_FALSE (editor->getFocusRing().isVisible());
}

TEST_F (EditorTest, KnobsAreRotaryWithoutTextBoxesAndBoundToTheirParameters)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& expected = expectedKnobs[i];
        SCOPED_TRACE (expected.parameterID);
        auto& knob = editor->getKnob (i);
        auto& p = parameter (processor, expected.parameterID);
        const auto range = p.getNormalisableRange();

        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Angles run clockwise from straight up, so the sweep is 1.6 pi, or 288 degrees, and its
        // middle, 2 pi, points straight up.
        EXPECT_NEAR (knob.getRotaryParameters().startAngleRadians, 1.2f * pi, 1e-5f);
        EXPECT_NEAR (knob.getRotaryParameters().endAngleRadians, 2.8f * pi, 1e-5f);
        EXPECT_DOUBLE_EQ (knob.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), range.end);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), expected.defaultValue);

        // A value set from the parameter side reaches the knob on the message thread.
        const float target = range.convertFrom0to1 (0.75f);
        // This test runs on the message thread, where the attachment updates the knob during the
        // call. No queue has to be run before the check.
        setParameter (processor, expected.parameterID, target);
        EXPECT_NEAR (knob.getValue(), target, 1e-3);
    }
}

TEST_F (EditorTest, LookAndFeelsAndColours)
{
    auto* large = dynamic_cast<LargeKnobLookAndFeel*> (&editor->getKnob (0).getLookAndFeel());
    auto* outline = dynamic_cast<OutlineKnobLookAndFeel*> (&editor->getKnob (inputKnob).getLookAndFeel());
    ASSERT_NE (large, nullptr);
    ASSERT_NE (outline, nullptr);
    // One instance per style.
    EXPECT_EQ (&editor->getKnob (1).getLookAndFeel(), large);
    // Comparing addresses shows that the small knobs share one object, not merely one class.
    for (int i = inputKnob; i < numKnobs; ++i)
        EXPECT_EQ (&editor->getKnob (i).getLookAndFeel(), outline) << expectedKnobs[i].parameterID;

    auto& selector = editor->getRoomSelector();
    EXPECT_NE (dynamic_cast<RoundedComboBoxLAF*> (&selector.getLookAndFeel()), nullptr);
    EXPECT_EQ (selector.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xFFFFFFFFu);
    // The alpha is zero, so the outline is invisible.
    EXPECT_EQ (selector.findColour (juce::ComboBox::outlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId).getARGB(), 0xFF000000u);
    EXPECT_TRUE (selector.getJustificationType() == juce::Justification::centred);

    for (int i = 0; i < numKnobs; ++i)
    {
        auto& readout = editor->getReadout (i);
        EXPECT_EQ (readout.findColour (juce::Label::textColourId).getARGB(), 0xFFFFFFFFu);
        EXPECT_TRUE (readout.getJustificationType() == juce::Justification::centred);
        EXPECT_TRUE (readout.isEditableOnSingleClick());
        EXPECT_TRUE (readout.isEditableOnDoubleClick());
        // Clicking elsewhere therefore keeps the typed text instead of dropping it.
        EXPECT_FALSE (readout.doesLossOfFocusDiscardChanges());
    }
}

//==============================================================================
TEST_F (EditorTest, ReadoutsShowTheDefaults)
{
    for (int i = 0; i < numKnobs; ++i)
        EXPECT_EQ (editor->getReadout (i).getText(), juce::String (expectedKnobs[i].defaultText))
            << expectedKnobs[i].parameterID;
    EXPECT_EQ (editor->getRoomSelector().getText(), juce::String ("Shallow Cave"));
}

TEST_F (EditorTest, ReadoutsFollowAutomationFromAnotherThread)
{
    struct Case
    {
        int knob;
        float value;
        const char* text;
    };
    // The last case shows the rounding: -23.996 with two decimals reads -24.00.
    const Case cases[] = { { 0, 25.0f, "25.00 %" },
                           { inputKnob, -6.0f, "-6.00 dB" },
                           { predelayKnob, 120.0f, "120.00 ms" },
                           { 6, 7.5f, "7.50 dB" },
                           { 9, -23.996f, "-24.00 dB" } };
    for (const auto& c : cases)
    {
        const char* id = expectedKnobs[c.knob].parameterID;
        setParameterFromAnotherThread (processor, id, c.value);
        // A change made off the message thread reaches the read-out through a posted message, so
        // the text is still the old one until the queue has run.
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_EQ (editor->getReadout (c.knob).getText(), juce::String (c.text)) << id;
    }
}

// In time with the song the pre-delay's read-out shows the note and the tempo it follows: the host's, the
// last it gave while it gives none, and 120 BPM before any; out of sync it shows and takes milliseconds
// again.
TEST_F (EditorTest, ThePreDelaysReadoutShowsTheNoteAndTheTempoInTimeWithTheSong)
{
    struct Host : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            if (bpm.has_value())
                info.setBpm (*bpm);
            return info;
        }
        std::optional<double> bpm;
    } host;
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    const auto play = [&]
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    };
    auto& readout = editor->getReadout (predelayKnob);
    const auto shows = [&] (const juce::String& text)
    { return quorl::test::dispatchMessagesUntil ([&] { return readout.getText() == text; }, 5000); };

    setParameter (processor, "sync", 1.0f);
    EXPECT_TRUE (shows (juce::String::fromUTF8 ("1/16 \xc2\xb7 120"))) << readout.getText();
    EXPECT_FALSE (readout.isEditableOnSingleClick() || readout.isEditableOnDoubleClick());

    setParameter (processor, "note", (float) quorl::noteValueNames().indexOf ("1/8D"));
    host.bpm = 93.5;
    play();
    EXPECT_TRUE (shows (juce::String::fromUTF8 ("1/8D \xc2\xb7 93.5"))) << readout.getText();
    EXPECT_EQ (readout.getTooltip(), "In time with the song at 93.5 BPM, the host's tempo");

    host.bpm.reset();
    play();
    EXPECT_TRUE (quorl::test::dispatchMessagesUntil (
        [&] { return readout.getTooltip().contains ("the last tempo the host gave"); }, 5000));
    EXPECT_EQ (readout.getText(), juce::String::fromUTF8 ("1/8D \xc2\xb7 93.5"));

    setParameter (processor, "sync", 0.0f);
    EXPECT_TRUE (shows ("20.00 ms")) << readout.getText();
    EXPECT_TRUE (readout.isEditableOnSingleClick());
    processor.setPlayHead (nullptr);
}

TEST_F (EditorTest, KnobsKeepShowingTheValueWhenAHostSendsNaN)
{
    // The attachments hand on what the host sent. A knob given NaN would compare unequal to itself on
    // every update, and its change messages would keep the message thread busy for good.
    setParameter (processor, "space", 12.0f);
    // Moves each knob away from its default, for example reverb to 26, length to 51 and input to
    // 1, so that falling back to the default would be noticed.
    for (int k = 0; k < numKnobs; ++k)
        setParameter (processor, expectedKnobs[k].parameterID, expectedKnobs[k].defaultValue * 0.5f + 1.0f);
    ASSERT_TRUE (drainMessageQueue());

    const auto sendFromAnotherThread = [] (juce::AudioProcessorParameter& p, float normalised)
    {
        std::thread automation ([&] { p.setValueNotifyingHost (normalised); });
        automation.join();
    };
    for (int k = 0; k < numKnobs; ++k)
    {
        const char* id = expectedKnobs[k].parameterID;
        const auto readout = editor->getReadout (k).getText();
        sendFromAnotherThread (parameter (processor, id), std::numeric_limits<float>::quiet_NaN());
        // A knob that kept posting changes to itself would stop the queue from ever emptying, and
        // this would fail.
        ASSERT_TRUE (drainMessageQueue()) << id;
        // NaN never equals anything, so this equality also shows that both the knob and the stored
        // parameter hold a real number.
        EXPECT_EQ (editor->getKnob (k).getValue(), parameterValue (processor, id)) << id;
        EXPECT_EQ (editor->getReadout (k).getText(), readout) << id;
    }
    sendFromAnotherThread (parameter (processor, "space"), std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (editor->getRoomSelector().getSelectedItemIndex(), 12);
}

TEST_F (EditorTest, TypingIntoAReadoutSetsTheParameter)
{
    struct Case
    {
        int knob;
        const char* typed;
        float expectedValue;
        const char* expectedText;
    };
    const Case cases[] = {
        { inputKnob, "-3", -3.0f, "-3.00 dB" },
        { inputKnob, "-3 dB", -3.0f, "-3.00 dB" },
        { inputKnob, "12dB", 12.0f, "12.00 dB" },
        { inputKnob, "loud", 0.0f, "0.00 dB" },
        { inputKnob, "7.456 dB", 7.456f, "7.46 dB" },
        { inputKnob, "40 dB", 24.0f, "24.00 dB" }, // beyond the range: clamped
        { inputKnob, "-99", -24.0f, "-24.00 dB" },
        { predelayKnob, "loud", 1.0f, "1.00 ms" }, // 0 is below the range
        { predelayKnob, "150 ms", 150.0f, "150.00 ms" },
        { 0, "12.5 %", 12.5f, "12.50 %" },
        { inputKnob, "1e99999999999", 5.0f, "5.00 dB" }, // no value: kept
        { inputKnob, "-3e-000000001 dB", 5.0f, "5.00 dB" },
        { inputKnob, "5.000", 5.0f, "5.00 dB" }, // the value it had: shown as a value again
    };
    for (const auto& c : cases)
    {
        const char* id = expectedKnobs[c.knob].parameterID;
        SCOPED_TRACE (testing::Message() << id << " \"" << c.typed << "\"");
        setParameter (processor, id, 5.0f);

        typeIntoReadout (c.knob, c.typed, juce::KeyPress::returnKey);

        EXPECT_NEAR (parameterValue (processor, id), c.expectedValue, 1e-3f);
        EXPECT_NEAR (editor->getKnob (c.knob).getValue(), c.expectedValue, 1e-3);
        EXPECT_EQ (editor->getReadout (c.knob).getText(), juce::String (c.expectedText));
        EXPECT_EQ (editor->getReadout (c.knob).getCurrentTextEditor(), nullptr);
    }
}

TEST_F (EditorTest, EscapeDiscardsTypedText)
{
    setParameter (processor, "input", 5.0f);
    typeIntoReadout (inputKnob, "-12", juce::KeyPress::escapeKey);

    // Had the text been committed, the parameter would be at -12.
    EXPECT_NEAR (parameterValue (processor, "input"), 5.0f, 1e-4f);
    EXPECT_EQ (editor->getReadout (inputKnob).getText(), juce::String ("5.00 dB"));
}

//==============================================================================
TEST_F (EditorTest, RoomSelectorListsTheThirtyRooms)
{
    auto& selector = editor->getRoomSelector();
    ASSERT_EQ (selector.getNumItems(), 30);
    for (int i = 0; i < 30; ++i)
    {
        // IDs are one above the index because a JUCE combo box uses 0 for no selection.
        EXPECT_EQ (selector.getItemId (i), i + 1);
        EXPECT_EQ (selector.getItemText (i), roomNames[i]);
    }
    EXPECT_EQ (selector.getItemText (0), juce::String ("Shallow Cave"));
    EXPECT_EQ (selector.getItemText (1), juce::String ("Glacier Cathedral"));
    EXPECT_EQ (selector.getItemText (29), juce::String ("Matchbox Chamber"));
    EXPECT_EQ (selector.getSelectedId(), 1);
}

// The list a click opens: a column for each size of room, in the table's order and by the same item IDs,
// so that every room is in view at once, and the user's room under the smallest; the room shown is ticked
// and choosing one sets "space".
TEST_F (EditorTest, TheRoomListShowsTheRoomsBySizeInAColumnEach)
{
    int next = 0;
    for (const auto& group : quorl::roomGroups)
    {
        EXPECT_EQ (group.firstRoom, next) << group.title;
        EXPECT_EQ (group.numRooms, 10) << group.title;
        next += group.numRooms;
    }
    EXPECT_EQ (next, numRooms);

    auto& selector = editor->getRoomSelector();
    selector.setSelectedId (15, juce::sendNotificationSync);
    const auto menu = selector.createMenu();
    std::vector<juce::String> headers;
    std::vector<int> ids, columnEnds;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSectionHeader)
            headers.push_back (item.text);
        else if (item.itemID >= 1 && item.itemID <= numRooms)
        {
            ids.push_back (item.itemID);
            EXPECT_EQ (item.text, roomNames[item.itemID - 1]);
            EXPECT_EQ (item.isTicked, item.itemID == 15) << item.text;
        }
        if (item.shouldBreakAfter)
            columnEnds.push_back (item.itemID);
    }
    EXPECT_EQ (headers, (std::vector<juce::String>{ "Large spaces", "Rooms", "Containers", "Your room" }));
    std::vector<int> everyId (numRooms);
    std::iota (everyId.begin(), everyId.end(), 1);
    EXPECT_EQ (ids, everyId);
    EXPECT_EQ (columnEnds, (std::vector<int>{ 10, 20 })) << "a column ends after each size but the last";

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().itemID == 8)
            items.getItem().action();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (parameterValue (processor, "space"), 7.0f);
    EXPECT_EQ (selector.getText(), roomNames[7]);
}

TEST_F (EditorTest, ChoosingARoomSetsSpace)
{
    // ID 5 is the item at index 4, and the parameter holds the index. The synchronous notification
    // completes before the next line reads it.
    editor->getRoomSelector().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (processor, "space"), 4.0f);
}

TEST_F (EditorTest, RoomSelectorAndPictureFollowSpaceFromAnotherThread)
{
    setParameterFromAnotherThread (processor, "space", 7.0f);
    ASSERT_TRUE (drainMessageQueue());
    // Draining delivers the selector's update, but the picture follows a change from another
    // thread only when the window next polls, so the loop has to run for longer than one period.
    dispatchMessagesFor (pollPeriod);

    EXPECT_EQ (editor->getRoomSelector().getSelectedId(), 8);
    EXPECT_EQ (editor->getRoomSelector().getText(), juce::String ("Old Water Reservoir"));
    EXPECT_TRUE (showsRoomPicture (7));
}

TEST_F (EditorTest, TwoQuickChangesEndWithTheLaterRoom)
{
    setParameterFromAnotherThread (processor, "space", 3.0f);
    setParameterFromAnotherThread (processor, "space", 27.0f);
    // The queue does not run between the two changes, so the window has both to deal with at once
    // and must settle on the second.
    ASSERT_TRUE (drainMessageQueue());
    dispatchMessagesFor (pollPeriod);

    EXPECT_EQ (editor->getRoomSelector().getText(), juce::String ("Tin Can Telephone"));
    EXPECT_TRUE (showsRoomPicture (27));
}

TEST_F (EditorTest, OpeningShowsTheCurrentRoomAtOnce)
{
    // The editor has to close first, since opening would otherwise return the same one. After
    // reopening no messages are run, so the room must already be right when the constructor
    // finishes.
    editor.reset();
    setParameterFromAnotherThread (processor, "space", 29.0f);
    open();

    EXPECT_EQ (editor->getRoomSelector().getText(), juce::String ("Matchbox Chamber"));
    EXPECT_TRUE (showsRoomPicture (29));
}

TEST_F (EditorTest, PictureUpdateWaitsForTheMessageLoop)
{
    // A change on the message thread posts the picture update rather than decoding during the click.
    editor->getRoomSelector().setSelectedId (2, juce::sendNotificationSync);
    // The selection has changed, yet the old picture must still show until the queue runs.
    EXPECT_TRUE (showsRoomPicture (0));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (showsRoomPicture (1));
}

TEST_F (EditorTest, RoomIndexOutOfRangeShowsTheSkin)
{
    // The two values just outside the valid indices, 0 to 29.
    for (const int roomIndex : { -1, 30 })
    {
        SCOPED_TRACE (roomIndex);
        editor->updateRoomImage (roomIndex);
        const auto bare = snapshot();
        // An 11 x 11 grid inside the picture area. Columns 250 to 550 lie between the two large
        // knobs, which end at 244 and start at 556, so only skin should appear.
        for (int y = 190; y <= 490; y += 30)
            for (int x = 250; x <= 550; x += 30)
                ASSERT_TRUE (near (bare.getPixelAt (x, y), skinUnder (x, y), 8)) << x << ", " << y;
        // A valid index afterwards must bring the picture back.
        editor->updateRoomImage (0);
        EXPECT_TRUE (showsRoomPicture (0));
    }
}

//==============================================================================
TEST_F (EditorTest, SkinIsDrawnAtHalfScale)
{
    ASSERT_EQ (skin().getWidth(), 1600);
    ASSERT_EQ (skin().getHeight(), 1200);

    // Everything outside the controls and the picture is skin.
    auto covered = juce::RectangleList<int> (roomSelectorBounds);
    covered.add (presetBarBounds);
    covered.add (turnOverButtonBounds);
    for (auto* roomButton : std::initializer_list<juce::Component*>{
             &editor->getLoadRoomButton(), &editor->getPreviousRoomButton(), &editor->getNextRoomButton() })
        covered.add (roomButton->getBounds());
    for (const auto& k : expectedKnobs)
    {
        covered.add (k.knob);
        covered.add (k.readout);
    }
    covered.add (pictureWindow (800, 600).getSmallestIntegerContainer());

    const auto window = snapshot();
    int checked = 0, worst = 0;
    double total = 0.0;
    for (int y = 1; y < 599; y += 3)
        for (int x = 1; x < 799; x += 3)
        {
            if (covered.intersectsRectangle ({ x - 2, y - 2, 5, 5 }))
                continue;
            const int distance = colourDistance (window.getPixelAt (x, y), skinUnder (x, y));
            worst = juce::jmax (worst, distance);
            total += distance;
            ++checked;
        }
    ASSERT_GT (checked, 0);
    EXPECT_LT (total / checked, 2.0);
    EXPECT_LE (worst, 24);
}

TEST_F (EditorTest, LargeKnobsInTheWindow)
{
    struct Case
    {
        int knob;
        float value;
        juce::Point<float> dot; // in the knob's own coordinates
    };
    // The dot circles the centre (100, 100) at a radius of 77.8. At 50 % it is straight up, at 100
    // - 77.8 = 22.2. At 0 % the angle is 1.2 pi, which gives x = 100 - 0.588 * 77.8 = 54.3 and y =
    // 100 + 0.809 * 77.8, about 163. At 100 % it is the mirror image.
    const Case cases[] = {
        { 0, 50.0f, { 100.0f, 22.2f } }, { 0, 0.0f, { 54.3f, 163.0f } },  { 0, 100.0f, { 145.7f, 163.0f } },
        { 1, 0.0f, { 54.3f, 163.0f } },  { 1, 50.0f, { 100.0f, 22.2f } },
    };
    const juce::Colour white (0xFFFFFFFF), black (0xFF000000);

    for (const auto& c : cases)
    {
        const auto origin = expectedKnobs[c.knob].knob.getPosition().toFloat();
        SCOPED_TRACE (testing::Message() << expectedKnobs[c.knob].parameterID << " at " << c.value);
        setParameter (processor, expectedKnobs[c.knob].parameterID, c.value);
        const auto window = snapshot();
        // Turns a point in the knob into a window pixel by adding the knob's position and cutting
        // off the fraction.
        const auto at = [&] (juce::Point<float> p)
        { return window.getPixelAt ((int) (origin.x + p.x), (int) (origin.y + p.y)); };

        EXPECT_TRUE (near (at (c.dot), white, 3));
        // The disc must be black at its centre and below it, with a white rim at both sides. None
        // of this depends on the value.
        EXPECT_TRUE (near (at ({ 100.0f, 100.0f }), black, 3));
        EXPECT_TRUE (near (at ({ 100.0f, 150.0f }), black, 3));
        EXPECT_TRUE (near (at ({ 1.5f, 100.5f }), white, 3));
        EXPECT_TRUE (near (at ({ 198.5f, 100.5f }), white, 3));
        // Beyond the rim the skin shows (the inner corners lie over the picture).
        const auto corner = (origin + juce::Point<float> (c.knob == 0 ? 4.0f : 196.0f, 4.0f)).toInt();
        // The left knob is probed at its top left corner and the right one at its top right, the
        // outer sides. Such a point is about 136 from the centre of a disc of radius 100.
        EXPECT_TRUE (near (window.getPixelAt (corner.x, corner.y), skinUnder (corner.x, corner.y), 8));
    }
}

TEST_F (EditorTest, SmallKnobsInTheWindow)
{
    // The input knob at 0 dB points straight up from (86, 544); its circle has radius 16.15.
    const auto window = snapshot();
    // Thin lines can fall between two pixels and be shared by both, so the brighter of the
    // neighbours is what counts.
    const auto brightest = [&] (std::initializer_list<juce::Point<int>> points)
    {
        int best = 0;
        for (const auto p : points)
            best = juce::jmax (best, brightness (window.getPixelAt (p.x, p.y)));
        return best;
    };

    // Two points on the pointer, 8 and 13 pixels above the centre, then the circle itself at its
    // left, right and bottom, about 16 pixels out.
    EXPECT_GT (brightest ({ { 85, 536 }, { 86, 536 } }), 180);
    EXPECT_GT (brightest ({ { 85, 531 }, { 86, 531 } }), 180);
    EXPECT_GT (brightest ({ { 69, 544 }, { 70, 544 } }), 140);
    EXPECT_GT (brightest ({ { 101, 544 }, { 102, 544 } }), 140);
    EXPECT_GT (brightest ({ { 86, 560 }, { 86, 559 } }), 140);
    // No body: below the centre, inside the circle, the skin shows.
    for (const auto p : { juce::Point<int> (86, 552), { 78, 548 }, { 94, 548 } })
        EXPECT_TRUE (near (window.getPixelAt (p.x, p.y), skinUnder (p.x, p.y), 8)) << p.toString();
}

TEST_F (EditorTest, RoomSelectorBoxInTheWindow)
{
    const auto window = snapshot();
    const juce::Colour white (0xFFFFFFFF);

    // Three points near the edges and one in the open area left of the chevron, clear of the
    // centred text.
    for (const auto p : { juce::Point<int> (249, 133), { 300, 115 }, { 555, 150 }, { 510, 133 } })
        EXPECT_TRUE (near (window.getPixelAt (p.x, p.y), white, 3)) << p.toString();
    // The chevron through (528.2, 128.6), (537, 137.4), (545.8, 128.6).
    EXPECT_GT (darkness (window.getPixelAt (530, 130)), 170);
    // A darkness above 170 means that no channel reaches 85. This point sits just above the
    // chevron's tip.
    EXPECT_GT (darkness (window.getPixelAt (537, 136)), 170);
    EXPECT_GT (darkness (window.getPixelAt (543, 130)), 170);
    // Rounded corners: the skin shows at the box's very corners.
    for (const auto p : { juce::Point<int> (239, 111), { 558, 111 }, { 239, 154 }, { 558, 154 } })
        EXPECT_TRUE (near (window.getPixelAt (p.x, p.y), skinUnder (p.x, p.y), 8)) << p.toString();
}

TEST_F (EditorTest, PictureFillsItsRoundedFrame)
{
    // In an 800 x 600 window the frame is (237.05, 174.55) to (563, 500.5) with corner radius 13:
    // the 3 x 3 patches around these corner points lie outside the radius, those around the edge
    // points inside the frame.
    const auto corners = { juce::Point<int> (238, 175), { 561, 175 }, { 238, 499 }, { 561, 499 } };
    const auto edges = { juce::Point<int> (400, 176), { 400, 498 }, { 239, 450 }, { 560, 450 } };

    // If the picture looked like the skin at a corner, the check could not tell a rounded corner
    // from a square one.
    const int room = roomUnlikeTheSkinAt (corners);
    ASSERT_GE (room, 0) << "every room's picture looks like the skin in some corner";
    editor->updateRoomImage (room);

    const auto window = snapshot();
    // Takes the picture out and puts the same room back, so this and the first snapshot differ
    // only in the picture.
    const auto bare = snapshotWithoutPicture (room);
    const auto reference = pictureStretchedOverItsWindow (roomPicture (room), 800, 600);

    EXPECT_LT (meanDistanceInsidePicture (window, reference, controlBounds()), 2.0);
    for (const auto p : edges)
        EXPECT_LT (patchDistance (window, reference, p), 4.0) << p.toString();
    // At the top left the arc's centre is (250.05, 187.55). The patch reaches to about (240, 177),
    // which is still 14.6 away and so outside the radius of 13. Only skin may show there.
    for (const auto p : corners)
        EXPECT_LT (patchDistance (window, bare, p), 2.0) << p.toString();
}

TEST_F (EditorTest, PictureScalesWithTheWindow)
{
    // Twice the size: the skin at full scale, the frame at skin pixels with corner radius 26.
    const auto corners = { juce::Point<int> (478, 353), { 1121, 353 }, { 478, 996 }, { 1121, 996 } };
    // The search compares at the window's current size, so it has to run with these 800 x 600
    // points before the window grows.
    const int room = roomUnlikeTheSkinAt ({ { 238, 175 }, { 561, 175 }, { 238, 499 }, { 561, 499 } });
    ASSERT_GE (room, 0);
    editor->updateRoomImage (room);
    editor->setSize (1600, 1200);

    const auto window = snapshot();
    const auto reference = pictureStretchedOverItsWindow (roomPicture (room), 1600, 1200);
    EXPECT_LT (meanDistanceInsidePicture (window, reference, controlBounds()), 2.0);
    // At this size one window pixel is one skin pixel, so they are compared directly, without
    // averaging and with a tighter tolerance.
    for (const auto p : corners)
        EXPECT_TRUE (near (window.getPixelAt (p.x, p.y), skin().getPixelAt (p.x, p.y), 2)) << p.toString();
    for (const auto p : { juce::Point<int> (10, 10), { 1590, 700 }, { 800, 1100 } })
        EXPECT_TRUE (near (window.getPixelAt (p.x, p.y), skin().getPixelAt (p.x, p.y), 2)) << p.toString();

    // The controls grow with it.
    EXPECT_EQ (areaInWindow (editor->getKnob (0)), expectedKnobs[0].knob.toFloat() * 2.0f);
    EXPECT_EQ (areaInWindow (editor->getRoomSelector()), roomSelectorBounds.toFloat() * 2.0f);
}

TEST_F (EditorTest, EveryScaleDrawsTheSameLayoutAsOne)
{
    // The 800 x 600 window drawn through a scale is what the window at that scale must show: the
    // same layout, text and strokes, with the skin and the picture from their full-resolution images.
    for (const float scale : { 0.75f, 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        editor->setSize (800, 600);
        const auto reference = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

        editor->setSize (juce::roundToInt (800 * scale), juce::roundToInt (600 * scale));
        EXPECT_FLOAT_EQ (editor->getScale(), scale);
        const auto window = snapshot();
        ASSERT_EQ (window.getBounds(), reference.getBounds());

        int differing = 0, worst = 0;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
            {
                const int distance = colourDistance (window.getPixelAt (x, y), reference.getPixelAt (x, y));
                worst = juce::jmax (worst, distance);
                differing += distance > 2 ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << "worst difference " << worst;

        for (int i = 0; i < numKnobs; ++i)
        {
            EXPECT_EQ (areaInWindow (editor->getKnob (i)), expectedKnobs[i].knob.toFloat() * scale);
            EXPECT_EQ (areaInWindow (editor->getReadout (i)), expectedKnobs[i].readout.toFloat() * scale);
        }
        EXPECT_EQ (areaInWindow (editor->getRoomSelector()), roomSelectorBounds.toFloat() * scale);
        EXPECT_EQ (areaInWindow (editor->getPresetBar()), presetBarBounds.toFloat() * scale);
    }
}

TEST_F (EditorTest, LargeKnobAt150PercentFromItsOwnGeometry)
{
    // The reverb knob's dot at 50 % sits at (100, 22.2) of the 200-pixel knob: at 150 % the window
    // shows it at 1.5 times the knob's position plus 1.5 times that, and the disc stays black.
    editor->setSize (1200, 900);
    const auto window = snapshot();
    const auto at = [&] (juce::Point<float> inKnob)
    {
        // For the dot this is (44 + 100, 213 + 22.2) * 1.5 = (216, 352.8), read at pixel (216,
        // 352).
        const auto p = (expectedKnobs[0].knob.getPosition().toFloat() + inKnob) * 1.5f;
        return window.getPixelAt ((int) p.x, (int) p.y);
    };
    EXPECT_TRUE (near (at ({ 100.0f, 22.2f }), juce::Colour (0xFFFFFFFF), 3));
    EXPECT_TRUE (near (at ({ 100.0f, 100.0f }), juce::Colour (0xFF000000), 3));
    EXPECT_TRUE (near (at ({ 1.5f, 100.0f }), juce::Colour (0xFFFFFFFF), 3));
}

TEST_F (EditorTest, HostContentScaleComesOnTopOfTheWindowsOwnSize)
{
    // A VST3 host asking for a content scale has JUCE's wrapper call setScaleFactor: the editor keeps
    // its own size, and so does what the project saves.
    editor->setSize (1000, 750);
    editor->setScaleFactor (1.5f);

    EXPECT_EQ (editor->getWidth(), 1000);
    // 1000 / 800 = 1.25 is the window's own scale. The host's factor of 1.5 shows only in the
    // outer bounds, 1000 * 1.5 by 750 * 1.5.
    EXPECT_FLOAT_EQ (editor->getScale(), 1.25f);
    EXPECT_FLOAT_EQ (processor.getEditorScale().get(), 1.25f);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 1500, 1125));
    EXPECT_EQ (editor->getScreenBounds().getWidth(), 1500) << "the host sees the scaled size";
    editor->setScaleFactor (1.0f);
}

//==============================================================================
TEST_F (EditorTest, AutomatingSpaceWithTheWindowOpenAllocatesNothingOnTheAudioThread)
{
    processor.setRateAndBufferSizeDetails (48000.0, 128);
    processor.prepareToPlay (48000.0, 128);
    ASSERT_TRUE (drainMessageQueue());

    std::thread audio (
        [this]
        {
            // The buffers are created before any guard exists, so their allocations are not
            // counted.
            juce::AudioBuffer<float> block (2, 128);
            juce::MidiBuffer midi;
            // The room selector's own attachment posts one message per change; let its queue settle first.
            setParameter (processor, "space", 3.0f);
            for (int i = 0; i < 200; ++i)
            {
                block.clear();
                // A new guard for each pass covers both the parameter change, with whatever
                // listeners do during that call, and the block. A failed check names the change at
                // fault.
                const quorl::test::AllocationGuard guard;
                setParameter (processor, "space", (float) (i % 30));
                processor.processBlock (block, midi);
                // A failed assertion here leaves only the lambda, so the thread still ends and can
                // be joined.
                ASSERT_EQ (guard.allocations(), 0) << "change " << i;
                ASSERT_EQ (guard.deallocations(), 0) << "change " << i;
            }
        });
    // The message loop keeps running, as in a host, while the audio thread automates.
    dispatchMessagesFor (400);
    // The processor must not be released while the other thread is still processing.
    audio.join();
    processor.releaseResources();
}

//==============================================================================
namespace
{
// Memory the test owns, so that what becomes of a closed editor can be observed.
struct EditorStorage
{
    // Raw bytes with the editor's size and alignment. An editor is constructed in them and
    // destroyed by an explicit destructor call, after which the memory is still allocated and may
    // be reused or read.
    alignas (QuorlAudioProcessorEditor) std::byte bytes[sizeof (QuorlAudioProcessorEditor)];
};

// The counter is atomic because parameter changes reach listeners on whichever thread makes them.
struct CountingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String&, float) override { ++calls; }
    std::atomic<int> calls{ 0 };
};
} // namespace

TEST (EditorLifetime, ClosedEditorsLeaveNoListenerBehind)
{
    QuorlAudioProcessor processor;
    auto storage = std::make_unique<EditorStorage>();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        auto* editor = new (storage->bytes) QuorlAudioProcessorEditor (processor, processor.apvts);
        // Listeners are registered by the address of this base part, which need not be the
        // editor's own address. It must be worked out while the editor is alive.
        auto* listenerPart =
            reinterpret_cast<std::byte*> (static_cast<juce::AudioProcessorValueTreeState::Listener*> (editor));
        editor->~QuorlAudioProcessorEditor();

        // A registration left behind would now reach this stand-in instead of the editor.
        auto* standIn = new (listenerPart) CountingListener();
        // One change comes from this thread and one from another, with neighbouring values: 2 and
        // 3 in round 1, and 0 and 1 again in round 15. The second always differs from the first,
        // so a real change takes place in each round.
        setParameter (processor, "space", (float) ((2 * round) % 30));
        setParameterFromAnotherThread (processor, "space", (float) ((2 * round + 1) % 30));
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_EQ (standIn->calls.load(), 0);
        standIn->~CountingListener();
    }
}

TEST (EditorLifetime, ClosedEditorsLeaveNoLookAndFeelBehind)
{
    QuorlAudioProcessor processor;
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<QuorlAudioProcessorEditor> editor (
            dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());

        std::vector<juce::WeakReference<juce::LookAndFeel>> lookAndFeels;
        for (int i = 0; i < numKnobs; ++i)
            lookAndFeels.emplace_back (&editor->getKnob (i).getLookAndFeel());
        lookAndFeels.emplace_back (&editor->getRoomSelector().getLookAndFeel());
        lookAndFeels.emplace_back (&editor->getPresetBar().getLookAndFeel());

        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        for (const auto& lookAndFeel : lookAndFeels)
            EXPECT_EQ (lookAndFeel.get(), nullptr);
    }
    ASSERT_TRUE (drainMessageQueue());
}

TEST (EditorLifetime, SpaceChangePostedJustBeforeCloseDoesNothingAfterIt)
{
    QuorlAudioProcessor processor;
    auto storage = std::make_unique<EditorStorage>();
    auto* editor = new (storage->bytes) QuorlAudioProcessorEditor (processor, processor.apvts);
    ASSERT_TRUE (drainMessageQueue());

    setParameter (processor, "space", 12.0f);                  // a pick in the window posts the picture update
    setParameterFromAnotherThread (processor, "space", 13.0f); // marked for the window's poll
    // Destroyed with one update still in the queue and one change waiting for a poll that will not
    // come.
    editor->~QuorlAudioProcessorEditor();

    // Any write into the closed editor's memory by the posted update would show up here.
    std::fill (std::begin (storage->bytes), std::end (storage->bytes), std::byte{ 0 });
    // Delivers what was posted before the close. The bytes were zeroed first, so a changed value
    // in them would reveal a late write.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (std::all_of (std::begin (storage->bytes), std::end (storage->bytes),
                              [] (std::byte b) { return b == std::byte{ 0 }; }));
}

//==============================================================================
namespace
{
juce::MemoryBlock savedState (QuorlAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void restore (QuorlAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// What the plug-in saved before it remembered its size: the parameter tree, here with the revision of
// the rooms' responses that every state now names.
juce::MemoryBlock stateWithoutSize (QuorlAudioProcessor& processor)
{
    auto tree = processor.apvts.copyState();
    tree.setProperty ("responsesRevision", processor.getRoomChoice().getResponsesRevision(), nullptr);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), state);
    return state;
}

// The caller owns the editor and must close it before the processor goes away.
std::unique_ptr<QuorlAudioProcessorEditor> openEditor (QuorlAudioProcessor& processor)
{
    return std::unique_ptr<QuorlAudioProcessorEditor> (
        dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
}
} // namespace

TEST (EditorSize, AStateSavedAt150PercentReopensAt150Percent)
{
    QuorlAudioProcessor saved;
    setParameter (saved, "reverb", 35.0f);
    {
        // The scope closes the editor before the state is saved, so the size has to come from what
        // the processor remembers.
        auto editor = openEditor (saved);
        editor->setSize (1200, 900);
    }
    const auto state = savedState (saved);
    EXPECT_TRUE (
        juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->hasAttribute ("editorScale"));

    QuorlAudioProcessor reopened;
    // Restored before any window exists, so the editor must open at the saved size rather than be
    // resized later.
    restore (reopened, state);
    auto editor = openEditor (reopened);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1200, 900));
    EXPECT_EQ (parameterValue (reopened, "reverb"), 35.0f);
    editor.reset();
    ASSERT_TRUE (drainMessageQueue());
}

TEST (EditorSize, AStateSavedAt100PercentIsWhatEarlierVersionsSaved)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "reverb", 35.0f);
    auto editor = openEditor (processor);
    // Going to 125 % and back shows that a size of 100 % is left out of the state even after
    // another one was in use.
    editor->setSize (1000, 750);
    editor->setSize (800, 600);
    EXPECT_TRUE (savedState (processor) == stateWithoutSize (processor));
    editor.reset();
    ASSERT_TRUE (drainMessageQueue());
}

TEST (EditorSize, AProjectOpenedAt150PercentAndSizedTo100PercentReopensAt100Percent)
{
    QuorlAudioProcessor source;
    source.getEditorScale().set (1.5f);
    QuorlAudioProcessor processor;
    restore (processor, savedState (source));
    {
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getWidth(), 1200);
        editor->setSize (800, 600);
    }
    // What the restored tree held is not saved again.
    const auto state = savedState (processor);
    EXPECT_FALSE (
        juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->hasAttribute ("editorScale"));
    QuorlAudioProcessor reopened;
    restore (reopened, state);
    EXPECT_EQ (openEditor (reopened)->getWidth(), 800);
    ASSERT_TRUE (drainMessageQueue());
}

TEST (EditorSize, OlderStatesOpenAt100PercentWithTheirParameters)
{
    QuorlAudioProcessor older;
    setParameter (older, "space", 27.0f);
    const auto state = stateWithoutSize (older);

    // Even an instance that was just at 200 % takes the older state's size, which is 100 %.
    QuorlAudioProcessor reopened;
    reopened.getEditorScale().set (2.0f);
    restore (reopened, state);
    auto editor = openEditor (reopened);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (parameterValue (reopened, "space"), 27.0f);
    editor.reset();
    ASSERT_TRUE (drainMessageQueue());
}

TEST (EditorSize, SavedSizesOutsideTheRangeAreLimitedAndNonsenseOpensAt100Percent)
{
    struct Case
    {
        const char* saved;
        float scale;
        int width;
    };
    // Numbers are limited to 0.75 to 2 and the width is 800 times the result, so 0.5 opens at 600
    // and 7 at 1600. Negative, non-finite and non-numeric entries count as 1.
    const Case cases[] = {
        { "1.25", 1.25f, 1000 }, { "0.5", 0.75f, 600 }, { "7", 2.0f, 1600 },    { "nan", 1.0f, 800 },
        { "inf", 1.0f, 800 },    { "-1.5", 1.0f, 800 }, { "large", 1.0f, 800 }, { "", 1.0f, 800 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        QuorlAudioProcessor processor;
        auto xml = processor.apvts.copyState().createXml();
        // Written as text into the parameter tree's XML, which allows values the plug-in itself
        // would not save.
        xml->setAttribute ("editorScale", c.saved);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);

        restore (processor, state);
        // The scale is already limited when the state is restored, before a window is opened.
        EXPECT_FLOAT_EQ (processor.getEditorScale().get(), c.scale);
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getWidth(), c.width);
    }
    ASSERT_TRUE (drainMessageQueue());
}

TEST (EditorSize, AnOpenWindowTakesTheSizeOfARestoredStateOnce)
{
    QuorlAudioProcessor source;
    source.getEditorScale().set (1.5f);
    const auto at150 = savedState (source);

    QuorlAudioProcessor processor;
    auto editor = openEditor (processor);
    // As hosts restore a project: possibly from a thread other than the message thread.
    std::thread host ([&] { restore (processor, at150); });
    host.join();
    // The restore ran on another thread, so the window takes the new size only while messages are
    // dispatched. 800 * 1.5 gives 1200.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return editor->getWidth() == 1200; }));
    EXPECT_EQ (editor->getHeight(), 900);

    // Afterwards the window's own size counts again: the poll does not pull it back.
    editor->setSize (1000, 750);
    // Waits for longer than one poll. A restored size that was still pending would pull the window
    // back to 1200 in that time.
    dispatchMessagesFor (pollPeriod);
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_FLOAT_EQ (processor.getEditorScale().get(), 1.25f);
    editor.reset();
    ASSERT_TRUE (drainMessageQueue());
}

//==============================================================================
TEST_F (EditorTest, FocusGoesAlongThePresetBarToTheRoomRowThenEachKnobAndItsReadoutLeftToRight)
{
    // The buttons stepping through the user's room's folder come after the selector once they are on
    // (the user's room tests show that); with no room of the user's they are off and skipped. The frame's
    // button follows the room row; the controls on the frame's back are skipped while the picture shows.
    auto& bar = editor->getPresetBar();
    std::vector<juce::Component*> expected{ &bar.getPreviousButton(),   &bar.getMenuButton(),
                                            &bar.getNextButton(),       &editor->getLoadRoomButton(),
                                            &editor->getRoomSelector(), &editor->getTurnOverButton() };
    for (int i = 0; i < numKnobs; ++i)
    {
        expected.push_back (&editor->getKnob (i));
        expected.push_back (&editor->getReadout (i));
    }

    // The order Tab follows, kept inside the window (assistive technology's order is tested with
    // the accessibility handlers).
    EXPECT_EQ (editor->createKeyboardFocusTraverser()->getAllComponents (editor.get()), expected);
    EXPECT_TRUE (editor->isKeyboardFocusContainer());
}

TEST_F (EditorTest, ArrowKeysMoveAKnobByOnePercentOfItsRangeAndStepThroughTheRooms)
{
    struct Case
    {
        int knob;
        int key;
        float from, to;
    };
    // One step is a hundredth of the range: 48 dB gives 0.48, and the pre-delay, from 1 to 200 ms,
    // gives 1.99. At the lower end a step down leaves the value where it is.
    const Case cases[] = {
        { 0, juce::KeyPress::upKey, 50.0f, 51.0f },
        { 0, juce::KeyPress::downKey, 50.0f, 49.0f },
        { inputKnob, juce::KeyPress::rightKey, 0.0f, 0.48f },
        { inputKnob, juce::KeyPress::leftKey, -24.0f, -24.0f },
        { predelayKnob, juce::KeyPress::upKey, 20.0f, 21.99f },
    };
    for (const auto& c : cases)
    {
        const char* id = expectedKnobs[c.knob].parameterID;
        SCOPED_TRACE (testing::Message() << id << " from " << c.from);
        setParameter (processor, id, c.from);
        auto& knob = editor->getKnob (c.knob);
        EXPECT_TRUE (knob.getWantsKeyboardFocus());
        // The key is passed straight to the knob, which returns true when it has used it. Without
        // a window on screen no real key press would arrive.
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (c.key)));
        EXPECT_NEAR (parameterValue (processor, id), c.to, 1e-3f);
        EXPECT_EQ (editor->getReadout (c.knob).getText(), knob.getTextFromValue (c.to));
    }

    // The room selector steps through the rooms.
    auto& selector = editor->getRoomSelector();
    EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    ASSERT_TRUE (drainMessageQueue()); // the selector reports a change asynchronously
    EXPECT_EQ (parameterValue (processor, "space"), 1.0f);
    // The first step has been delivered by now, so this one starts from room 1 and must lead back
    // to 0.
    EXPECT_TRUE (selector.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (parameterValue (processor, "space"), 0.0f);
}
