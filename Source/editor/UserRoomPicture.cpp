#include "editor/UserRoomPicture.h"

#include "pictures/FrontWallView.h"
#include "pictures/PixelCanvas.h"

#include <cmath>
#include <vector>

namespace quorl
{
UserRoomScene sceneFor (const ResponseCharacter& character)
{
    // Decays from a tenth of a second (a cupboard) to ten seconds (a cathedral) cover the scale.
    const auto size =
        (float) juce::jlimit (0.0, 1.0, std::log (juce::jmax (character.decaySeconds, 0.1) / 0.1) / std::log (100.0));
    // Rooms' tails lie between about 8 dB more below 1 kHz than above (a foam booth) and 8 dB more above.
    const auto brightness = (float) juce::jlimit (0.0, 1.0, (character.brightnessDb + 8.0) / 16.0);
    const auto spread = (float) juce::jlimit (0.0, 1.0, (1.0 - character.correlation) / 0.8);

    UserRoomScene scene;
    const auto across = 1.8 * std::pow (28.0 / 1.8, (double) size);
    scene.depth = 2.6 * std::pow (70.0 / 2.6, (double) size);
    scene.width = across * (0.6 + 1.4 * spread);
    scene.height = across * (1.5 - 0.8 * spread);
    scene.brightness = brightness;
    scene.spread = spread;
    const auto quantised = [] (float x) { return (std::uint32_t) std::lround (x * 255.0f); };
    scene.seed = 0x5eed0000u ^ (quantised (size) << 16) ^ (quantised (brightness) << 8) ^ quantised (spread);
    return scene;
}

namespace
{
//==============================================================================
// Drawing

using juce::Colour;

/** Colours and patterns between soft and warm (0) and hard and cold (1). */
struct Materials
{
    Colour accent, wall, wallLines, floor, floorLines, ceiling, fog, lamp, beyondTop, beyondBottom;
    enum class Walls
    {
        curtains,
        panels,
        tiles
    } walls;
    enum class Floor
    {
        carpet,
        planks,
        flags
    } floorPattern;
    float exposure;
};

Colour blend (Colour dark, Colour middle, Colour bright, float t)
{
    return t < 0.5f ? dark.interpolatedWith (middle, t * 2.0f) : middle.interpolatedWith (bright, t * 2.0f - 1.0f);
}

Materials materialsFor (float t, std::uint32_t seed)
{
    Materials m;
    // One colour of the room's own, for what hangs in it: deep in a soft room, clear in a hard one.
    const Colour soft[] = { ink::forest, ink::navy, ink::plum, ink::moss },
                 middle[] = { ink::brick, ink::teal, ink::moss, ink::orange },
                 hard[] = { ink::teal, ink::blue, ink::brick, ink::aqua };
    m.accent = (t < 0.34f ? soft : t < 0.67f ? middle : hard)[(seed >> 3) % 4];
    m.wall = blend (ink::brick, ink::stone, ink::mist.interpolatedWith (ink::ice, 0.45f), t);
    m.wallLines = blend (ink::wine, ink::dusk, ink::aqua.interpolatedWith (ink::ash, 0.5f), t);
    m.floor = blend (ink::clay, ink::mauve, ink::mist, t);
    m.floorLines = blend (ink::soot, ink::dusk, ink::ash, t);
    m.ceiling = blend (ink::umber, ink::dusk, ink::teal.interpolatedWith (ink::ash, 0.4f), t);
    m.fog = blend (ink::soot, ink::shadow, ink::navy, t);
    m.lamp = blend (ink::apricot, ink::wheat, ink::cream, t);
    m.beyondTop = blend (ink::orange, ink::apricot, ink::pale, t);
    m.beyondBottom = blend (ink::wine, ink::clay, ink::sky, t);
    m.walls = t < 0.34f ? Materials::Walls::curtains : t < 0.67f ? Materials::Walls::panels : Materials::Walls::tiles;
    m.floorPattern = t < 0.34f   ? Materials::Floor::carpet
                     : t < 0.67f ? Materials::Floor::planks
                                 : Materials::Floor::flags;
    m.exposure = 0.8f + 0.25f * t;
    return m;
}

/** The room seen from its front wall, as every room picture is (pictures/FrontWallView.h). */
struct RoomView
{
    UserRoomScene room;
    Materials look;
    juce::Graphics& g;
    juce::Random random;
    FrontWallView view;
    double eyeX, eyeY, eyeZ, fogDistance;

