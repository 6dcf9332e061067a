// The focus ring: the shape each look-and-feel gives its controls, the ring drawn round it, and the ring
// in the window on every kind of control at every size. Walking the window with Tab on a display is
// checked with the accessibility tests.
#include "MessagePump.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

using quorl::test::drainMessageQueue;

namespace
{
const juce::Colour accent = quorl::SkinColours::accent;

int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// Whether some pixel within `radius` of `centre` is the accent.
bool accentNear (const juce::Image& image, juce::Point<float> centre, int radius = 1)
{
    const auto c = centre.roundToInt();
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (distance (image.getPixelAt (c.x + dx, c.y + dy), accent) <= 40)
                return true;
    return false;
}

// Whether some pixel next to `centre` is clearly nearer the accent in `image` than in `before`: a line
// of 1.5 pixels (at 75 %) covers no pixel whole.
bool turnedToTheAccentNear (const juce::Image& image, const juce::Image& before, juce::Point<float> centre)
{
    const auto c = centre.roundToInt();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (distance (image.getPixelAt (c.x + dx, c.y + dy), accent) + 60 <
                distance (before.getPixelAt (c.x + dx, c.y + dy), accent))
                return true;
    return false;
}

struct ShapeCase
{
    const char* what;
    std::function<std::unique_ptr<juce::LookAndFeel>()> lookAndFeel;
    std::function<std::unique_ptr<juce::Component>()> control;
    juce::Rectangle<int> bounds;
    juce::Rectangle<float> area;
    float cornerRadius, gap;
};
} // namespace

TEST (FocusRing, FollowsTheShapeEachLookAndFeelDrawsAndKeepsClearOfNeighbours)
{
    const auto slider = [] { return std::make_unique<juce::Slider>(); };
    const auto button = [] { return std::make_unique<juce::TextButton>(); };
    const ShapeCase cases[] = {
        { "large knob: its disc",
          [] { return std::make_unique<LargeKnobLookAndFeel>(); },
          slider,
          { 0, 0, 200, 200 },
          { 1.0f, 1.0f, 198.0f, 198.0f },
          99.0f,
          2.5f },
        // The circle sits one unit low; the ring reaches the read-out above by under a unit.
        { "small knob: its circle",
          [] { return std::make_unique<OutlineKnobLookAndFeel>(); },
          slider,
          { 0, 0, 38, 38 },
          { 2.85f, 3.85f, 32.3f, 32.3f },
          16.15f,
          2.5f },
        { "room selector: its box",
          [] { return std::make_unique<RoundedComboBoxLAF>(); },
          [] { return std::make_unique<juce::ComboBox>(); },
          { 0, 0, 320, 44 },
          { 0.0f, 0.0f, 320.0f, 44.0f },
          10.0f,
          3.0f },
        // Buttons stand 4 units apart in the preset bar and the room row: a gap of 1.5 and a line of 2.
        { "button: its pill",
          [] { return std::make_unique<PresetBarLookAndFeel>(); },
          button,
          { 0, 0, 34, 34 },
          { 0.5f, 0.5f, 33.0f, 33.0f },
          8.0f,
          1.5f },
        { "another control of the cards: its bounds",
          [] { return std::make_unique<PresetBarLookAndFeel>(); },
          [] { return std::make_unique<juce::TextEditor>(); },
          { 0, 0, 100, 24 },
          { 0.0f, 0.0f, 100.0f, 24.0f },
          3.0f,
          1.0f },
        { "read-out (JUCE's look): its bounds",
          [] { return std::make_unique<juce::LookAndFeel_V4>(); },
          [] { return std::make_unique<juce::Label>(); },
          { 0, 0, 68, 18 },
          { 0.0f, 0.0f, 68.0f, 18.0f },
          3.0f,
          1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lookAndFeel = c.lookAndFeel();
        const auto control = c.control();
        control->setLookAndFeel (lookAndFeel.get());
        control->setBounds (c.bounds);
        const auto shape = quorl::controlShapeOf (*control);
        EXPECT_NEAR (shape.area.getX(), c.area.getX(), 1e-4f);
        EXPECT_NEAR (shape.area.getY(), c.area.getY(), 1e-4f);
        EXPECT_NEAR (shape.area.getWidth(), c.area.getWidth(), 1e-4f);
        EXPECT_NEAR (shape.area.getHeight(), c.area.getHeight(), 1e-4f);
        EXPECT_NEAR (shape.cornerRadius, c.cornerRadius, 1e-4f);
        EXPECT_FLOAT_EQ (shape.gap, c.gap);
        // The ring's line (2 units) starts at the gap and ends a unit and a half short of a neighbour 4 units
        // away at most, at any size.
        for (const float scale : { 0.75f, 1.0f, 2.0f })
            EXPECT_NEAR (quorl::focusRingArea (shape, scale).getX(), shape.area.getX() - (c.gap + 2.0f) * scale, 1e-3f)
                << "at " << scale;
        control->setLookAndFeel (nullptr);
    }
}

TEST (FocusRing, IsALineOfTheAccentRoundTheShapeAtEverySize)
{
    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // A 40-unit disc, as the window draws it at `scale`, centred in the image.
        const float size = 40.0f * scale, gap = 2.5f * scale, line = 2.0f * scale;
        const quorl::ControlShape shape{
            juce::Rectangle<float> (size, size).withCentre ({ 60.0f * scale, 60.0f * scale }), 20.0f, 2.5f
        };
        juce::Image image (juce::Image::RGB, (int) (120 * scale), (int) (120 * scale), true);
        {
            juce::Graphics g (image);
            g.fillAll (quorl::SkinColours::ink);
            quorl::drawFocusRing (g, shape, scale);
        }
        const auto centre = shape.area.getCentre();
        const float ringRadius = size * 0.5f + gap + line * 0.5f;
        for (const float angle : { 0.0f, 0.8f, 1.6f, 3.1f, 4.4f })
        {
            const auto onRing = centre.getPointOnCircumference (ringRadius, angle);
            EXPECT_TRUE (accentNear (image, onRing)) << "on the ring at angle " << angle;
            // The gap keeps the skin between the control and the ring; nothing outside the line.
            EXPECT_LT (
                distance (image.getPixelAt ((int) centre.getPointOnCircumference (size * 0.5f + gap * 0.3f, angle).x,
                                            (int) centre.getPointOnCircumference (size * 0.5f + gap * 0.3f, angle).y),
                          quorl::SkinColours::ink),
                8);
            const auto outside = centre.getPointOnCircumference (ringRadius + line + 1.5f, angle).roundToInt();
            EXPECT_LT (distance (image.getPixelAt (outside.x, outside.y), quorl::SkinColours::ink), 8);
        }
    }
}

