/*
 * Builds synthetic responses of known decay, tone and width, and checks what is measured from
 * them, how a scene follows from those measurements, and what the picture shows. Because the
 * arguments of syntheticResponse fix the decay and the stereo relation, the expected measurements
 * can be written down directly. Pictures are judged by statistics over their pixels or by
 * comparing two drawings, so no reference image is needed. The noise comes from fixed seeds, which
 * makes a run repeatable.
 */
#include "editor/UserRoomPicture.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <map>

using quorl::test::samePixels;

namespace
{
enum class Tone
{
    dark,   // noise through two one-pole low-passes
    white,  // plain noise
    ringing // a few high modes, as a metal body rings
};

/** Exponentially decaying noise with the given T60, mono or with independent (wide) channels. */
juce::AudioBuffer<float> syntheticResponse (double t60, Tone tone, int channels, bool independent,
                                            double rate = 48000.0, double seconds = -1.0)
{
    // Without an explicit length the buffer runs a little past the T60, capped at 30 s: a T60 of
    // 0.25 s gives 0.35 s, about 16800 frames at 48 kHz.
    const auto frames = (int) (rate * (seconds > 0.0 ? seconds : juce::jmin (30.0, t60 * 1.2 + 0.05)));
    juce::AudioBuffer<float> buffer (channels, frames);
    // Multiplied over t60 * rate samples this factor comes to 10^-3, which is the 60 dB fall that
    // defines a T60.
    const auto perSample = std::pow (10.0, -3.0 / (t60 * rate));
    // The coefficient shrinks as the rate grows, keeping the corner at 230 Hz: about 0.0297 at 48
    // kHz and 0.0149 at 96 kHz.
    const auto pole = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 230.0 / rate); // the same sound at any rate
    for (int c = 0; c < channels; ++c)
    {
        // Equal seeds give every channel the same noise; with `independent` the channels get seeds
        // 77, 78 and so on. The ringing tone still differs between channels either way, through
        // its phase offset of 0.3 radians per channel.
        juce::Random random (independent ? 77 + c : 77);
        auto* out = buffer.getWritePointer (c);
        auto gain = 1.0, low = 0.0, lower = 0.0;
        for (int i = 0; i < frames; ++i, gain *= perSample)
        {
            const auto noise = random.nextDouble() * 2.0 - 1.0;
            auto x = noise;
            // The nested assignments run two filters in series: `low` moves towards the noise
            // first, then `lower` moves towards the new `low`, and x takes `lower`.
            if (tone == Tone::dark)
                x = lower += pole * ((low += pole * (noise - low)) - lower);
            else if (tone == Tone::ringing)
            {
                const auto t = i / rate;
                x = 0.05 * noise;
                for (const auto hz : { 2310.0, 3875.0, 5120.0, 7480.0 })
                    x += std::sin (2.0 * juce::MathConstants<double>::pi * hz * t + c * 0.3);
                // Four sines and the faint noise can reach 4.05 together, so a quarter of that
                // stays close to full scale.
                x *= 0.25;
            }
            out[i] = (float) (x * gain);
        }
    }
    return buffer;
}

juce::AudioBuffer<float> longBrightWideHall()
{
    return syntheticResponse (6.0, Tone::white, 2, true);
}
juce::AudioBuffer<float> shortDarkMonoCloset()
{
    return syntheticResponse (0.25, Tone::dark, 1, false);
}
juce::AudioBuffer<float> mediumMetallic()
{
    return syntheticResponse (1.2, Tone::ringing, 2, false);
}

struct PictureStats
{
    size_t colours = 0;
    double largestColourShare = 0;
    double meanLuminance = 0; // 0 to 255
    double warmth = 0;        // mean red minus mean blue
};

