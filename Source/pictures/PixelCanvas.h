#pragma once

#include <juce_graphics/juce_graphics.h>

// The house style of the room pictures, shared by the built-in rooms' pictures (drawn when the product
// is built) and the pictures the editor draws for the user's own rooms: drawn at a quarter of their size
// on a 256-unit square, reduced to one shared palette with ordered dithering, and enlarged with hard
// pixel edges.
namespace quorl
{
class PixelCanvas
{
public:
    static constexpr float units = 256.0f; // drawing units across a picture
    static constexpr int pixelSize = 4;    // picture pixels per art pixel

    /** A canvas for a picture of finalSize pixels (a multiple of pixelSize). */
    explicit PixelCanvas (int finalSize);

    juce::Graphics& graphics() { return g; }

    /** Vignette, palette, dither and enlargement: the finished RGB picture. */
    juce::Image finish();

private:
    int finalSize;
    juce::Image canvas;
    juce::Graphics g;
};

/** Colours of the shared palette, by role. */
namespace ink
{
const juce::Colour night{ 0xff141018 }, shadow{ 0xff231c2b }, dusk{ 0xff3a2f45 }, mauve{ 0xff5a4a63 },
    stone{ 0xff7d7383 }, ash{ 0xffa59fa6 }, mist{ 0xffcfc8c5 }, cream{ 0xfff2ece0 }, soot{ 0xff3b2620 },
    umber{ 0xff6b4331 }, clay{ 0xff9c6b48 }, sand{ 0xffc99a6a }, wheat{ 0xffe7c99a }, wine{ 0xff7a2a2e },
    brick{ 0xffb8433a }, orange{ 0xffe8733a }, apricot{ 0xfff2a65a }, yellow{ 0xfff7d06b }, forest{ 0xff2c4a32 },
    moss{ 0xff4f7a3c }, leaf{ 0xff8aa84e }, lime{ 0xffc4d47a }, deepSea{ 0xff1d3b4f }, teal{ 0xff2f6c7a },
    aqua{ 0xff4fb3a9 }, ice{ 0xff9fe0d5 }, navy{ 0xff25355e }, blue{ 0xff3f5fa8 }, sky{ 0xff6f9ee0 },
    pale{ 0xffb7d7f2 }, plum{ 0xff5c2f5e }, rose{ 0xff9a4a7a }, pink{ 0xffd97a9a };
}
} // namespace quorl
