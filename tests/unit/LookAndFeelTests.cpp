/*
 * Calls the drawing methods of two knob styles and a combo box directly, without a window, and
 * reads single pixels of the resulting images. The helpers draw into a transparent image,
 * optionally magnified, so an alpha of 0 means that nothing was drawn there; pixelAt and polar
 * turn a place in drawing units into the pixel to read. Expected positions are worked out from the
 * geometry and kept clear of edges. Where only sameness matters, two whole images are compared.
 */
#include "lookandfeel/QuorlLookAndFeel.h"
#include <gtest/gtest.h>

// The three look-and-feels drawn straight into images. Small shapes are drawn magnified so that
// one-pixel lines cover whole pixels and each check reads a solid colour, not an edge blend.

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The slider's default arc, which the editor keeps.
constexpr float startAngle = 1.2f * pi;
// The sweep is 1.6 pi, or 288 degrees, clockwise from lower left to lower right. Its middle is 2
// pi, straight up, which is where sliderPos 0.5 points.
constexpr float endAngle = 2.8f * pi;

const juce::Colour opaqueWhite { 0xFFFFFFFF };
const juce::Colour opaqueBlack { 0xFF000000 };

// The look-and-feel is given the plain width and height; only the transform and the image grow, so
// its geometry is the same at each magnification. At 8, a 20 x 20 knob fills 160 x 160 pixels. The
// Graphics is destroyed before the caller reads a pixel.
juce::Image drawKnob (juce::LookAndFeel_V4& lookAndFeel, juce::Slider& slider, int width, int height, float sliderPos,
                      float magnification = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * magnification),
                       juce::roundToInt ((float) height * magnification), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (magnification));
    lookAndFeel.drawRotarySlider (g, 0, 0, width, height, sliderPos, startAngle, endAngle, slider);
    return image;
}

// The button area passed in is the last 30 units of the width, from x = 290 in a box 320 wide.
juce::Image drawComboBox (RoundedComboBoxLAF& lookAndFeel, juce::ComboBox& box, int width, int height,
                          bool isButtonDown, float magnification = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * magnification),
                       juce::roundToInt ((float) height * magnification), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (magnification));
    lookAndFeel.drawComboBox (g, width, height, isButtonDown, width - 30, 0, 30, height, box);
    return image;
}

// The pixel that contains a point given in drawing units.
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point, float magnification = 1.0f)
{
    // Rounding down picks the pixel whose square holds the point: (1.5, 100.5) is pixel (1, 100)
    // unmagnified. JUCE returns a transparent colour outside the image, so a point beyond the edge
    // would pass a check for alpha 0.
    return image.getPixelAt ((int) std::floor (point.x * magnification), (int) std::floor (point.y * magnification));
}

// A point at a distance from a centre, in the knobs' convention: angle 0 is straight up, clockwise.
juce::Point<float> polar (juce::Point<float> centre, float distance, float angle)
{
    return centre.getPointOnCircumference (distance, angle);
}

// Compares exactly, without the tolerance of isColour, over the area of a. Both images must
// therefore have the same size, as they do when drawn with the same dimensions and magnification.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Within rounding of the renderer's coverage, which can leave a fully covered pixel at 254.
::testing::AssertionResult isColour (juce::Colour actual, juce::Colour expected)
{
    // A difference of 3 in 255 is allowed per channel: 252 passes for 255 and 251 does not.
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 3; };
    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed()) &&
        near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true) << " instead of 0x"
                                         << expected.toDisplayString (true);
}
} // namespace

//==============================================================================
TEST (LargeKnobLookAndFeel, ColourTable)
{
    // Both arc colours have alpha 0, so by default the arcs are invisible; the tests below have to
    // set opaque colours to see them.
    LargeKnobLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0x00FFFFFFu);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0x00FFFFFFu);
}