// Needs an image with at least one pixel, since the totals are divided by the pixel count. Colours
// are told apart by their whole ARGB value, so two shades one step apart count as two.
PictureStats statsOf (const juce::Image& image)
{
    std::map<juce::uint32, int> counts;
    double luminance = 0, warmth = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            ++counts[c.getARGB()];
            luminance += 0.3 * c.getRed() + 0.59 * c.getGreen() + 0.11 * c.getBlue();
            warmth += (double) c.getRed() - (double) c.getBlue();
        }
    const auto pixels = (double) image.getWidth() * image.getHeight();
    PictureStats stats;
    stats.colours = counts.size();
    for (const auto& [colour, count] : counts)
        stats.largestColourShare = juce::jmax (stats.largestColourShare, count / pixels);
    stats.meanLuminance = luminance / pixels;
    stats.warmth = warmth / pixels;
    return stats;
}

// A blank or nearly flat drawing fails here: at 128 by 128, no single colour may cover 10923 of
// the 16384 pixels. The ASSERT leaves only this helper, before the statistics would read an
// invalid image.
void expectLooksLikeAPicture (const juce::Image& image, int size)
{
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), size);
    EXPECT_EQ (image.getHeight(), size);
    const auto stats = statsOf (image);
    EXPECT_GE (stats.colours, 8u);
    EXPECT_LT (stats.largestColourShare, 2.0 / 3.0);
}
} // namespace

TEST (UserRoomPicture, MeasuresTheDecayItWasGiven)
{
    struct Case
    {
        double t60, rate;
    };
    // The tolerance is relative: 6 s may be measured as 5.1 to 6.9 s, but 0.3 s only as 0.255 to
    // 0.345 s. Each case has its own rate, so a decay counted in frames instead of seconds would
    // show.
    for (const auto& c : { Case{ 0.3, 44100 }, Case{ 1.5, 48000 }, Case{ 6.0, 96000 } })
    {
        SCOPED_TRACE (c.t60);
        const auto measured =
            quorl::measureResponseCharacter (syntheticResponse (c.t60, Tone::white, 2, true, c.rate), c.rate);
        EXPECT_NEAR (measured.decaySeconds, c.t60, c.t60 * 0.15);
    }
}

TEST (UserRoomPicture, MeasuresTheTailsBrightnessAndWidth)
{
    // Dark and white start from the same seeds, so only the filtering separates them. One channel
    // must count as fully correlated, just as two equal channels do.
    const auto dark = quorl::measureResponseCharacter (syntheticResponse (1.0, Tone::dark, 2, true), 48000);
    const auto white = quorl::measureResponseCharacter (syntheticResponse (1.0, Tone::white, 2, true), 48000);
    const auto mono = quorl::measureResponseCharacter (syntheticResponse (1.0, Tone::white, 1, false), 48000);
    const auto sameInBoth = quorl::measureResponseCharacter (syntheticResponse (1.0, Tone::white, 2, false), 48000);
    EXPECT_LT (dark.brightnessDb, white.brightnessDb - 10.0);
    EXPECT_NEAR (white.correlation, 0.0, 0.1);
    EXPECT_DOUBLE_EQ (mono.correlation, 1.0);
    EXPECT_NEAR (sameInBoth.correlation, 1.0, 1.0e-6);
    // The rate a response comes at does not change what it sounds like.
    const auto darkAt96 = quorl::measureResponseCharacter (syntheticResponse (1.0, Tone::dark, 2, true, 96000), 96000);
    EXPECT_NEAR (darkAt96.brightnessDb, dark.brightnessDb, 1.0);
}

TEST (UserRoomPicture, TheSameResponseGivesTheSamePicture)
{
    // The picture is drawn twice from one buffer, so anything taken from the clock or an unseeded
    // generator would make the two differ.
    const auto response = mediumMetallic();
    EXPECT_TRUE (samePixels (quorl::drawUserRoomPicture (response, 48000, 256),
                             quorl::drawUserRoomPicture (response, 48000, 256)));
}