    RoomView (const UserRoomScene& scene, juce::Graphics& graphics)
        : room (scene), look (materialsFor (scene.brightness, scene.seed)), g (graphics),
          random ((juce::int64) scene.seed), view (FrontWallView::into (scene.width, scene.height, 0.42, 0.5)),
          eyeX (view.eyeX), eyeY (view.eyeY), eyeZ (view.eyeZ),
          fogDistance (juce::jmax (6.0, scene.depth * (0.5 + 0.3 * scene.brightness)))
    {
    }

    juce::Point<float> at (const Point3& p) const { return view.at (p); }
    float scaleAt (double y) const { return view.scaleAt (y); }

    Colour shaded (Colour c, double y, float light) const
    {
        const auto fade = (float) (1.0 - std::exp (-juce::jmax (0.0, y) / fogDistance));
        return c.withMultipliedBrightness (light * look.exposure)
            .interpolatedWith (look.fog, juce::jlimit (0.0f, 0.75f, fade));
    }

    juce::Path quad (const Point3& a, const Point3& b, const Point3& c, const Point3& d) const
    {
        return view.quad (a, b, c, d);
    }

    void line (const Point3& a, const Point3& b, Colour c, float light, float width)
    {
        const auto depth = 0.5 * (a.y + b.y);
        g.setColour (shaded (c, depth, light).withAlpha (juce::jlimit (0.15f, 0.9f, scaleAt (depth) / 10.0f)));
        g.drawLine (view.line (a, b), width);
    }

    /** A face running along the depth, lit from near (where it comes into view) to far. */
    void face (const juce::Path& outline, Colour c, float light, const Point3& nearPoint, const Point3& farPoint)
    {
        g.setGradientFill (juce::ColourGradient (shaded (c, nearPoint.y, light), at (nearPoint),
                                                 shaded (c, farPoint.y, light), at (farPoint), false));
        g.fillPath (outline);
    }

    void glow (juce::Point<float> centre, float radius, Colour c, float strength)
    {
        radius = juce::jmin (radius, PixelCanvas::units * 0.3f);
        g.setGradientFill (juce::ColourGradient (c.withAlpha (strength), centre, c.withAlpha (0.0f),
                                                 centre.translated (radius, 0), true));
        g.fillEllipse (juce::Rectangle<float> (radius * 2, radius * 2).withCentre (centre));
    }

    void draw()
    {
        const auto w = room.width, d = room.depth, h = room.height;
        g.fillAll (look.fog);

        // The back wall, and what lies beyond its opening: a large room opens on a lit distance through a
        // tall arch, a small one has a door.
        g.setColour (shaded (look.wall, d, 0.8f));
        g.fillPath (quad ({ 0, d, 0 }, { w, d, 0 }, { w, d, h }, { 0, d, h }));
        paintBackWall();
        paintBackOpening();

        const auto sideVisible = juce::jmin (eyeX, w - eyeX);
        face (quad ({ 0, 0, 0 }, { w, 0, 0 }, { w, d, 0 }, { 0, d, 0 }), look.floor, 0.95f, { eyeX, eyeZ, 0 },
              { eyeX, d, 0 });
        face (quad ({ 0, 0, h }, { w, 0, h }, { w, d, h }, { 0, d, h }), look.ceiling, 0.7f, { eyeX, h - eyeZ, h },
              { eyeX, d, h });
        face (quad ({ 0, 0, 0 }, { 0, d, 0 }, { 0, d, h }, { 0, 0, h }), look.wall, 0.85f, { 0, sideVisible, eyeZ },
              { 0, d, eyeZ });
        face (quad ({ w, 0, 0 }, { w, d, 0 }, { w, d, h }, { w, 0, h }), look.wall, 0.72f, { w, sideVisible, eyeZ },
              { w, d, eyeZ });

        paintFloorPattern();
        paintCeilingBeams();
        paintWallPattern (0.0, 0.85f);
        paintWallPattern (w, 0.72f);
        paintBanners();
        paintPillars();
        paintLamps();
        paintMicrophone();
        paintDust();
    }

