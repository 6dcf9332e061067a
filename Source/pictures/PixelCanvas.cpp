#include "pictures/PixelCanvas.h"

namespace quorl
{
namespace
{
const juce::Colour palette[] = {
    ink::night,  ink::shadow, ink::dusk, ink::mauve, ink::stone,   ink::ash,   ink::mist,   ink::cream,   ink::soot,
    ink::umber,  ink::clay,   ink::sand, ink::wheat, ink::wine,    ink::brick, ink::orange, ink::apricot, ink::yellow,
    ink::forest, ink::moss,   ink::leaf, ink::lime,  ink::deepSea, ink::teal,  ink::aqua,   ink::ice,     ink::navy,
    ink::blue,   ink::sky,    ink::pale, ink::plum,  ink::rose,    ink::pink,
};

// 4 x 4 Bayer thresholds, spread around zero.
constexpr int bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };

juce::Colour nearestInPalette (float r, float g, float b)
{
    auto best = palette[0];
    auto bestDistance = 1.0e9f;
    for (const auto& c : palette)
    {
        // Weighted for the eye, which is most sensitive to green.
        const auto dr = r - (float) c.getRed(), dg = g - (float) c.getGreen(), db = b - (float) c.getBlue();
        const auto distance = 0.3f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}
} // namespace

PixelCanvas::PixelCanvas (int size)
    : finalSize (size), canvas (juce::Image::ARGB, size / pixelSize, size / pixelSize, true), g (canvas)
{
    g.addTransform (juce::AffineTransform::scale ((float) canvas.getWidth() / units));
}

juce::Image PixelCanvas::finish()
{
    const auto small = canvas.getWidth();
    juce::Image picture (juce::Image::RGB, finalSize, finalSize, false);
    {
        const juce::Image::BitmapData source (canvas, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (picture, juce::Image::BitmapData::writeOnly);
        const auto centre = (float) small * 0.5f;
        for (int y = 0; y < small; ++y)
            for (int x = 0; x < small; ++x)
            {
                const auto c = source.getPixelColour (x, y);
                // A soft vignette, like an old lens.
                const auto dx = ((float) x - centre) / centre, dy = ((float) y - centre) / centre;
                const auto light = 1.0f - 0.28f * std::pow (juce::jmin (1.0f, (dx * dx + dy * dy) * 0.5f), 1.5f);
                const auto threshold = ((float) bayer[y % 4][x % 4] + 0.5f) / 16.0f - 0.5f;
                const auto spread = 18.0f;
                const auto pixel = nearestInPalette ((float) c.getRed() * light + threshold * spread,
                                                     (float) c.getGreen() * light + threshold * spread,
                                                     (float) c.getBlue() * light + threshold * spread);
                for (int py = 0; py < pixelSize; ++py)
                    for (int px = 0; px < pixelSize; ++px)
                        target.setPixelColour (x * pixelSize + px, y * pixelSize + py, pixel);
            }
    }
    return picture;
}
} // namespace quorl