TEST (UserRoomPicture, AHallAndAClosetLookDifferent)
{
    const auto hallCharacter = quorl::measureResponseCharacter (longBrightWideHall(), 48000);
    const auto closetCharacter = quorl::measureResponseCharacter (shortDarkMonoCloset(), 48000);
    const auto hall = quorl::sceneFor (hallCharacter), closet = quorl::sceneFor (closetCharacter);
    // A long decay is a deep room; a wide one is broad, a mono one tall and narrow.
    EXPECT_GT (hall.depth, 8.0 * closet.depth);
    EXPECT_GT (hall.width, hall.height);
    EXPECT_LT (closet.width, closet.height);
    EXPECT_GT (hall.brightness, closet.brightness + 0.4f);

    // Both pictures are drawn from the scenes checked above, so a failure from here on lies in the
    // drawing and not in the measuring.
    const auto hallStats = statsOf (quorl::drawUserRoomPicture (hall, 512));
    const auto closetStats = statsOf (quorl::drawUserRoomPicture (closet, 512));
    // Hard, cold surfaces are lighter and bluer; soft, warm ones dimmer and redder.
    EXPECT_GT (hallStats.meanLuminance, closetStats.meanLuminance + 25.0);
    EXPECT_GT (closetStats.warmth, hallStats.warmth + 20.0);
}

TEST (UserRoomPicture, EdgeCasesStillGiveAPicture)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    juce::AudioBuffer<float> singleSample (1, 1);
    singleSample.setSample (0, 0, 1.0f);
    auto withNaNs = mediumMetallic();
    // The step of 97 is odd and leaves 1 when divided by 3, so the channels alternate and one NaN
    // is followed by two infinities. Both channels end up with both kinds.
    for (int i = 0; i < withNaNs.getNumSamples(); i += 97)
        withNaNs.setSample (
            i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
    juce::AudioBuffer<float> empty (2, 0);
    // Only the first and the last of the four channels carry a sample, ten frames apart; the two
    // between them stay silent.
    juce::AudioBuffer<float> fourChannels (4, 4800);
    fourChannels.clear();
    fourChannels.setSample (3, 10, 0.5f);
    fourChannels.setSample (0, 0, 0.5f);

    struct Case
    {
        const char* name;
        // A reference is enough because the buffers are locals of the test and outlive the loop.
        const juce::AudioBuffer<float>& response;
        double rate;
    };
    for (const auto& c : { Case{ "silence", silence, 48000 }, Case{ "a single sample", singleSample, 44100 },
                           Case{ "NaNs and infinities", withNaNs, 48000 }, Case{ "no frames", empty, 48000 },
                           Case{ "four channels", fourChannels, 48000 }, Case{ "no rate", singleSample, 0 } })
    {
        SCOPED_TRACE (c.name);
        const auto character = quorl::measureResponseCharacter (c.response, c.rate);
        EXPECT_TRUE (std::isfinite (character.decaySeconds) && std::isfinite (character.brightnessDb) &&
                     std::isfinite (character.correlation));
        expectLooksLikeAPicture (quorl::drawUserRoomPicture (c.response, c.rate, 128), 128);
    }
}

TEST (UserRoomPicture, AUserRoomIsDrawnFromItsResponse)
{
    quorl::UserRoom room;
    room.fileName = "Closet.wav";
    room.sampleRate = 44100;
    room.response = syntheticResponse (0.4, Tone::dark, 1, false, 44100);
    EXPECT_TRUE (
        samePixels (quorl::drawUserRoomPicture (room, 200), quorl::drawUserRoomPicture (room.response, 44100, 200)));
    // A default-constructed room must be drawable too, not only one that was loaded.
    expectLooksLikeAPicture (quorl::drawUserRoomPicture (quorl::UserRoom{}, 200), 200);
}

TEST (UserRoomPicture, IsDrawnAtTheSizeAsked)
{
    const auto response = shortDarkMonoCloset();
    for (const auto size : { 4, 130, 257, 1024 })
    {
        SCOPED_TRACE (size);
        const auto picture = quorl::drawUserRoomPicture (response, 48000, size);
        EXPECT_EQ (picture.getWidth(), size);
        EXPECT_EQ (picture.getHeight(), size);
        // At 4 by 4 there are only 16 pixels, too few to ask for a variety of colours, so just the
        // size is checked there.
        if (size >= 64)
            expectLooksLikeAPicture (picture, size);
    }
    // With no pixels to draw, the answer is an invalid image.
    EXPECT_FALSE (quorl::drawUserRoomPicture (response, 48000, 0).isValid());
}