    void paintBackOpening()
    {
        const auto w = room.width, d = room.depth, h = room.height;
        const auto big = d > 12.0;
        const auto openingWidth = big ? w * 0.36 : juce::jmin (0.9, w * 0.4);
        const auto openingHeight = big ? h * 0.7 : juce::jmin (2.0, h * 0.8);
        const auto left = w * 0.5 - openingWidth * 0.5;
        juce::Path opening;
        opening.startNewSubPath (at ({ left, d, 0 }));
        const int steps = 16;
        for (int i = 0; i <= steps; ++i)
        {
            const auto angle = juce::MathConstants<double>::pi * i / steps;
            const auto x = w * 0.5 - openingWidth * 0.5 * std::cos (angle);
            const auto archRise = big ? openingWidth * 0.5 : 0.0;
            const auto z = openingHeight - archRise + archRise * std::sin (angle);
            opening.lineTo (at ({ x, d, z }));
        }
        opening.lineTo (at ({ left + openingWidth, d, 0 }));
        opening.closeSubPath();
        const auto bounds = opening.getBounds();
        const auto fogged = [this, d] (Colour c)
        { return c.interpolatedWith (look.fog, (float) juce::jlimit (0.0, 0.5, d / 200.0)); };
        if (big)
            g.setGradientFill (juce::ColourGradient (fogged (look.beyondTop), bounds.getX(), bounds.getY(),
                                                     fogged (look.beyondBottom), bounds.getX(), bounds.getBottom(),
                                                     false));
        else
            g.setColour (shaded (look.accent.darker (0.3f), d, 0.8f));
        g.fillPath (opening);
        if (big)
            glow (bounds.getCentre(), bounds.getWidth() * 1.6f + 12.0f, look.beyondTop, 0.45f);
        else
        {
            // A door handle catches the light.
            g.setColour (shaded (look.lamp, d, 1.0f));
            g.fillEllipse (juce::Rectangle<float> (1.5f, 1.5f)
                               .withCentre (at ({ left + openingWidth * 0.85, d, openingHeight * 0.45 })));
        }
    }

    void paintFloorPattern()
    {
        const auto w = room.width, d = room.depth;
        const auto rows = juce::jlimit (2, 60, (int) (d / (look.floorPattern == Materials::Floor::flags ? 1.0 : 0.6)));
        switch (look.floorPattern)
        {
        case Materials::Floor::carpet:
            // A runner down the middle.
            g.setColour (shaded (look.accent.interpolatedWith (look.floor, 0.3f), d * 0.5, 0.9f).withAlpha (0.8f));
            g.fillPath (quad ({ w * 0.3, 0, 0.01 }, { w * 0.7, 0, 0.01 }, { w * 0.7, d, 0.01 }, { w * 0.3, d, 0.01 }));
            for (const auto x : { w * 0.33, w * 0.67 })
                line ({ x, 0, 0.02 }, { x, d, 0.02 }, look.floorLines, 1.0f, 0.8f);
            break;
        case Materials::Floor::planks:
            for (int i = 1; i < juce::jlimit (2, 40, (int) (w / 0.25)); ++i)
            {
                const auto x = w * i / juce::jlimit (2, 40, (int) (w / 0.25));
                line ({ x, 0, 0 }, { x, d, 0 }, look.floorLines, 1.0f, 0.6f);
            }
            break;
        case Materials::Floor::flags:
            for (int i = 1; i < rows; ++i)
                line ({ 0, d * i / rows, 0 }, { w, d * i / rows, 0 }, look.floorLines, 1.0f, 0.6f);
            for (int i = 1; i < juce::jlimit (2, 40, (int) w); ++i)
            {
                const auto x = w * i / juce::jlimit (2, 40, (int) w);
                line ({ x, 0, 0 }, { x, d, 0 }, look.floorLines, 1.0f, 0.6f);
            }
            break;
        }
    }