TEST (LargeKnobLookAndFeel, DiscRimAndValueDotOfTheEditorsKnob)
{
    // The editor's 200 x 200 knob: the dot's centre at sliderPos 0, 0.5 and 1.
    const juce::Point<float> dotCentres[] = { { 54.3f, 163.0f }, { 100.0f, 22.2f }, { 145.7f, 163.0f } };
    // The dots lie 77.82 from the centre (100, 100). At sliderPos 0 the angle is 1.2 pi: x = 100 +
    // 77.82 * sin = 54.3 and y = 100 - 77.82 * cos = 163.0. sliderPos 1 mirrors this to x = 145.7.
    const float sliderPositions[] = { 0.0f, 0.5f, 1.0f };

    LargeKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setLookAndFeel (&lookAndFeel);

    for (size_t i = 0; i < std::size (sliderPositions); ++i)
    {
        SCOPED_TRACE (testing::Message() << "sliderPos " << sliderPositions[i]);
        const auto image = drawKnob (lookAndFeel, slider, 200, 200, sliderPositions[i]);
        const juce::Point<float> centre (100.0f, 100.0f);

        EXPECT_TRUE (isColour (pixelAt (image, centre), opaqueBlack));
        // The rim: 2 thick on the circle of radius 99 through (1, 100), (100, 1), (199, 100), (100, 199).
        for (const auto rimPoint : { juce::Point<float> (1.5f, 100.5f), { 198.5f, 100.5f }, { 100.5f, 198.5f } })
            EXPECT_TRUE (isColour (pixelAt (image, rimPoint), opaqueWhite)) << rimPoint.toString();
        // Outside the disc nothing is drawn.
        EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);

        // The dot, 22.4 across: white 9.5 from its centre in every direction, black from 13 on.
        const auto dot = dotCentres[i];
        EXPECT_TRUE (isColour (pixelAt (image, dot), opaqueWhite));
        // The dot's radius is 11.2, so the two distances stay 1.7 inside and 1.8 outside its edge,
        // clear of blended pixels.
        for (const float angle : { 0.0f, 0.5f * pi, pi, 1.5f * pi })
        {
            EXPECT_TRUE (isColour (pixelAt (image, polar (dot, 9.5f, angle)), opaqueWhite)) << "angle " << angle;
            EXPECT_TRUE (isColour (pixelAt (image, polar (dot, 13.0f, angle)), opaqueBlack)) << "angle " << angle;
        }

        // No dot where the other positions put it, and the transparent arcs leave the disc black.
        for (size_t j = 0; j < std::size (dotCentres); ++j)
        {
            if (j != i)
                EXPECT_TRUE (isColour (pixelAt (image, dotCentres[j]), opaqueBlack))
                    << "dot of sliderPos " << sliderPositions[j];
        }
    }
    // The slider does not own its look-and-feel, so it lets go of it before the two are destroyed.
    slider.setLookAndFeel (nullptr);
}

TEST (LargeKnobLookAndFeel, ArcsShowInTheSlidersOwnColoursAndTheValueArcOnlyWhenEnabled)
{
    const juce::Colour outline (0xFFFF0000), fill (0xFF00FF00);
    // On the arc (radius 77.82): 9 o'clock lies within the value arc at sliderPos 0.5, 3 o'clock beyond it.
    const juce::Point<float> centre (100.0f, 100.0f);
    const auto insideValueArc = polar (centre, 77.8f, 1.5f * pi);
    // 2.5 pi is 3 o'clock, one full turn on from 0.5 pi. At sliderPos 0.5 the value arc runs from
    // 1.2 pi to 2 pi, so it covers 1.5 pi but not this point, while the outline arc runs on to 2.8
    // pi and covers both.
    const auto beyondValueArc = polar (centre, 77.8f, 2.5f * pi);
    const auto dot = juce::Point<float> (100.0f, 22.2f);

    struct Case
    {
        bool enabled;
        juce::Colour expectedInsideValueArc;
    };
    // When disabled, the outline colour shows where the value arc would be, so the outline has to
    // be drawn along the whole sweep and not just beyond the value.
    const Case cases[] = { { true, fill }, { false, outline } };

    LargeKnobLookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.enabled ? "enabled" : "disabled");
        // Each case gets a new slider, so no colour or enabled state carries over.
        juce::Slider slider;
        slider.setLookAndFeel (&lookAndFeel);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, outline);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        slider.setEnabled (c.enabled);

        const auto image = drawKnob (lookAndFeel, slider, 200, 200, 0.5f);
        EXPECT_TRUE (isColour (pixelAt (image, insideValueArc), c.expectedInsideValueArc));
        EXPECT_TRUE (isColour (pixelAt (image, beyondValueArc), outline));
        EXPECT_TRUE (isColour (pixelAt (image, dot), opaqueWhite));
        EXPECT_TRUE (isColour (pixelAt (image, { 1.5f, 100.5f }), opaqueWhite));
        slider.setLookAndFeel (nullptr);
    }
}

