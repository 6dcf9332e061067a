#include "Gallery.h"

#include "rooms/DecayAnalysis.h"
#include "ImpulseResponses.h"
#include "PixelArt.h"
#include "RoomAcoustics.h"
#include "RoomPictures.h"

namespace quorl::assets
{
namespace
{
constexpr int columns = 6, rows = 5;

const juce::Colour bandColours[numBands] = { ink::brick, ink::orange, ink::yellow, ink::lime, ink::aqua, ink::sky, ink::pink };

void drawDecayPanel (juce::Graphics& g, juce::Rectangle<float> area, int room, const Fonts& fonts)
{
    const auto& design = roomDesigns[room];
    const auto& format = irFormats[room];
    const auto ir = synthesiseImpulseResponse (room);
    const auto duration = (float) format.frames / (float) format.sampleRate;

    g.setColour (ink::shadow);
    g.fillRect (area.reduced (3));
    g.setColour (ink::cream);
    g.setFont (fonts.boldFont (13.0f));
    g.drawText (design.name, area.removeFromTop (20).reduced (8, 0), juce::Justification::centredLeft, false);
    g.setFont (fonts.regularFont (10.0f));
    g.setColour (ink::ash);
    g.drawText (juce::String (duration, 2) + " s", area.removeFromBottom (14).reduced (8, 0), juce::Justification::centredRight, false);

    const auto plot = area.reduced (10, 4);
    g.setColour (ink::dusk);
    for (int db = 0; db <= 60; db += 20)
    {
        const auto y = plot.getY() + plot.getHeight() * (float) db / 60.0f;
        g.drawHorizontalLine ((int) y, plot.getX(), plot.getRight());
    }

    for (int band = 0; band < numBands; ++band)
    {
        const auto curve = energyDecayCurve (leftChannel (ir), format.sampleRate, band);
        juce::Path path;
        for (size_t i = 0; i < curve.size(); i += 4)
        {
            const auto x = plot.getX() + plot.getWidth() * (float) ((double) i * decayCurveStep / duration);
            const auto y = plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, (float) -curve[i] / 60.0f);
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        g.setColour (bandColours[band]);
        g.strokePath (path, juce::PathStrokeType (1.2f));

        // The design's decay: a straight line from 0 dB falling 60 dB in its reverberation time.
        const auto t60 = (float) designDecayTime (design, band);
        const auto end = juce::jmin (1.0f, t60 / duration);
        juce::Path design60;
        design60.startNewSubPath (plot.getX(), plot.getY());
        design60.lineTo (plot.getX() + plot.getWidth() * end, plot.getY() + plot.getHeight() * end * duration / t60);
        juce::Path dashed;
        const float dashes[] = { 2.0f, 3.0f };
        juce::PathStrokeType (0.8f).createDashedStroke (dashed, design60, dashes, 2);
        g.setColour (bandColours[band].withAlpha (0.6f));
        g.fillPath (dashed);
    }
}
} // namespace

juce::Image drawDecayGallery (const Fonts& fonts)
{
    const auto panelW = 240.0f, panelH = 150.0f, header = 46.0f;
    juce::Image sheet (juce::Image::RGB, (int) (panelW * columns), (int) (panelH * rows + header), true);
    juce::Graphics g (sheet);
    g.fillAll (ink::night);
    g.setColour (ink::cream);
    g.setFont (fonts.boldFont (20.0f));
    g.drawText ("Quorl rooms: energy decay per octave band (solid: measured, dashed: design T60), 0 to -60 dB over the file",
                juce::Rectangle<float> (12, 0, panelW * columns - 24, 28), juce::Justification::centredLeft, false);
    g.setFont (fonts.regularFont (13.0f));
    for (int band = 0; band < numBands; ++band)
    {
        const auto x = 12.0f + (float) band * 90.0f;
        g.setColour (bandColours[band]);
        g.fillRect (x, 32.0f, 14.0f, 8.0f);
        g.setColour (ink::mist);
        const auto centre = bandCentres[(size_t) band];
        g.drawText (centre < 1000 ? juce::String ((int) centre) + " Hz" : juce::String ((int) (centre / 1000)) + " kHz",
                    juce::Rectangle<float> (x + 18, 28, 70, 16), juce::Justification::centredLeft, false);
    }
    for (int room = 0; room < numRooms; ++room)
        drawDecayPanel (g, { (float) (room % columns) * panelW, header + (float) (room / columns) * panelH, panelW, panelH }, room, fonts);
    return sheet;
}

juce::Image drawPictureGallery (const Fonts& fonts)
{
    const int thumb = 160, label = 22;
    juce::Image sheet (juce::Image::RGB, thumb * columns, (thumb + label) * rows, true);
    juce::Graphics g (sheet);
    g.fillAll (ink::night);
    g.setFont (fonts.boldFont (12.0f));
    for (int room = 0; room < numRooms; ++room)
    {
        const auto x = (room % columns) * thumb, y = (room / columns) * (thumb + label);
        const auto picture = drawRoomPicture (room);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (picture, juce::Rectangle<float> ((float) x + 4, (float) y + 4, (float) thumb - 8, (float) thumb - 8),
                     juce::RectanglePlacement::stretchToFit);
        g.setColour (ink::cream);
        g.drawText (roomDesigns[room].name, juce::Rectangle<int> (x, y + thumb - 2, thumb, label), juce::Justification::centred, false);
    }
    return sheet;
}
} // namespace quorl::assets