    void paintWallPattern (double x, float light)
    {
        const auto d = room.depth, h = room.height;
        switch (look.walls)
        {
        case Materials::Walls::curtains:
        {
            // Heavy drapes: folds alternately lit and in shadow.
            const auto folds = juce::jlimit (6, 120, (int) (d / 0.35));
            for (int i = 0; i < folds; ++i)
            {
                const auto y = d * i / folds;
                line ({ x, y, 0 }, { x, y, h * 0.96 }, i % 2 == 0 ? look.wallLines : look.wall.brighter (0.3f), light,
                      1.2f);
            }
            line ({ x, 0, h * 0.96 }, { x, d, h * 0.96 }, look.lamp.darker (0.4f), light, 1.6f);
            break;
        }
        case Materials::Walls::panels:
        {
            const auto panels = juce::jlimit (2, 40, (int) (d / 2.5));
            for (int i = 1; i < panels; ++i)
                line ({ x, d * i / panels, 0 }, { x, d * i / panels, h }, look.wallLines, light, 0.7f);
            line ({ x, 0, h * 0.35 }, { x, d, h * 0.35 }, look.wallLines, light, 0.9f);
            break;
        }
        case Materials::Walls::tiles:
        {
            const auto tile = juce::jmax (0.3, h / 24.0);
            const auto across = juce::jlimit (2, 120, (int) (d / tile)), up = juce::jlimit (2, 40, (int) (h / tile));
            for (int i = 1; i < across; ++i)
                line ({ x, d * i / across, 0 }, { x, d * i / across, h }, look.wallLines, light, 0.5f);
            for (int i = 1; i < up; ++i)
                line ({ x, 0, h * i / up }, { x, d, h * i / up }, look.wallLines, light, 0.5f);
            break;
        }
        }
        // A narrow room is tall: slit windows high on its walls let in the cold or warm light.
        if (room.spread < 0.35f && d > 6.0)
        {
            const auto windows = juce::jlimit (2, 8, (int) (d / (h * 0.5)));
            const auto first = juce::jmax (2.0, d * 0.2);
            for (int i = 0; i < windows; ++i)
            {
                const auto y = first + (d - first) * (i + 0.5) / windows;
                const auto half = juce::jmin (0.3, d * 0.15 / windows);
                g.setColour (shaded (look.beyondTop, y, 1.05f));
                g.fillPath (quad ({ x, y - half, h * 0.62 }, { x, y + half, h * 0.62 }, { x, y + half, h * 0.88 },
                                  { x, y - half, h * 0.88 }));
            }
        }
    }

    void paintBanners()
    {
        // Halls hang banners between their pillars.
        const auto w = room.width, d = room.depth, h = room.height;
        if (d < 10.0)
            return;
        const auto count = juce::jlimit (3, 12, (int) (d / (6.0 - 2.5 * room.spread)));
        const auto half = juce::jmin (0.8, d / count * 0.2);
        for (auto i = count - 1; i >= 0; --i)
        {
            const auto y = d * (i + 1.1) / (count + 0.4);
            for (const auto x : { 0.02, w - 0.02 })
            {
                const auto top = h * 0.72, bottom = h * 0.38;
                juce::Path banner;
                banner.startNewSubPath (at ({ x, y - half, top }));
                banner.lineTo (at ({ x, y + half, top }));
                banner.lineTo (at ({ x, y + half, bottom }));
                banner.lineTo (at ({ x, y, bottom + (top - bottom) * 0.15 }));
                banner.lineTo (at ({ x, y - half, bottom }));
                banner.closeSubPath();
                g.setColour (shaded (look.accent, y, x < 1.0 ? 0.95f : 0.8f));
                g.fillPath (banner);
                line ({ x, y - half, top }, { x, y + half, top }, look.lamp, 1.0f, 1.2f);
            }
        }
    }

    void paintPillars()
    {
        // Only halls have pillars; a broad hall has more of them.
        const auto w = room.width, d = room.depth, h = room.height;
        if (d < 10.0)
            return;
        const auto count = juce::jlimit (3, 12, (int) (d / (6.0 - 2.5 * room.spread)));
        const auto radius = juce::jlimit (0.25, 1.2, w * 0.03);
        const auto pillarColour = look.wall.interpolatedWith (look.ceiling, 0.3f).brighter (0.1f);
        for (auto i = count - 1; i >= 0; --i)
        {
            const auto y = d * (i + 0.6) / (count + 0.4);
            for (const auto x : { radius * 2.0, w - radius * 2.0 })
            {
                const auto area = juce::Rectangle<float> (at ({ x - radius, y, 0 }), at ({ x + radius, y, h }));
                juce::ColourGradient round (shaded (pillarColour, y, 0.5f), area.getX(), 0,
                                            shaded (pillarColour, y, 0.5f), area.getRight(), 0, false);
                round.addColour (0.35, shaded (pillarColour.brighter (0.3f), y, 1.0f));
                g.setGradientFill (round);
                g.fillRect (area);
            }
        }
    }