TEST (LargeKnobLookAndFeel, SmallAreaKeepsOnlyDiscAndRim)
{
    // A 20 x 20 area leaves radius 0: no arcs and no dot, even in visible colours.
    LargeKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setLookAndFeel (&lookAndFeel);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFFFF0000));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFF00FF00));
    // The dot takes the thumb colour, white by default, which the scan below could not tell from
    // the rim; blue makes it detectable.
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFF0000FF));

    const auto image = drawKnob (lookAndFeel, slider, 20, 20, 0.5f, 8.0f);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() > 0)
            {
                // Black, white and their blends are grey, with three equal channels. An unequal
                // pixel can only come from the red, green or blue set above, so it would betray an
                // arc or a dot.
                ASSERT_TRUE (pixel.getRed() == pixel.getGreen() && pixel.getGreen() == pixel.getBlue())
                    << "coloured pixel at " << x << ", " << y;
            }
        }
    EXPECT_TRUE (isColour (pixelAt (image, { 10.0f, 10.0f }, 8.0f), opaqueBlack));
    // The rim's circle has radius 9 around (10, 10) and is 2 thick, so at the left it covers x
    // from 0 to 2.
    EXPECT_TRUE (isColour (pixelAt (image, { 1.0f, 10.0f }, 8.0f), opaqueWhite));
    slider.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (OutlineKnobLookAndFeel, ColourTable)
{
    OutlineKnobLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0x00FFFFFFu);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0x00FFFFFFu);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId).getARGB(), 0xFFFFFFFFu);
}

TEST (OutlineKnobLookAndFeel, CircleAndPointerOfTheEditorsKnob)
{
    // The editor's 38 x 38 knob: r = 16.15 around (19, 20), a 1-thick circle, a pointer 1.615 wide.
    constexpr float zoom = 8.0f;
    const juce::Point<float> centre (19.0f, 20.0f);
    constexpr float r = 16.15f;

    struct Case
    {
        float sliderPos;
        float pointerAngle;
    };
    // Each angle is startAngle + sliderPos * 1.6 pi, written out so that the expectation does not
    // repeat the calculation under test.
    const Case cases[] = { { 0.0f, startAngle }, { 0.5f, 2.0f * pi }, { 1.0f, endAngle } };

    OutlineKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "sliderPos " << c.sliderPos);
        const auto image = drawKnob (lookAndFeel, slider, 38, 38, c.sliderPos, zoom);

        // The circle, away from the pointer; nothing just inside or outside it: the body is not filled.
        for (const float angle : { c.pointerAngle + 0.5f * pi, c.pointerAngle + pi, c.pointerAngle + 1.5f * pi })
        {
            // The line covers distances 15.65 to 16.65, which is 8 pixels at this zoom. The points
            // 1 unit to either side are half a unit, or 4 pixels, clear of it.
            EXPECT_TRUE (isColour (pixelAt (image, polar (centre, r, angle), zoom), opaqueWhite)) << "angle " << angle;
            EXPECT_EQ (pixelAt (image, polar (centre, r - 1.0f, angle), zoom).getAlpha(), 0) << "angle " << angle;
            EXPECT_EQ (pixelAt (image, polar (centre, r + 1.0f, angle), zoom).getAlpha(), 0) << "angle " << angle;
        }
        // Half-way out on the side opposite the pointer: it must not run on past the centre.
        EXPECT_EQ (pixelAt (image, polar (centre, 0.5f * r, c.pointerAngle + pi), zoom).getAlpha(), 0);

        // The pointer runs from the centre to the circle along the value's angle and is t = 1.615 wide.
        for (const float along : { 0.1f * r, 0.5f * r, 0.9f * r })
        {
            EXPECT_TRUE (isColour (pixelAt (image, polar (centre, along, c.pointerAngle), zoom), opaqueWhite)) << along;
            // 1.5 to the side is well past the pointer's half width of 0.81. Even at 0.9 r this
            // point is only 14.6 from the centre, so it does not touch the circle either.
            const auto beside =
                polar (centre, along, c.pointerAngle).getPointOnCircumference (1.5f, c.pointerAngle + 0.5f * pi);
            EXPECT_EQ (pixelAt (image, beside, zoom).getAlpha(), 0) << along;
        }
    }
}

TEST (OutlineKnobLookAndFeel, CentredOneUnitLowInANonSquareArea)
{
    // 60 x 38: the circle is sized by the height, centred at (30, 20).
    constexpr float zoom = 8.0f;
    OutlineKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
    // sliderPos 0 points the pointer to the lower left, away from the top, left and right points
    // checked here. The top of the circle is at 20 - 16.15 = 3.85.
    const auto image = drawKnob (lookAndFeel, slider, 60, 38, 0.0f, zoom);
    for (const auto point : { juce::Point<float> (30.0f, 3.85f), { 30.0f - 16.15f, 20.0f }, { 30.0f + 16.15f, 20.0f } })
        EXPECT_TRUE (isColour (pixelAt (image, point, zoom), opaqueWhite)) << point.toString();
    EXPECT_EQ (pixelAt (image, { 30.0f, 2.85f }, zoom).getAlpha(), 0);
}