namespace
{
class FocusRingInTheWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.reset (dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        drainMessageQueue();
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    // Every kind of control the window has, once each.
    std::vector<std::pair<const char*, juce::Component*>> everyKind()
    {
        auto& bar = editor->getPresetBar();
        return { { "large knob", &editor->getKnob (0) },
                 { "small knob", &editor->getKnob (2) },
                 { "read-out", &editor->getReadout (3) },
                 { "room selector", &editor->getRoomSelector() },
                 { "folder button", &editor->getLoadRoomButton() },
                 { "preset step button", &bar.getNextButton() },
                 { "preset name", &bar.getMenuButton() } };
    }

    QuorlAudioProcessor processor;
    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};
} // namespace

// Without a display nothing holds the keyboard, so the ring is handed each control as a focus change
// would hand it.
TEST_F (FocusRingInTheWindow, RingsEveryKindOfControlAtEverySize)
{
    auto& ring = editor->getFocusRing();
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), &ring) << "over everything";
    EXPECT_FALSE (ring.isVisible()) << "nothing has the focus";
    bool takesClicks = true, childrenTakeClicks = true;
    ring.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_FALSE (ring.getWantsKeyboardFocus());

    for (const int width : { 800, 1200, 600, 1600 })
    {
        editor->setSize (width, width * 3 / 4);
        const float scale = (float) width / 800.0f;
        const auto bare = snapshot();
        for (const auto& [what, control] : everyKind())
        {
            SCOPED_TRACE (juce::String (what) + " at " + juce::String (width));
            ring.follow (control);
            ASSERT_TRUE (ring.isVisible());
            EXPECT_EQ (ring.getTarget(), control);

            // The ring goes round the control as the window shows it, the shape's gap and the line outside it.
            const auto shape = quorl::controlShapeOf (*control);
            const auto shown = editor->getLocalArea (control, shape.area);
            const float outset = (shape.gap + 2.0f) * scale;
            EXPECT_NEAR (ring.getX(), shown.getX() - outset, 1.0f);
            EXPECT_NEAR (ring.getRight(), shown.getRight() + outset, 1.0f);
            EXPECT_NEAR (ring.getY(), shown.getY() - outset, 1.0f);
            EXPECT_NEAR (ring.getBottom(), shown.getBottom() + outset, 1.0f);

            // Seen in the window: the accent on the line above the middle of the control, where the window
            // without the ring shows none; the control itself drawn as before.
            const auto window = snapshot();
            const juce::Point<float> onLine (shown.getCentreX(), shown.getY() - (shape.gap + 1.0f) * scale);
            EXPECT_TRUE (turnedToTheAccentNear (window, bare, onLine));
            const auto middle = shown.getCentre().roundToInt();
            EXPECT_EQ (window.getPixelAt (middle.x, middle.y), bare.getPixelAt (middle.x, middle.y));
        }
        ring.follow (nullptr);
    }
}

TEST_F (FocusRingInTheWindow, HidesForWhatIsNotAShowingControlOfTheWindow)
{
    auto& ring = editor->getFocusRing();
    juce::TextButton elsewhere;
    elsewhere.setBounds (0, 0, 40, 20);
    struct Case
    {
        const char* what;
        juce::Component* control;
    };
    const Case cases[] = { { "nothing", nullptr },
                           { "a control of another window", &elsewhere },
                           { "the window itself", editor.get() },
                           { "the ring itself", &ring },
                           { "a hidden card's control", &editor->getRoomBrowser().getOpenButton() } };
    for (const auto& c : cases)
    {
        ring.follow (&editor->getKnob (0));
        ASSERT_TRUE (ring.isVisible());
        ring.follow (c.control);
        EXPECT_FALSE (ring.isVisible()) << c.what;
    }

    // A ringed control that goes away takes the ring with it; resized, the window places it again.
    auto& knob = editor->getKnob (4);
    ring.follow (&knob);
    knob.setVisible (false);
    EXPECT_FALSE (ring.isVisible());
    knob.setVisible (true);
    EXPECT_TRUE (ring.isVisible());
    const auto at100 = ring.getBounds();
    editor->setSize (1200, 900);
    EXPECT_NEAR (ring.getBounds().toFloat().getCentreX(), at100.toFloat().getCentreX() * 1.5f, 1.0f);
    EXPECT_GT (ring.getWidth(), at100.getWidth());
}