    void paintLamps()
    {
        // Pendant lamps down the room, in two rows when it is broad.
        const auto w = room.width, d = room.depth, h = room.height;
        const auto count = juce::jlimit (1, 5, (int) (d / 8.0) + 1);
        const auto rows = room.spread > 0.6f && w > 6.0 ? std::vector<double>{ 0.3, 0.7 } : std::vector<double>{ 0.5 };
        for (auto i = count - 1; i >= 0; --i)
            for (const auto across : rows)
            {
                const auto y = juce::jmax (1.2, d * (i + 0.4) / count);
                const auto drop = juce::jmin (1.2, h * 0.18);
                line ({ w * across, y, h }, { w * across, y, h - drop }, ink::night, 1.0f, 0.8f);
                const auto bulb = at ({ w * across, y, h - drop });
                const auto scale = scaleAt (y);
                glow (bulb, juce::jlimit (4.0f, 40.0f, scale * 0.9f), look.lamp, 0.5f);
                g.setColour (shaded (look.lamp.brighter (0.4f), y * 0.5, 1.2f));
                const auto shadeWidth = juce::jmax (2.0f, scale * 0.5f);
                juce::Path shade;
                shade.addTriangle (bulb.translated (0, -shadeWidth * 0.5f),
                                   bulb.translated (-shadeWidth * 0.5f, shadeWidth * 0.2f),
                                   bulb.translated (shadeWidth * 0.5f, shadeWidth * 0.2f));
                g.fillPath (shade);
            }
    }

    void paintCeilingBeams()
    {
        // A hard room shows its structure overhead; a soft one is draped.
        if (look.walls == Materials::Walls::curtains)
            return;
        const auto w = room.width, d = room.depth, h = room.height;
        const auto beams = juce::jlimit (2, 30, (int) (d / 2.0));
        for (int i = 1; i < beams; ++i)
            line ({ 0, d * i / beams, h }, { w, d * i / beams, h }, look.wallLines, 0.8f, 1.4f);
    }

    void paintBackWall()
    {
        // The far wall carries the walls' pattern; a small room's has a door and something hung beside it.
        const auto w = room.width, d = room.depth, h = room.height;
        const auto inFront = d - 0.01;
        if (look.walls == Materials::Walls::tiles)
        {
            const auto tile = juce::jmax (0.3, h / 24.0);
            for (int i = 1; i < juce::jlimit (2, 120, (int) (w / tile)); ++i)
            {
                const auto x = w * i / juce::jlimit (2, 120, (int) (w / tile));
                line ({ x, inFront, 0 }, { x, inFront, h }, look.wallLines, 0.8f, 0.5f);
            }
            for (int i = 1; i < juce::jlimit (2, 40, (int) (h / tile)); ++i)
            {
                const auto z = h * i / juce::jlimit (2, 40, (int) (h / tile));
                line ({ 0, inFront, z }, { w, inFront, z }, look.wallLines, 0.8f, 0.5f);
            }
        }
        else if (look.walls == Materials::Walls::curtains)
            for (int i = 0; i < juce::jlimit (4, 80, (int) (w / 0.35)); ++i)
            {
                const auto x = w * i / juce::jlimit (4, 80, (int) (w / 0.35));
                line ({ x, inFront, 0 }, { x, inFront, h * 0.96 },
                      i % 2 == 0 ? look.wallLines : look.wall.brighter (0.3f), 0.8f, 1.2f);
            }
        if (d > 12.0)
            return;

        const auto frameLeft = w * 0.5 - juce::jmin (0.55, w * 0.26),
                   frameRight = w * 0.5 + juce::jmin (0.55, w * 0.26);
        const auto frameTop = juce::jmin (2.2, h * 0.86);
        g.setColour (shaded (look.wallLines, d, 0.9f));
        g.fillPath (quad ({ frameLeft, inFront, 0 }, { frameRight, inFront, 0 }, { frameRight, inFront, frameTop },
                          { frameLeft, inFront, frameTop }));
        // Something on the wall beside the door: a mirror in a hard room, a coat on a hook in a soft one.
        const auto side = random.nextBool() ? 0.22 : 0.78;
        const auto x = w * side, z = juce::jmin (1.5, h * 0.6);
        const auto half = juce::jmin (0.3, w * 0.1);
        if (look.walls == Materials::Walls::curtains)
        {
            g.setColour (shaded (look.accent, d, 1.0f));
            g.fillPath (quad ({ x - half, inFront, z - 1.0 }, { x + half, inFront, z - 1.0 },
                              { x + half * 0.5, inFront, z }, { x - half * 0.5, inFront, z }));
        }
        else
        {
            g.setColour (shaded (look.wallLines, d, 0.8f));
            g.fillPath (quad ({ x - half, inFront, z - half * 1.5 }, { x + half, inFront, z - half * 1.5 },
                              { x + half, inFront, z + half }, { x - half, inFront, z + half }));
            g.setColour (shaded (look.beyondBottom.brighter (0.4f), d, 1.0f));
            g.fillPath (quad ({ x - half * 0.8, inFront, z - half * 1.3 }, { x + half * 0.8, inFront, z - half * 1.3 },
                              { x + half * 0.8, inFront, z + half * 0.8 },
                              { x - half * 0.8, inFront, z + half * 0.8 }));
        }
    }