TEST (OutlineKnobLookAndFeel, IgnoresTheSlidersColoursAndEnabledState)
{
    OutlineKnobLookAndFeel lookAndFeel;
    juce::Slider plain, altered;
    altered.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFF0000));
    altered.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFF00FF00));
    altered.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFF0000FF));
    altered.setEnabled (false);

    // Both are drawn at the same sliderPos, so only the colours or the enabled state could make
    // the images differ. Unlike the large knob, this one must show neither.
    EXPECT_TRUE (sameImages (drawKnob (lookAndFeel, plain, 38, 38, 0.3f, 4.0f),
                             drawKnob (lookAndFeel, altered, 38, 38, 0.3f, 4.0f)));
}

//==============================================================================
TEST (RoundedComboBoxLAF, WhiteRoundedBoxWithBlackChevron)
{
    // The editor's 320 x 44 room selector: chevron through (289.2, 17.6), (298, 26.4), (306.8, 17.6).
    constexpr float zoom = 4.0f;
    RoundedComboBoxLAF lookAndFeel;
    juce::ComboBox box;
    const auto image = drawComboBox (lookAndFeel, box, 320, 44, false, zoom);

    // The arms run at 45 degrees. (291.4, 19.8) is 2.2 along and down from the left end, (304.6,
    // 19.8) mirrors it, and (298, 25.6) is 0.8 above the tip, still inside the stroke.
    for (const auto point : { juce::Point<float> (291.4f, 19.8f), { 298.0f, 25.6f }, { 304.6f, 19.8f } })
        EXPECT_TRUE (isColour (pixelAt (image, point, zoom), opaqueBlack)) << point.toString();
    // 2 thick: 1.5 off the line is box again.
    for (const auto point : { juce::Point<float> (293.6f, 22.0f + 2.1f), { 293.6f, 22.0f - 2.1f }, { 298.0f, 17.6f } })
        EXPECT_TRUE (isColour (pixelAt (image, point, zoom), opaqueWhite)) << point.toString();

    for (const auto point :
         { juce::Point<float> (5.0f, 22.0f), { 160.0f, 1.0f }, { 160.0f, 43.0f }, { 318.0f, 22.0f } })
        EXPECT_TRUE (isColour (pixelAt (image, point, zoom), opaqueWhite)) << point.toString();

    // Corner size 10: the corners themselves stay empty.
    for (const auto point : { juce::Point<float> (0.5f, 0.5f), { 319.5f, 0.5f }, { 0.5f, 43.5f }, { 319.5f, 43.5f } })
        EXPECT_EQ (pixelAt (image, point, zoom).getAlpha(), 0) << point.toString();
}

TEST (RoundedComboBoxLAF, ChevronFollowsTheRightEdgeAtTheSameSize)
{
    constexpr float zoom = 4.0f;
    RoundedComboBoxLAF lookAndFeel;
    juce::ComboBox box;
    const auto image = drawComboBox (lookAndFeel, box, 400, 44, false, zoom);

    // The box is 80 wider, so the tip moves from 298 to 378 and the left arm from 291.4 to 371.4,
    // still 22 units from the right edge at the tip. The old place of the tip must now be plain
    // box.
    EXPECT_TRUE (isColour (pixelAt (image, { 378.0f, 25.6f }, zoom), opaqueBlack));
    EXPECT_TRUE (isColour (pixelAt (image, { 371.4f, 19.8f }, zoom), opaqueBlack));
    EXPECT_TRUE (isColour (pixelAt (image, { 298.0f, 25.6f }, zoom), opaqueWhite));
}

TEST (RoundedComboBoxLAF, SameBodyWhenPressedFocusedOrDisabled)
{
    RoundedComboBoxLAF lookAndFeel;
    juce::ComboBox plain, altered;
    altered.setEnabled (false);
    altered.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF123456));
    altered.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFFFF0000));

    // No magnification is needed: blended edge pixels are the same in both images when the drawing
    // is the same.
    const auto reference = drawComboBox (lookAndFeel, plain, 320, 44, false);
    EXPECT_TRUE (sameImages (reference, drawComboBox (lookAndFeel, plain, 320, 44, true)));
    EXPECT_TRUE (sameImages (reference, drawComboBox (lookAndFeel, altered, 320, 44, false)));
}

TEST (RoundedComboBoxLAF, DropDownKeepsTheDefaultScheme)
{
    // The box's own background colour is among those compared, so its white body must not come
    // from a changed colour table, which would reach the drop-down's colours as well if they were
    // altered with it.
    RoundedComboBoxLAF lookAndFeel;
    juce::LookAndFeel_V4 standard;
    for (const int id :
         { (int) juce::PopupMenu::backgroundColourId, (int) juce::PopupMenu::textColourId,
           (int) juce::PopupMenu::highlightedBackgroundColourId, (int) juce::ComboBox::backgroundColourId })
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), standard.findColour (id).getARGB()) << std::hex << id;
}