    void paintMicrophone()
    {
        // The microphone the response was recorded with, on its stand: this room is the user's own.
        const auto w = room.width, d = room.depth;
        // Where the floor is in view: with the 90-degree view, as far as the eye is high, and a little more.
        const auto y = juce::jmin (juce::jmax (1.2, eyeZ * 1.5), d * 0.6), x = w * 0.5 + juce::jmin (0.6, w * 0.15);
        const auto top = juce::jmin (1.5, room.height * 0.55);
        // The tripod's feet, across and along the floor.
        const Point3 feet[] = { { x - 0.3, y + 0.15, 0 }, { x, y - 0.3, 0 }, { x + 0.3, y + 0.15, 0 } };
        for (const auto& foot : feet)
            line ({ x, y, 0.35 }, foot, ink::night, 1.0f, 1.2f);
        line ({ x, y, 0.35 }, { x, y, top }, ink::night, 1.0f, 1.4f);
        const auto capsule = at ({ x, y, top + 0.1 });
        const auto scale = scaleAt (y);
        const auto body = juce::Rectangle<float> (scale * 0.09f, scale * 0.24f).withCentre (capsule);
        g.setColour (ink::night);
        g.fillRoundedRectangle (body.expanded (0.6f), body.getWidth() * 0.5f);
        g.setColour (shaded (look.lamp, y, 0.9f));
        g.fillRoundedRectangle (body.withTrimmedBottom (body.getHeight() * 0.45f), body.getWidth() * 0.5f);
    }

    void paintDust()
    {
        // Motes in the air, scattered by the room's own seed.
        const auto w = room.width, d = room.depth, h = room.height;
        for (int i = 0; i < 40; ++i)
        {
            const Point3 p{ random.nextDouble() * w, 0.5 + random.nextDouble() * d * 0.8, random.nextDouble() * h };
            g.setColour (look.lamp.withAlpha (0.5f * (float) juce::jlimit (0.2, 1.0, 1.0 - p.y / d)));
            const auto r = juce::jlimit (0.8f, 1.8f, scaleAt (p.y) * 0.03f);
            g.fillEllipse (juce::Rectangle<float> (r, r).withCentre (at (p)));
        }
    }
};
} // namespace

juce::Image drawUserRoomPicture (const UserRoomScene& scene, int size)
{
    if (size < PixelCanvas::pixelSize)
        return {};
    // The canvas draws whole art pixels; a size between them is drawn larger and cut to size.
    const auto drawn = (size + PixelCanvas::pixelSize - 1) / PixelCanvas::pixelSize * PixelCanvas::pixelSize;
    PixelCanvas canvas (drawn);
    RoomView (scene, canvas.graphics()).draw();
    auto picture = canvas.finish();
    if (drawn == size)
        return picture;
    juce::Image cut (juce::Image::RGB, size, size, false);
    juce::Graphics (cut).drawImageAt (picture, 0, 0);
    return cut;
}

juce::Image drawUserRoomPicture (const juce::AudioBuffer<float>& response, double sampleRate, int size)
{
    return drawUserRoomPicture (sceneFor (measureResponseCharacter (response, sampleRate)), size);
}

juce::Image drawUserRoomPicture (const UserRoom& room, int size)
{
    return drawUserRoomPicture (room.response, room.sampleRate, size);
}
} // namespace quorl
