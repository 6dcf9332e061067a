#include "RoomPictures.h"

#include "PixelArt.h"
#include "Random.h"
#include "RoomAcoustics.h"

// Room pictures. Enclosed spaces are seen from their front wall in perspective: the box, its surfaces
// and its openings come from the design, each material with its own look; a few props say what the
// place is. Objects are shown on a table. Everything goes through the same pixel-art finish.
namespace quorl::assets
{
namespace
{
using juce::Colour;
using juce::Graphics;

//==============================================================================
// Surfaces

struct SurfaceStyle
{
    enum class Pattern
    {
        plain,
        bricks,
        tiles,
        planks,
        panels,
        corrugated,
        wedges,
        rock,
        speckle,
        ripples,
        glazing
    };

    Colour colour;
    Pattern pattern = Pattern::plain;
    double spacing = 1.0; // metres between pattern lines
    Colour lines = ink::night;
};

SurfaceStyle styleOf (const Bands& m)
{
    using P = SurfaceStyle::Pattern;
    namespace a = absorption;
    if (m == a::brick)
        return { ink::brick, P::bricks, 0.32, ink::wine };
    if (m == a::roughConcrete)
        return { ink::ash, P::panels, 1.2, ink::stone };
    if (m == a::paintedConcrete)
        return { ink::mist, P::panels, 2.5, ink::ash };
    if (m == a::limestone)
        return { ink::sand, P::rock, 1.0, ink::umber };
    if (m == a::gravel || m == a::rubble)
        return { ink::clay, P::speckle, 0.5, ink::umber };
    if (m == a::ice)
        return { ink::ice, P::rock, 2.5, ink::aqua };
    if (m == a::packedSnow)
        return { ink::cream, P::speckle, 1.0, ink::pale };
    if (m == a::steelPanels || m == a::steelPlate)
        return { ink::stone, P::panels, 3.0, ink::dusk };
    if (m == a::corrugatedSteel)
        return { ink::ash, P::corrugated, 0.45, ink::stone };
    if (m == a::water)
        return { ink::teal, P::ripples, 1.0, ink::aqua };
    if (m == a::silt)
        return { ink::umber, P::speckle, 1.0, ink::soot };
    if (m == a::glazedTile)
        return { ink::cream, P::tiles, 0.3, ink::ash };
    if (m == a::plaster || m == a::gypsumBoard)
        return { ink::wheat, P::plain, 1.0, ink::sand };
    if (m == a::adobe)
        return { ink::sand, P::rock, 1.6, ink::clay };
    if (m == a::glass)
        return { ink::pale, P::glazing, 1.6, ink::dusk };
    if (m == a::woodFloor || m == a::woodPanel || m == a::plywood)
        return { ink::clay, P::planks, 0.22, ink::umber };
    if (m == a::asphalt)
        return { ink::dusk, P::speckle, 1.0, ink::mauve };
    if (m == a::carpet)
        return { ink::wine, P::plain, 1.0, ink::plum };
    if (m == a::thinCarpet)
        return { ink::navy, P::plain, 1.0, ink::dusk };
    if (m == a::foamWedges)
        return { ink::dusk, P::wedges, 0.3, ink::shadow };
    if (m == a::cardboard)
        return { ink::sand, P::panels, 0.6, ink::clay };
    if (m == a::grainDust)
        return { ink::wheat, P::speckle, 0.5, ink::sand };
    if (m == a::stoneFloor)
        return { ink::mist, P::tiles, 1.0, ink::ash };
    if (m == a::blankets)
        return { ink::rose, P::plain, 1.0, ink::plum };
    return { ink::stone, P::plain, 1.0, ink::dusk };
}

/** A flat boundary in the room: origin plus two edges, in metres. */
struct Surface
{
    Vec3 origin, u, v;

    Vec3 at (double a, double b) const
    {
        return { origin.x + a * u.x + b * v.x, origin.y + a * u.y + b * v.y, origin.z + a * u.z + b * v.z };
    }
    double uLength() const { return std::sqrt (u.x * u.x + u.y * u.y + u.z * u.z); }
    double vLength() const { return std::sqrt (v.x * v.x + v.y * v.y + v.z * v.z); }
};

struct Scene3D
{
    Graphics& g;
    View view;
    Vec3 size;
    Random& random;
    Colour fog = ink::night;
    double fogDistance = 30.0;
    float exposure = 1.0f;

    /** Light falls off with distance into the room. */
    Colour shaded (Colour c, double y, float light) const
    {
        const auto fade = (float) (1.0 - std::exp (-std::max (0.0, y) / fogDistance));
        return c.withMultipliedBrightness (light * exposure).interpolatedWith (fog, juce::jlimit (0.0f, 0.7f, fade));
    }

    juce::Path outline (const Surface& s) const { return view.quad (s.at (0, 0), s.at (1, 0), s.at (1, 1), s.at (0, 1)); }

    void line (const Vec3& a, const Vec3& b, Colour c, float light, float width = 0.8f)
    {
        const auto depth = 0.5 * (a.y + b.y);
        const auto alpha = juce::jlimit (0.15f, 0.9f, view.scaleAt (depth) / 10.0f);
        g.setColour (shaded (c, depth, light).withAlpha (alpha));
        g.drawLine (view.line (a, b), width);
    }

    void paint (const Surface& s, const SurfaceStyle& style, float light)
    {
        const auto path = outline (s);
        const auto nearY = std::min ({ s.at (0, 0).y, s.at (1, 0).y, s.at (0, 1).y, s.at (1, 1).y });
        const auto farY = std::max ({ s.at (0, 0).y, s.at (1, 0).y, s.at (0, 1).y, s.at (1, 1).y });
        // The gradient runs in picture space, so it starts where the face comes into view: with a
        // 90-degree view that is as deep as the face is far from the eye.
        const auto normal = Vec3 { s.u.y * s.v.z - s.u.z * s.v.y, s.u.z * s.v.x - s.u.x * s.v.z, s.u.x * s.v.y - s.u.y * s.v.x };
        const auto normalLength = std::sqrt (normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        const auto away = std::abs ((view.eyeX - s.origin.x) * normal.x + (view.eyeY - s.origin.y) * normal.y
                                    + (view.eyeZ - s.origin.z) * normal.z) / std::max (normalLength, 1.0e-9);
        const auto visibleY = std::min (farY, std::max (nearY, away));
        const auto alongFromNear = s.at (0, 0).y <= s.at (1, 1).y;
        const auto nearShare = std::abs (s.u.y) + std::abs (s.v.y) > 0.0 ? (visibleY - nearY) / std::max (farY - nearY, 1.0e-9) : 0.0;
        const auto nearPoint = alongFromNear ? s.at (0.5, nearShare) : s.at (0.5, 1.0 - nearShare);
        const auto farPoint = alongFromNear ? s.at (0.5, 1) : s.at (0.5, 0);
        if (farY - nearY > 0.01)
            g.setGradientFill (juce::ColourGradient (shaded (style.colour, visibleY, light), view.at (nearPoint),
                                                     shaded (style.colour, farY, light), view.at (farPoint), false));
        else
            g.setColour (shaded (style.colour, nearY, light));
        g.fillPath (path);

        g.saveState();
        g.reduceClipRegion (path);
        paintPattern (s, style, light);
        g.restoreState();
    }

    void paintPattern (const Surface& s, const SurfaceStyle& style, float light)
    {
        using P = SurfaceStyle::Pattern;
        const auto lu = s.uLength(), lv = s.vLength();
        const auto stepsU = std::max (1, (int) (lu / style.spacing)), stepsV = std::max (1, (int) (lv / style.spacing));
        const auto capped = [] (int n) { return std::min (n, 400); };
        switch (style.pattern)
        {
            case P::plain:
                break;
            case P::bricks:
                for (int row = 0; row < capped (stepsV); ++row)
                {
                    const auto b0 = (double) row / stepsV, b1 = (double) (row + 1) / stepsV;
                    line (s.at (0, b0), s.at (1, b0), style.lines, light);
                    const auto brick = 2.0 * style.spacing / lu;
                    for (double a = (row % 2) * brick * 0.5; a < 1.0; a += brick)
                        line (s.at (a, b0), s.at (a, b1), style.lines, light, 0.6f);
                }
                break;
            case P::tiles:
            case P::panels:
            {
                const auto across = style.pattern == P::panels ? std::max (1, stepsU / 2) : stepsU;
                for (int i = 1; i < capped (across); ++i)
                    line (s.at ((double) i / across, 0), s.at ((double) i / across, 1), style.lines, light, 0.6f);
                for (int i = 1; i < capped (stepsV); ++i)
                    line (s.at (0, (double) i / stepsV), s.at (1, (double) i / stepsV), style.lines, light, 0.6f);
                break;
            }
            case P::planks:
                for (int i = 1; i < capped (stepsV); ++i)
                    line (s.at (0, (double) i / stepsV), s.at (1, (double) i / stepsV), style.lines, light, 0.7f);
                break;
            case P::corrugated:
                for (int i = 1; i < capped (stepsU); ++i)
                    line (s.at ((double) i / stepsU, 0), s.at ((double) i / stepsU, 1),
                          i % 2 == 0 ? style.lines : style.colour.brighter (0.3f), light, 0.9f);
                break;
            case P::wedges:
                for (int i = 0; i < capped (stepsU); ++i)
                    for (int j = 0; j < capped (stepsV); ++j)
                    {
                        const auto a0 = (double) i / stepsU, a1 = (double) (i + 1) / stepsU;
                        const auto b0 = (double) j / stepsV, b1 = (double) (j + 1) / stepsV;
                        juce::Path wedge;
                        const bool across = (i + j) % 2 == 0;
                        wedge.startNewSubPath (view.at (s.at (a0, b0)));
                        wedge.lineTo (view.at (across ? s.at (a1, 0.5 * (b0 + b1)) : s.at (0.5 * (a0 + a1), b1)));
                        wedge.lineTo (view.at (across ? s.at (a0, b1) : s.at (a1, b0)));
                        wedge.closeSubPath();
                        g.setColour (shaded (style.colour.brighter (0.35f), s.at (a0, b0).y, light));
                        g.fillPath (wedge);
                    }
                break;
            case P::rock:
            case P::speckle:
            case P::ripples:
            {
                const auto count = std::min (600, (int) (lu * lv / (style.spacing * style.spacing) * 3.0) + 8);
                for (int i = 0; i < count; ++i)
                {
                    const auto a = random.uniform(), b = random.uniform();
                    const auto p = s.at (a, b);
                    const auto scale = view.scaleAt (p.y);
                    auto c = style.pattern == P::rock ? (random.uniform() < 0.5 ? style.colour.darker (0.25f) : style.colour.brighter (0.15f))
                                                      : (random.uniform() < 0.5 ? style.lines : style.colour.brighter (0.25f));
                    g.setColour (shaded (c, p.y, light).withAlpha (0.8f));
                    const auto centre = view.at (p);
                    if (style.pattern == P::ripples)
                    {
                        const auto w = juce::jmin (14.0f, (float) (scale * style.spacing * (0.3 + random.uniform())));
                        g.fillRect (juce::Rectangle<float> (w, juce::jmax (0.6f, w * 0.08f)).withCentre (centre));
                    }
                    else
                    {
                        // Kept small near the eye, so close surfaces read as texture, not as blobs.
                        const auto r = juce::jmin (style.pattern == P::rock ? 7.0f : 1.6f,
                                                   (float) (scale * style.spacing * (style.pattern == P::rock ? 0.25 + 0.35 * random.uniform() : 0.06)));
                        if (style.pattern == P::rock)
                        {
                            // An irregular facet of stone or ice.
                            juce::Path facet;
                            for (int corner = 0; corner < 5; ++corner)
                            {
                                const auto angle = corner * 1.2566 + random.uniform() * 0.6;
                                const auto reach = r * (float) (0.6 + 0.6 * random.uniform());
                                const auto point = centre + juce::Point<float> ((float) std::cos (angle) * reach * 1.6f, (float) std::sin (angle) * reach);
                                if (corner == 0)
                                    facet.startNewSubPath (point);
                                else
                                    facet.lineTo (point);
                            }
                            facet.closeSubPath();
                            g.fillPath (facet);
                        }
                        else
                            g.fillEllipse (juce::Rectangle<float> (r * 1.6f, r).withCentre (centre));
                    }
                }
                break;
            }
            case P::glazing:
                for (int i = 0; i <= capped (stepsU); ++i)
                    line (s.at ((double) i / stepsU, 0), s.at ((double) i / stepsU, 1), style.lines, light, 1.4f);
                for (int i = 0; i <= capped (stepsV); ++i)
                    line (s.at (0, (double) i / stepsV), s.at (1, (double) i / stepsV), style.lines, light, 1.4f);
                break;
        }
    }

    /** An axis-aligned box: the faces the eye can see. */
    void box (const Vec3& lo, const Vec3& hi, Colour c, float light = 1.0f)
    {
        const auto& e = view;
        const auto quadFill = [&] (const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float shade)
        {
            g.setColour (shaded (c, 0.5 * (p0.y + p2.y), light * shade));
            g.fillPath (view.quad (p0, p1, p2, p3));
        };
        if (e.eyeZ > hi.z)
            quadFill ({ lo.x, lo.y, hi.z }, { hi.x, lo.y, hi.z }, { hi.x, hi.y, hi.z }, { lo.x, hi.y, hi.z }, 1.15f);
        if (e.eyeZ < lo.z)
            quadFill ({ lo.x, lo.y, lo.z }, { hi.x, lo.y, lo.z }, { hi.x, hi.y, lo.z }, { lo.x, hi.y, lo.z }, 0.6f);
        if (e.eyeX < lo.x)
            quadFill ({ lo.x, lo.y, lo.z }, { lo.x, hi.y, lo.z }, { lo.x, hi.y, hi.z }, { lo.x, lo.y, hi.z }, 0.8f);
        if (e.eyeX > hi.x)
            quadFill ({ hi.x, lo.y, lo.z }, { hi.x, hi.y, lo.z }, { hi.x, hi.y, hi.z }, { hi.x, lo.y, hi.z }, 0.7f);
        quadFill ({ lo.x, lo.y, lo.z }, { hi.x, lo.y, lo.z }, { hi.x, lo.y, hi.z }, { lo.x, lo.y, hi.z }, 0.95f);
    }

    /** A standing cylinder seen from the side, shaded round. */
    void column (double x, double y, double radius, double z0, double z1, Colour c, float light = 1.0f)
    {
        const auto bottomLeft = view.at (x - radius, y, z0), topRight = view.at (x + radius, y, z1);
        const auto area = juce::Rectangle<float> (bottomLeft, topRight);
        juce::ColourGradient round (shaded (c, y, light * 0.55f), area.getX(), 0, shaded (c, y, light * 0.55f), area.getRight(), 0, false);
        round.addColour (0.35, shaded (c.brighter (0.3f), y, light));
        g.setGradientFill (round);
        g.fillRect (area);
    }

    /** Sky, a tunnel mouth or whatever lies beyond an opening. */
    void outside (const juce::Path& area, Colour top, Colour bottom)
    {
        const auto bounds = area.getBounds();
        g.setGradientFill (juce::ColourGradient (top, bounds.getX(), bounds.getY(), bottom, bounds.getX(), bounds.getBottom(), false));
        g.fillPath (area);
    }
};

//==============================================================================
// Enclosed spaces

struct OpeningLook
{
    Colour top = ink::pale, bottom = ink::sky; // what shows through an open face
};

/** The five faces seen from the front, openings cut in as the design says. */
void paintRoomBox (Scene3D& scene, const RoomDesign& d, const OpeningLook& beyond, bool withCeiling = true)
{
    const auto& s = d.size;
    const Surface back { { 0, s.y, 0 }, { s.x, 0, 0 }, { 0, 0, s.z } };
    const Surface floor { { 0, 0, 0 }, { s.x, 0, 0 }, { 0, s.y, 0 } };
    const Surface ceiling { { 0, 0, s.z }, { s.x, 0, 0 }, { 0, s.y, 0 } };
    const Surface left { { 0, 0, 0 }, { 0, s.y, 0 }, { 0, 0, s.z } };
    const Surface right { { s.x, 0, 0 }, { 0, s.y, 0 }, { 0, 0, s.z } };

    const auto paintFace = [&] (const Surface& surface, const Face& face, float light, bool isCeiling)
    {
        if (face.open >= 0.95)
        {
            scene.outside (scene.outline (surface), beyond.top, beyond.bottom);
            return;
        }
        scene.paint (surface, styleOf (face.material), light);
        if (face.open <= 0.0)
            return;
        if (isCeiling)
        {
            // Holes in the roof: a row of open panels along the room.
            const auto holes = std::max (2, (int) (s.y / std::max (2.0, s.x * 0.6)));
            const auto share = std::sqrt (face.open);
            for (int i = 0; i < holes; ++i)
            {
                const auto centre = (i + 0.5) / holes + (scene.random.uniform() - 0.5) * 0.3 / holes;
                const auto a0 = 0.5 - share * 0.5 * (0.6 + 0.8 * scene.random.uniform()), a1 = 1.0 - a0;
                const auto b0 = centre - share * 0.5 / holes, b1 = centre + share * 0.5 / holes;
                scene.outside (scene.view.quad (surface.at (a0, b0), surface.at (a1, b0), surface.at (a1, b1), surface.at (a0, b1)),
                               beyond.top, beyond.bottom);
            }
        }
        else
        {
            // A portal in the middle of a wall, arched at the top.
            const auto w = std::sqrt (face.open) * 0.9, h = std::min (0.92, std::sqrt (face.open) * 1.1);
            juce::Path portal;
            portal.startNewSubPath (scene.view.at (surface.at (0.5 - w * 0.5, 0)));
            const int steps = 16;
            for (int i = 0; i <= steps; ++i)
            {
                const auto angle = M_PI * (double) i / steps;
                const auto a = 0.5 - w * 0.5 * std::cos (angle);
                const auto b = h * (0.72 + 0.28 * std::sin (angle));
                portal.lineTo (scene.view.at (surface.at (a, b)));
            }
            portal.lineTo (scene.view.at (surface.at (0.5 + w * 0.5, 0)));
            portal.closeSubPath();
            scene.outside (portal, beyond.top, beyond.bottom);
        }
    };

    paintFace (back, d.faces.back, 0.8f, false);
    paintFace (floor, d.faces.floor, 0.95f, false);
    if (withCeiling)
        paintFace (ceiling, d.faces.ceiling, 0.7f, true);
    paintFace (left, d.faces.left, 0.85f, false);
    paintFace (right, d.faces.right, 0.72f, false);
}

/** A barrel or pointed vault spanning the room from wall height up to its full height. */
void paintVault (Scene3D& scene, const RoomDesign& d, double wallHeight, bool pointed, const SurfaceStyle& style, bool ribs)
{
    const auto& s = d.size;
    const int across = 14;
    const auto rise = s.z - wallHeight;
    const auto profile = [&] (int j) -> std::pair<double, double>
    {
        const auto t = (double) j / across; // 0 at the left wall, 1 at the right
        if (! pointed)
        {
            const auto angle = M_PI * t;
            return { s.x * 0.5 * (1.0 - std::cos (angle)), wallHeight + rise * std::sin (angle) };
        }
        const auto half = t < 0.5 ? t * 2.0 : (1.0 - t) * 2.0;
        const auto lift = std::sqrt (1.0 - (1.0 - half) * (1.0 - half));
        return { s.x * t, wallHeight + rise * lift };
    };
    const int along = 24;
    for (int k = along - 1; k >= 0; --k)
    {
        const auto y0 = s.y * k / along, y1 = s.y * (k + 1) / along;
        for (int j = 0; j < across; ++j)
        {
            const auto [x0, z0] = profile (j);
            const auto [x1, z1] = profile (j + 1);
            const auto light = (float) (0.55 + 0.4 * std::sin (M_PI * (j + 0.5) / across)) * (j < across / 2 ? 1.0f : 0.85f);
            const auto grain = style.pattern == SurfaceStyle::Pattern::rock ? (float) (0.85 + 0.3 * scene.random.uniform()) : 1.0f;
            scene.g.setColour (scene.shaded (style.colour, y0, light * grain));
            scene.g.fillPath (scene.view.quad ({ x0, y0, z0 }, { x1, y0, z1 }, { x1, y1, z1 }, { x0, y1, z0 }));
        }
        if (ribs && k % 2 == 0)
            for (int j = 0; j < across; ++j)
            {
                const auto [x0, z0] = profile (j);
                const auto [x1, z1] = profile (j + 1);
                scene.line ({ x0, y0, z0 }, { x1, y0, z1 }, style.lines, 0.9f, 1.6f);
            }
    }
}

void drawLight (Graphics& g, juce::Point<float> centre, float radius, Colour c, float strength)
{
    radius = juce::jmin (radius, artSize * 0.3f);
    g.setGradientFill (juce::ColourGradient (c.withAlpha (strength), centre, c.withAlpha (0.0f), centre.translated (radius, 0), true));
    g.fillEllipse (juce::Rectangle<float> (radius * 2, radius * 2).withCentre (centre));
}

void drawCave (Graphics& g, const RoomDesign& d, Random& random)
{
    // From deep inside, looking out through the mouth: the cave is as low and wide as the design, and
    // the open share of its end wall sets how much daylight comes in.
    g.setGradientFill (juce::ColourGradient (ink::sky, 0, 40, ink::pale, 0, 150, false));
    g.fillAll();
    drawLight (g, { 170, 95 }, 60, ink::cream, 0.8f);
    g.setColour (ink::leaf);
    g.fillEllipse (-40, 128, 200, 60);
    g.setColour (ink::moss);
    g.fillEllipse (100, 132, 220, 56);
    g.fillRect (0.0f, 150.0f, artSize, 40.0f);

    const auto mouthWidth = (float) (artSize * 0.55 * std::sqrt (d.faces.back.open) / 0.7);
    const auto mouthHeight = mouthWidth * (float) std::min (0.6, 2.2 * d.size.z / d.size.x);
    const auto mouth = juce::Rectangle<float> (mouthWidth, mouthHeight).withCentre ({ artSize * 0.52f, 128 });

    // The rock around the mouth: an irregular opening cut out of the dark.
    juce::Path opening;
    const int corners = 28;
    for (int i = 0; i < corners; ++i)
    {
        const auto angle = 2.0 * M_PI * i / corners;
        const auto wobble = (float) (0.85 + 0.25 * random.uniform());
        const auto p = mouth.getCentre() + juce::Point<float> ((float) std::cos (angle) * mouth.getWidth() * 0.5f * wobble,
                                                                (float) std::sin (angle) * mouth.getHeight() * 0.5f * wobble);
        if (i == 0)
            opening.startNewSubPath (p);
        else
            opening.lineTo (p);
    }
    opening.closeSubPath();
    juce::Path rock;
    rock.addRectangle (0.0f, 0.0f, artSize, artSize);
    rock.addPath (opening);
    rock.setUsingNonZeroWinding (false);
    g.setGradientFill (juce::ColourGradient (ink::clay, mouth.getCentreX(), mouth.getCentreY(), ink::night, 0, 0, true));
    g.fillPath (rock);

    // Facets of limestone, lit where they face the daylight.
    g.saveState();
    g.reduceClipRegion (rock);
    for (int i = 0; i < 260; ++i)
    {
        const auto p = juce::Point<float> ((float) random.uniform() * artSize, (float) random.uniform() * artSize);
        const auto lit = juce::jlimit (0.0f, 1.0f, 1.0f - p.getDistanceFrom (mouth.getCentre()) / 150.0f);
        const auto size = 4.0f + 10.0f * (float) random.uniform();
        juce::Path facet;
        facet.addTriangle (p, p.translated (size, (float) random.uniform() * size), p.translated ((float) random.uniform() * size, size * 0.8f));
        g.setColour ((random.uniform() < 0.5 ? ink::sand : ink::umber).withAlpha (0.25f + 0.6f * lit));
        g.fillPath (facet);
    }
    g.restoreState();

    // Stalactites along the lip and the low roof, in silhouette against the light.
    for (int i = 0; i < 26; ++i)
    {
        const auto x = mouth.getX() - 30 + (float) random.uniform() * (mouth.getWidth() + 60);
        const auto top = mouth.getY() - 6 + (float) random.uniform() * 8;
        const auto length = 6.0f + 22.0f * (float) random.uniform();
        juce::Path spike;
        spike.addTriangle (x - 3, top, x + 3, top, x + (float) random.uniform() - 0.5f, top + length);
        g.setColour (ink::soot);
        g.fillPath (spike);
    }
    // A shallow pool on the gravel floor, holding the mouth's light.
    const auto pool = juce::Rectangle<float> (mouthWidth * 0.9f, 16).withCentre ({ mouth.getCentreX(), 200 });
    g.setColour (ink::teal);
    g.fillEllipse (pool);
    g.setColour (ink::pale.withAlpha (0.8f));
    g.fillEllipse (pool.reduced (pool.getWidth() * 0.3f, 5));
    for (int i = 0; i < 120; ++i)
    {
        const auto p = juce::Point<float> ((float) random.uniform() * artSize, 190 + (float) random.uniform() * 66);
        if (pool.contains (p))
            continue;
        g.setColour ((i % 3 == 0 ? ink::sand : ink::stone).withAlpha (0.8f));
        g.fillEllipse (juce::Rectangle<float> (3, 2).withCentre (p));
    }
}

void drawGlacier (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::navy;
    scene.fogDistance = 40;
    paintRoomBox (scene, d, { ink::cream, ink::pale }, false);
    paintVault (scene, d, d.size.z * 0.35, true, styleOf (d.faces.ceiling.material), false);
    auto& g = scene.g;
    // Light through the portal and cracks in the ice.
    const auto portal = scene.view.at (d.size.x * 0.5, d.size.y, d.size.z * 0.2);
    drawLight (g, portal, 70, ink::pale, 0.5f);
    for (int i = 0; i < 18; ++i)
    {
        const auto x = scene.random.uniform() < 0.5 ? 0.0 : d.size.x;
        const auto y = scene.random.uniform() * d.size.y;
        const auto z = scene.random.uniform() * d.size.z * 0.5;
        scene.line ({ x, y, z }, { x, y + 1.5 + scene.random.uniform() * 3, z + 2 + scene.random.uniform() * 4 }, ink::cream, 1.0f, 1.2f);
    }
    // Icicle columns along the walls.
    for (int i = 0; i < 6; ++i)
    {
        const auto y = 4.0 + i * (d.size.y - 6.0) / 6.0;
        scene.column (1.2, y, 0.5, 0, d.size.z * 0.45, ink::ice, 1.0f);
        scene.column (d.size.x - 1.2, y, 0.5, 0, d.size.z * 0.45, ink::ice, 0.85f);
    }
}

void drawShipyard (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::dusk;
    scene.fogDistance = 90;
    paintRoomBox (scene, d, { ink::pale, ink::sky });
    auto& g = scene.g;
    const auto& s = d.size;
    // A rusting hull on the slipway.
    juce::Path hull;
    const auto y = s.y * 0.55;
    hull.startNewSubPath (scene.view.at (s.x * 0.2, y, s.z * 0.45));
    hull.lineTo (scene.view.at (s.x * 0.8, y, s.z * 0.45));
    hull.lineTo (scene.view.at (s.x * 0.7, y, s.z * 0.08));
    hull.lineTo (scene.view.at (s.x * 0.3, y, s.z * 0.08));
    hull.closeSubPath();
    g.setColour (scene.shaded (ink::wine, y, 1.0f));
    g.fillPath (hull);
    g.setColour (scene.shaded (ink::brick, y, 1.0f));
    g.fillRect (juce::Rectangle<float> (scene.view.at (s.x * 0.2, y, s.z * 0.45), scene.view.at (s.x * 0.8, y, s.z * 0.4)));
    // Gantry cranes across the hall.
    for (int i = 0; i < 4; ++i)
    {
        const auto cy = s.y * (0.15 + 0.22 * i);
        scene.box ({ 0, cy, s.z * 0.78 }, { s.x, cy + 1.5, s.z * 0.84 }, ink::orange);
        scene.box ({ s.x * 0.45, cy, s.z * 0.55 }, { s.x * 0.5, cy + 1.5, s.z * 0.78 }, ink::apricot, 0.8f);
        scene.line ({ s.x * 0.475, cy + 0.7, s.z * 0.55 }, { s.x * 0.475, cy + 0.7, s.z * 0.2 }, ink::night, 1.0f, 0.7f);
    }
    // Pillars along the walls.
    for (int i = 0; i < 8; ++i)
    {
        const auto py = s.y * i / 8.0 + 2;
        scene.box ({ 0, py, 0 }, { 1.5, py + 1.5, s.z }, ink::stone, 0.8f);
        scene.box ({ s.x - 1.5, py, 0 }, { s.x, py + 1.5, s.z }, ink::stone, 0.8f);
    }
}

void drawHangar (Graphics& g, const RoomDesign& d, Random& random)
{
    // Seen from a side door, across the shed: the long axis runs left to right, so the moored airship
    // shows its whole length, and the open doors at both ends let the daylight in.
    auto across = d;
    across.size = { d.size.y, d.size.x, d.size.z };
    across.faces.left = d.faces.front;
    across.faces.right = d.faces.back;
    across.faces.front = d.faces.left;
    across.faces.back = d.faces.right;
    Scene3D scene { g, viewInto (across.size, 0.2, 0.5), across.size, random };
    scene.fog = ink::dusk;
    scene.fogDistance = 60;
    paintRoomBox (scene, across, { ink::pale, ink::leaf });
    const auto& s = across.size;
    // Roof trusses.
    for (int i = 0; i <= 10; ++i)
    {
        const auto x = s.x * i / 10.0;
        scene.line ({ x, 0, s.z }, { x, s.y, s.z }, ink::dusk, 1.0f, 2.0f);
        scene.line ({ x, 0, s.z * 0.85 }, { x, s.y, s.z * 0.85 }, ink::dusk, 1.0f, 1.0f);
    }

    const auto y = s.y * 0.75, z = s.z * 0.52, length = s.x * 0.42, radius = s.z * 0.2;
    const auto centre = scene.view.at (s.x * 0.5, y, z);
    const auto scale = scene.view.scaleAt (y);
    const auto body = juce::Rectangle<float> ((float) length * scale, (float) radius * 2.0f * scale).withCentre (centre);
    // Tail fins first, then the envelope, its livery and the gondola.
    for (const auto sign : { -1.0f, 1.0f })
    {
        juce::Path fin;
        fin.addTriangle (body.getRight() - body.getWidth() * 0.16f, centre.y, body.getRight() + body.getWidth() * 0.02f,
                         centre.y + sign * body.getHeight() * 0.75f, body.getRight() - body.getWidth() * 0.01f, centre.y);
        g.setColour (scene.shaded (ink::brick, y, 1.0f));
        g.fillPath (fin);
    }
    juce::ColourGradient shade (scene.shaded (ink::cream, y, 1.0f), centre.x, body.getY(), scene.shaded (ink::stone, y, 0.8f),
                                centre.x, body.getBottom(), false);
    shade.addColour (0.35, scene.shaded (ink::mist, y, 1.0f));
    g.setGradientFill (shade);
    g.fillEllipse (body);
    g.setColour (scene.shaded (ink::ash, y, 0.9f));
    for (int i = 1; i < 8; ++i)
    {
        const auto x = body.getX() + body.getWidth() * (float) i / 8.0f;
        const auto h = body.getHeight() * 0.5f * std::sqrt (1.0f - std::pow (2.0f * (float) i / 8.0f - 1.0f, 2.0f));
        g.drawLine (x, centre.y - h, x, centre.y + h, 0.8f);
    }
    g.setColour (scene.shaded (ink::brick, y, 1.0f));
    g.fillRect (juce::Rectangle<float> (body.getWidth() * 0.8f, 3.0f).withCentre (centre.translated (0, body.getHeight() * 0.12f)));
    const auto gondola = juce::Rectangle<float> (body.getWidth() * 0.16f, body.getHeight() * 0.2f)
                             .withCentre ({ centre.x - body.getWidth() * 0.08f, body.getBottom() + body.getHeight() * 0.08f });
    g.setColour (scene.shaded (ink::clay, y, 1.0f));
    g.fillRoundedRectangle (gondola, 2.0f);
    g.setColour (scene.shaded (ink::pale, y, 1.0f));
    for (int i = 0; i < 4; ++i)
        g.fillRect (gondola.getX() + 3 + (float) i * gondola.getWidth() / 4.5f, gondola.getY() + 2, gondola.getWidth() / 7.0f, gondola.getHeight() * 0.4f);
    // Mooring lines down to the floor.
    for (const auto share : { 0.2, 0.8 })
        scene.line ({ s.x * (0.29 + 0.42 * share), y, z - radius * 0.9 }, { s.x * (0.2 + 0.6 * share), y - 3, 0 }, ink::night, 1.0f, 0.8f);
}

void drawChapel (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::soot;
    scene.fogDistance = 28;
    paintRoomBox (scene, d, { ink::pale, ink::yellow });
    const auto& s = d.size;
    auto& g = scene.g;
    // Arched windows with hot light coming in.
    for (int i = 0; i < 4; ++i)
    {
        const auto y = s.y * (0.2 + 0.2 * i);
        for (const auto x : { 0.0, s.x })
        {
            const Surface window { { x, y, s.z * 0.45 }, { 0, 1.6, 0 }, { 0, 0, s.z * 0.35 } };
            g.setColour (scene.shaded (ink::yellow, y, 1.1f));
            g.fillPath (scene.outline (window));
        }
    }
    // Rows of pews on both sides of the aisle.
    for (int row = 9; row >= 0; --row)
    {
        const auto y = 3.0 + row * 1.4;
        scene.box ({ 0.8, y, 0 }, { s.x * 0.5 - 0.8, y + 0.5, 0.9 }, ink::umber);
        scene.box ({ s.x * 0.5 + 0.8, y, 0 }, { s.x - 0.8, y + 0.5, 0.9 }, ink::umber);
    }
    // Altar and cross at the far end.
    scene.box ({ s.x * 0.4, s.y - 2.5, 0 }, { s.x * 0.6, s.y - 1.5, 1.1 }, ink::cream);
    scene.box ({ s.x * 0.49, s.y - 0.3, 3.0 }, { s.x * 0.51, s.y - 0.2, 5.5 }, ink::umber);
    scene.box ({ s.x * 0.44, s.y - 0.3, 4.6 }, { s.x * 0.56, s.y - 0.2, 4.9 }, ink::umber);
    // Sand drifting across the floor.
    for (int i = 0; i < 5; ++i)
    {
        const auto y = s.y * (0.1 + 0.17 * i);
        const auto p = scene.view.at (s.x * (0.2 + 0.6 * scene.random.uniform()), y, 0);
        g.setColour (scene.shaded (ink::wheat, y, 1.0f).withAlpha (0.8f));
        g.fillEllipse (juce::Rectangle<float> (scene.view.scaleAt (y) * 3.0f, scene.view.scaleAt (y) * 0.5f).withCentre (p));
    }
}

void drawPlatform (Scene3D& scene, const RoomDesign& d)
{
    // A station after the water came: dim, a few lamps still burning, their light lying on the flood.
    scene.fog = ink::deepSea;
    scene.fogDistance = 70;
    scene.exposure = 0.8f;
    paintRoomBox (scene, d, { ink::night, ink::shadow }, false);
    const auto& s = d.size;
    paintVault (scene, d, s.z * 0.55, false, styleOf (d.faces.ceiling.material), false);
    auto& g = scene.g;
    // The platform on the left with its yellow edge, the flooded track bed on the right.
    const auto edge = s.x * 0.45;
    scene.box ({ 0, 0, 0 }, { edge, s.y, 1.0 }, ink::stone);
    scene.paint ({ { 0, 0, 1.0 }, { edge, 0, 0 }, { 0, s.y, 0 } }, styleOf (absorption::stoneFloor), 0.9f);
    scene.line ({ edge - 0.3, 0, 1.0 }, { edge - 0.3, s.y, 1.0 }, ink::yellow, 1.3f, 2.0f);
    const Surface water { { edge, 0, 0.05 }, { s.x - edge, 0, 0 }, { 0, s.y, 0 } };
    scene.paint (water, styleOf (absorption::water), 0.8f);
    // A stranded carriage on the track, a light still on inside.
    const auto carFront = s.y * 0.12, carBack = s.y * 0.6;
    scene.box ({ edge + 0.4, carFront, 0.2 }, { s.x - 0.3, carBack, 3.6 }, ink::brick, 1.2f);
    scene.box ({ edge + 0.4, carFront, 0.2 }, { s.x - 0.3, carBack, 1.0 }, ink::wine, 1.2f);
    for (int i = 0; i < 10; ++i)
    {
        const auto y = carFront + 0.6 + i * (carBack - carFront - 1.2) / 10.0;
        const Surface window { { edge + 0.39, y, 1.8 }, { 0, 1.3, 0 }, { 0, 0, 1.0 } };
        g.setColour (scene.shaded (i % 3 == 1 ? ink::yellow : ink::night, y, i % 3 == 1 ? 1.5f : 1.0f));
        g.fillPath (scene.outline (window));
    }
    // Lamps along the crown of the vault, and their streaks on the water.
    for (int i = 0; i < 8; ++i)
    {
        const auto y = 3.0 + i * (s.y - 6.0) / 8.0;
        const auto lamp = scene.view.at (s.x * 0.5, y, s.z * 0.98);
        const auto size = juce::jlimit (1.5f, 10.0f, scene.view.scaleAt (y) * 0.6f);
        drawLight (g, lamp, size * 2.0f, ink::yellow, 0.35f);
        g.setColour (ink::cream);
        g.fillRect (juce::Rectangle<float> (size, size * 0.4f).withCentre (lamp));
        if (y < carFront)
        {
            const auto streak = scene.view.at (s.x * 0.72, y, 0.05);
            g.setColour (ink::yellow.withAlpha (0.6f));
            g.fillRect (juce::Rectangle<float> (size * 0.5f, size * 2.0f).withCentre (streak));
        }
    }
    // The tunnel mouth beyond.
    drawLight (g, scene.view.at (s.x * 0.5, s.y, 1.5), 20, ink::aqua, 0.4f);
}

void drawSilo (Graphics& g, const RoomDesign& d, Random& random)
{
    // Looking straight up: rings of formwork close in towards the open hatch.
    const auto centre = juce::Point<float> (artSize * 0.5f, artSize * 0.5f);
    const auto radius = d.size.x * 0.5;
    for (int ring = 0; ring < 48; ++ring)
    {
        const auto height = 1.0 + ring * (d.size.z - 1.0) / 48.0;
        const auto r = (float) (artSize * 0.72 * radius / height);
        const auto shade = (float) ring / 48.0f;
        g.setColour ((ring % 2 == 0 ? ink::mist : ink::ash).interpolatedWith (ink::dusk, 0.7f - shade * 0.6f));
        g.fillEllipse (juce::Rectangle<float> (r * 2, r * 2).withCentre (centre));
    }
    const auto hatch = (float) (artSize * 0.72 * radius / d.size.z * std::sqrt (d.faces.ceiling.open) * 1.4);
    drawLight (g, centre, hatch * 4.0f, ink::pale, 0.6f);
    g.setColour (ink::pale);
    g.fillEllipse (juce::Rectangle<float> (hatch * 2, hatch * 2).withCentre (centre));
    g.setColour (ink::cream);
    g.fillEllipse (juce::Rectangle<float> (hatch, hatch).withCentre (centre.translated (-hatch * 0.3f, -hatch * 0.3f)));
    // Dust hanging in the light.
    for (int i = 0; i < 120; ++i)
    {
        const auto angle = random.uniform() * 6.2832;
        const auto distance = (float) std::pow (random.uniform(), 1.5) * artSize * 0.5f;
        g.setColour (ink::wheat.withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (1.2f, 1.2f).withCentre (centre + juce::Point<float> ((float) std::cos (angle), (float) std::sin (angle)) * distance));
    }
    // A ladder up one side.
    for (int rung = 0; rung < 40; ++rung)
    {
        const auto height = 1.0 + rung * 0.6;
        const auto r = (float) (artSize * 0.72 * radius / height) * 0.97f;
        g.setColour (ink::rose.withAlpha (0.9f));
        g.drawLine (centre.x - r * 0.06f, centre.y + r, centre.x + r * 0.06f, centre.y + r, 1.0f);
    }
}

void drawCistern (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::night;
    scene.fogDistance = 16;
    paintRoomBox (scene, d, { ink::pale, ink::wheat });
    const auto& s = d.size;
    auto& g = scene.g;
    // Still water over the silt.
    const Surface water { { 0, 0, 0.1 }, { s.x, 0, 0 }, { 0, s.y, 0 } };
    scene.paint (water, { ink::deepSea, SurfaceStyle::Pattern::ripples, 1.5, ink::teal }, 0.8f);
    // Rows of brick columns, reflected in the water.
    for (int row = 4; row >= 0; --row)
        for (int col = 0; col < 5; ++col)
        {
            const auto x = s.x * (col + 0.2) / 5.0, y = 3.0 + row * (s.y - 4.0) / 5.0;
            scene.column (x, y, 0.4, 0, s.z, ink::brick, 0.9f);
            scene.column (x, y, 0.4, -s.z * 0.5, 0, ink::wine, 0.5f);
        }
    // Light falling through the grates.
    for (int i = 0; i < 3; ++i)
    {
        const auto y = s.y * (0.3 + 0.25 * i);
        drawLight (g, scene.view.at (s.x * (0.3 + 0.2 * i), y, 0.1), scene.view.scaleAt (y) * 2.5f, ink::pale, 0.5f);
    }
}

void drawTunnel (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::shadow;
    scene.fogDistance = 40;
    paintRoomBox (scene, d, { ink::pale, ink::leaf });
    const auto& s = d.size;
    auto& g = scene.g;
    // The pitch beyond the far mouth: grass, a strip of stand, floodlight glare.
    const auto mouthLeft = scene.view.at (0, s.y, 0), mouthRight = scene.view.at (s.x, s.y, s.z);
    const auto mouth = juce::Rectangle<float> (mouthLeft, mouthRight);
    g.setColour (ink::moss);
    g.fillRect (mouth.withTrimmedTop (mouth.getHeight() * 0.55f));
    g.setColour (ink::leaf);
    g.fillRect (mouth.withTrimmedTop (mouth.getHeight() * 0.55f).removeFromTop (mouth.getHeight() * 0.08f));
    drawLight (g, mouth.getCentre(), mouth.getWidth() * 1.6f, ink::cream, 0.6f);
    // Strip lights along the ceiling.
    for (int i = 0; i < 12; ++i)
    {
        const auto y = 1.0 + i * (s.y - 2.0) / 12.0;
        g.setColour (scene.shaded (ink::cream, y * 0.5, 1.2f));
        g.fillPath (scene.view.quad ({ s.x * 0.45, y, s.z - 0.02 }, { s.x * 0.55, y, s.z - 0.02 }, { s.x * 0.55, y + 1.2, s.z - 0.02 }, { s.x * 0.45, y + 1.2, s.z - 0.02 }));
    }
    // Kerbs and a painted line on the floor.
    scene.line ({ s.x * 0.5, 0, 0.01 }, { s.x * 0.5, s.y, 0.01 }, ink::yellow, 1.1f, 1.5f);
    scene.box ({ 0, 0, 0 }, { 0.4, s.y, 0.25 }, ink::mist, 0.9f);
    scene.box ({ s.x - 0.4, 0, 0 }, { s.x, s.y, 0.25 }, ink::mist, 0.9f);
}

void drawBowl (Graphics& g, const RoomDesign& d, Random& random)
{
    // Standing at the coping, looking across and down into the bowl.
    g.setGradientFill (juce::ColourGradient (ink::sky, 0, 0, ink::pale, 0, artSize * 0.35f, false));
    g.fillRect (0.0f, 0.0f, artSize, artSize * 0.4f);
    for (int i = 0; i < 9; ++i)
    {
        const auto x = (float) i * 32.0f + (float) random.uniform() * 10.0f;
        g.setColour (i % 2 == 0 ? ink::moss : ink::forest);
        g.fillEllipse (x - 20, artSize * 0.28f - (float) random.uniform() * 10.0f, 44, 36);
    }
    const auto aspect = (float) (d.size.x / d.size.y);
    const auto bowl = juce::Rectangle<float> (artSize * 1.25f, artSize * 1.25f * aspect * 0.75f).withCentre ({ artSize * 0.5f, artSize * 0.78f });
    g.setColour (ink::stone);
    g.fillRect (0.0f, artSize * 0.36f, artSize, artSize);
    juce::ColourGradient depth (ink::mist, bowl.getCentreX(), bowl.getY(), ink::ash, bowl.getCentreX(), bowl.getCentreY(), false);
    depth.addColour (0.7, ink::pale.interpolatedWith (ink::mist, 0.6f));
    g.setGradientFill (depth);
    g.fillEllipse (bowl);
    // Paint on the transitions: bold blobs and outlines in the palette's loudest colours.
    const Colour paints[] = { ink::pink, ink::yellow, ink::aqua, ink::orange, ink::blue, ink::lime, ink::rose };
    g.saveState();
    g.reduceClipRegion (bowl.toNearestInt());
    for (int i = 0; i < 16; ++i)
    {
        const auto angle = random.uniform() * M_PI;
        const auto x = bowl.getCentreX() + (float) std::cos (angle) * bowl.getWidth() * 0.42f;
        const auto y = bowl.getCentreY() - (float) std::sin (angle) * bowl.getHeight() * 0.4f;
        juce::Path blob;
        blob.addEllipse (x - 14, y - 8, 26 + (float) random.uniform() * 20, 14 + (float) random.uniform() * 10);
        g.setColour (paints[i % 7]);
        g.fillPath (blob);
        g.setColour (ink::night);
        g.strokePath (blob, juce::PathStrokeType (1.5f));
        g.setColour (ink::cream);
        g.drawLine (x - 8, y - 1, x + 8, y - 1, 1.5f);
    }
    g.restoreState();
    // The steel coping round the rim, and a board waiting on it.
    g.setColour (ink::ash);
    g.drawEllipse (bowl, 4.0f);
    g.setColour (ink::night);
    g.fillRoundedRectangle (juce::Rectangle<float> (60, 12).withCentre ({ artSize * 0.72f, artSize * 0.42f }), 6.0f);
    g.setColour (ink::orange);
    g.fillEllipse (juce::Rectangle<float> (8, 8).withCentre ({ artSize * 0.72f - 20, artSize * 0.42f + 7 }));
    g.fillEllipse (juce::Rectangle<float> (8, 8).withCentre ({ artSize * 0.72f + 20, artSize * 0.42f + 7 }));
}

void drawAlley (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::dusk;
    scene.fogDistance = 40;
    paintRoomBox (scene, d, { ink::plum, ink::apricot });
    const auto& s = d.size;
    auto& g = scene.g;
    // Fire escapes zig-zagging up the left wall.
    for (int floor = 1; floor < 4; ++floor)
    {
        const auto z = floor * 3.2;
        scene.box ({ 0, 6, z }, { 0.9, 10, z + 0.1 }, ink::night);
        scene.line ({ 0.9, 6, z }, { 0.9, 10, z + 3.2 }, ink::night, 1.0f, 1.2f);
        scene.line ({ 0.9, 6, z + 1 }, { 0.9, 10, z + 1 }, ink::night, 1.0f, 0.8f);
    }
    // Windows, a few lit.
    for (int i = 0; i < 12; ++i)
        for (int floor = 0; floor < 4; ++floor)
        {
            const auto y = 3.0 + i * 2.8, z = 1.2 + floor * 3.2;
            const auto side = (i + floor) % 2 == 0 ? 0.0 : s.x;
            const Surface window { { side, y, z }, { 0, 1.0, 0 }, { 0, 0, 1.4 } };
            g.setColour (scene.shaded (scene.random.uniform() < 0.25 ? ink::yellow : ink::night, y, 1.0f));
            g.fillPath (scene.outline (window));
        }
    // Dumpster, puddle and a lamp at the far end.
    scene.box ({ s.x - 1.6, 12, 0 }, { s.x - 0.1, 14, 1.3 }, ink::forest);
    const Surface puddle { { 1.2, 4, 0.01 }, { 1.8, 0, 0 }, { 0, 3, 0 } };
    g.setColour (scene.shaded (ink::sky, 5, 0.9f));
    g.fillPath (scene.outline (puddle));
    drawLight (g, scene.view.at (s.x * 0.5, s.y, 4), 30, ink::yellow, 0.7f);
}

void drawAtrium (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::pale;
    scene.fogDistance = 40;
    paintRoomBox (scene, d, { ink::pale, ink::sky });
    const auto& s = d.size;
    // Planters with round shrubs, sofas in between.
    for (int i = 0; i < 4; ++i)
    {
        const auto y = 1.5 + i * 2.0;
        for (const auto x : { 0.8, s.x - 1.6 })
        {
            scene.box ({ x, y, 0 }, { x + 0.8, y + 0.8, 0.6 }, ink::clay);
            const auto top = scene.view.at (x + 0.4, y + 0.4, 1.3);
            const auto r = scene.view.scaleAt (y) * 0.75f;
            scene.g.setColour (scene.shaded (ink::moss, y, 1.0f));
            scene.g.fillEllipse (juce::Rectangle<float> (r * 2, r * 1.8f).withCentre (top));
            scene.g.setColour (scene.shaded (ink::leaf, y, 1.0f));
            scene.g.fillEllipse (juce::Rectangle<float> (r, r).withCentre (top.translated (-r * 0.3f, -r * 0.3f)));
        }
    }
    scene.box ({ s.x * 0.35, 4.5, 0 }, { s.x * 0.65, 5.3, 0.45 }, ink::orange);
    scene.box ({ s.x * 0.35, 5.2, 0 }, { s.x * 0.65, 5.4, 0.9 }, ink::orange, 0.8f);
}

void drawRailcar (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::soot;
    scene.fogDistance = 14;
    paintRoomBox (scene, d, { ink::pale, ink::sky });
    const auto& s = d.size;
    auto& g = scene.g;
    // Windows along the left: countryside going by.
    for (int i = 0; i < 9; ++i)
    {
        const auto y = 0.8 + i * 2.0;
        const Surface pane { { 0.01, y, 1.0 }, { 0, 1.4, 0 }, { 0, 0, 0.8 } };
        scene.outside (scene.outline (pane), ink::pale, ink::leaf);
        const Surface other { { s.x - 0.01, y, 1.0 }, { 0, 1.4, 0 }, { 0, 0, 0.8 } };
        g.setColour (scene.shaded (ink::mist, y, 0.8f));
        g.fillPath (scene.outline (other));
    }
    // Seats facing each other on both sides of the aisle, and the luggage racks.
    for (int row = 8; row >= 0; --row)
    {
        const auto y = 1.6 + row * 1.9;
        for (const auto x : { 0.1, s.x * 0.62 })
        {
            scene.box ({ x, y, 0.45 }, { x + s.x * 0.28, y + 0.5, 0.55 }, ink::rose);
            scene.box ({ x, y + 0.45, 0.45 }, { x + s.x * 0.28, y + 0.6, 1.15 }, ink::plum);
        }
    }
    scene.box ({ 0, 0, 1.95 }, { 0.45, s.y, 2.0 }, ink::ash, 0.8f);
    scene.box ({ s.x - 0.45, 0, 1.95 }, { s.x, s.y, 2.0 }, ink::ash, 0.8f);
    // The door window at the far end.
    const Surface door { { s.x * 0.4, s.y - 0.01, 1.0 }, { s.x * 0.2, 0, 0 }, { 0, 0, 0.8 } };
    scene.outside (scene.outline (door), ink::pale, ink::sky);
}

void drawContainer (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::night;
    scene.fogDistance = 10;
    paintRoomBox (scene, d, { ink::night, ink::night });
    const auto& s = d.size;
    auto& g = scene.g;
    // The closed doors at the far end: locking bars and a sliver of daylight.
    for (const auto x : { 0.3, 0.8, 1.5, 2.05 })
        scene.line ({ x, s.y - 0.02, 0.1 }, { x, s.y - 0.02, s.z - 0.1 }, ink::dusk, 1.0f, 1.5f);
    scene.line ({ s.x * 0.5, s.y - 0.02, 0 }, { s.x * 0.5, s.y - 0.02, s.z }, ink::cream, 1.4f, 1.0f);
    // A torch on the floor, lighting the corrugations.
    drawLight (g, scene.view.at (s.x * 0.5, 3, 0.2), 70, ink::apricot, 0.35f);
    // Two pallets.
    scene.box ({ 0.2, 5, 0 }, { 1.4, 6.2, 0.15 }, ink::sand);
    scene.box ({ 0.3, 5.1, 0.15 }, { 1.3, 6.1, 0.3 }, ink::clay);
}

void drawBoilerRoom (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::soot;
    scene.fogDistance = 10;
    paintRoomBox (scene, d, { ink::night, ink::night });
    const auto& s = d.size;
    auto& g = scene.g;
    // Pipes along the ceiling.
    for (int i = 0; i < 5; ++i)
    {
        const auto x = 0.4 + i * 0.45, z = s.z - 0.25 - 0.1 * (i % 2);
        scene.box ({ x, 0, z - 0.12 }, { x + 0.22, s.y, z }, i % 2 == 0 ? ink::umber : ink::ash, 0.9f);
    }
    // Two iron boilers with glowing fire doors and gauges.
    for (int i = 0; i < 2; ++i)
    {
        const auto x = s.x * (0.3 + 0.42 * i), y = s.y * 0.62;
        scene.column (x, y, 0.8, 0, 2.1, ink::wine, 0.9f);
        const auto door = scene.view.at (x, y - 0.8, 0.6);
        const auto size = scene.view.scaleAt (y - 0.8) * 0.35f;
        g.setColour (ink::orange);
        g.fillRect (juce::Rectangle<float> (size * 1.4f, size).withCentre (door));
        drawLight (g, door, size * 4.0f, ink::orange, 0.5f);
        const auto gauge = scene.view.at (x + 0.3, y - 0.8, 1.6);
        g.setColour (ink::cream);
        g.fillEllipse (juce::Rectangle<float> (size * 0.7f, size * 0.7f).withCentre (gauge));
        g.setColour (ink::night);
        g.drawEllipse (juce::Rectangle<float> (size * 0.7f, size * 0.7f).withCentre (gauge), 0.8f);
        scene.box ({ x - 0.12, y, 2.1 }, { x + 0.12, y + 0.2, s.z }, ink::ash, 0.8f);
    }
    // A bare bulb.
    drawLight (g, scene.view.at (s.x * 0.5, s.y * 0.3, s.z - 0.5), 40, ink::yellow, 0.7f);
}

void drawShaft (Graphics& g, const RoomDesign& d)
{
    // Looking up the shaft: square rings close in towards the grating.
    const auto centre = juce::Point<float> (artSize * 0.5f, artSize * 0.5f);
    const auto half = d.size.x * 0.5;
    for (int ring = 0; ring < 40; ++ring)
    {
        const auto height = 0.8 + ring * (d.size.z - 0.8) / 40.0;
        const auto r = (float) (artSize * 0.62 * half / height);
        const auto shade = (float) ring / 40.0f;
        g.setColour ((ring % 3 == 0 ? ink::ash : ink::mist).interpolatedWith (ink::shadow, 0.85f - shade * 0.75f));
        g.fillRect (juce::Rectangle<float> (r * 2, r * 2).withCentre (centre));
    }
    const auto top = (float) (artSize * 0.62 * half / d.size.z);
    const auto grating = juce::Rectangle<float> (top * 2, top * 2).withCentre (centre);
    drawLight (g, centre, top * 5.0f, ink::pale, 0.5f);
    g.setColour (ink::pale);
    g.fillRect (grating);
    g.setColour (ink::dusk);
    for (int i = 1; i < 6; ++i)
    {
        const auto t = (float) i / 6.0f;
        g.drawLine (grating.getX() + t * grating.getWidth(), grating.getY(), grating.getX() + t * grating.getWidth(), grating.getBottom(), 1.0f);
        g.drawLine (grating.getX(), grating.getY() + t * grating.getHeight(), grating.getRight(), grating.getY() + t * grating.getHeight(), 1.0f);
    }
    // The ladder climbing the near wall.
    for (const auto side : { -0.25f, 0.25f })
    {
        const auto nearR = (float) (artSize * 0.62 * half / 0.8);
        g.setColour (ink::orange);
        g.drawLine (centre.x + side * nearR, centre.y + nearR, centre.x + side * top, centre.y + top, 2.0f);
    }
    for (int rung = 0; rung < 30; ++rung)
    {
        const auto height = 0.8 + rung * 0.3;
        const auto r = (float) (artSize * 0.62 * half / height);
        g.setColour (ink::apricot);
        g.drawLine (centre.x - 0.25f * r, centre.y + r * 0.98f, centre.x + 0.25f * r, centre.y + r * 0.98f, juce::jmax (0.6f, r * 0.02f));
    }
}

void drawBooth (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::soot;
    scene.fogDistance = 8;
    paintRoomBox (scene, d, { ink::night, ink::night });
    const auto& s = d.size;
    auto& g = scene.g;
    // Shelves of record sleeves on three walls.
    const Colour sleeves[] = { ink::orange, ink::teal, ink::cream, ink::pink, ink::yellow, ink::blue, ink::brick, ink::lime };
    for (int shelf = 0; shelf < 3; ++shelf)
    {
        const auto z = 0.9 + shelf * 0.45;
        for (int i = 0; i < 22; ++i)
        {
            const auto y = 0.2 + i * (s.y - 0.3) / 22.0;
            const auto colour = sleeves[(size_t) (i * 3 + shelf * 5) % 8];
            scene.box ({ 0.0, y, z }, { 0.3, y + 0.1, z + 0.32 }, colour, 0.9f);
            scene.box ({ s.x - 0.3, y, z }, { s.x, y + 0.1, z + 0.32 }, colour, 0.8f);
        }
        for (int i = 0; i < 20; ++i)
        {
            const auto x = 0.35 + i * (s.x - 0.7) / 20.0;
            scene.box ({ x, s.y - 0.3, z }, { x + 0.06, s.y, z + 0.32 }, sleeves[(size_t) (i * 5 + shelf) % 8], 0.8f);
        }
    }
    // A turntable on a little cabinet, headphones beside it.
    scene.box ({ s.x * 0.3, s.y * 0.55, 0 }, { s.x * 0.7, s.y * 0.8, 0.75 }, ink::umber);
    const auto platter = scene.view.at (s.x * 0.48, s.y * 0.67, 0.8);
    const auto size = scene.view.scaleAt (s.y * 0.67) * 0.34f;
    g.setColour (ink::night);
    g.fillEllipse (juce::Rectangle<float> (size * 2, size * 0.8f).withCentre (platter));
    g.setColour (ink::orange);
    g.fillEllipse (juce::Rectangle<float> (size * 0.5f, size * 0.2f).withCentre (platter));
    drawLight (g, scene.view.at (s.x * 0.5, s.y * 0.5, s.z - 0.3), 60, ink::apricot, 0.35f);
}

void drawBathroom (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::ash;
    scene.fogDistance = 10;
    paintRoomBox (scene, d, { ink::night, ink::night });
    const auto& s = d.size;
    auto& g = scene.g;
    // The tub along the back, its shower curtain half drawn.
    scene.box ({ 0, s.y - 0.75, 0 }, { s.x, s.y, 0.55 }, ink::cream, 1.05f);
    for (int fold = 0; fold < 8; ++fold)
    {
        const auto x = 0.05 + fold * 0.1;
        scene.box ({ x, s.y - 0.78, 0.4 }, { x + 0.08, s.y - 0.74, 2.0 }, fold % 2 == 0 ? ink::aqua : ink::ice, 0.9f);
    }
    // Sink and mirror on the right wall.
    scene.box ({ s.x - 0.5, 0.6, 0.8 }, { s.x, 1.2, 0.9 }, ink::cream);
    const Surface mirror { { s.x - 0.01, 0.6, 1.2 }, { 0, 0.6, 0 }, { 0, 0, 0.7 } };
    scene.outside (scene.outline (mirror), ink::pale, ink::ash);
    drawLight (g, scene.view.at (s.x - 0.1, 0.9, 2.0), 22, ink::yellow, 0.6f);
    // Towels on a rail, a bath mat.
    scene.box ({ 0.01, 0.4, 1.0 }, { 0.05, 1.0, 1.5 }, ink::pink);
    const Surface mat { { 0.5, s.y - 1.4, 0.01 }, { 0.8, 0, 0 }, { 0, 0.5, 0 } };
    g.setColour (scene.shaded (ink::aqua, s.y - 1.2, 1.0f));
    g.fillPath (scene.outline (mat));
}

void drawCloset (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::night;
    scene.fogDistance = 4;
    paintRoomBox (scene, d, { ink::night, ink::night });
    const auto& s = d.size;
    auto& g = scene.g;
    const Colour cloth[] = { ink::wine, ink::navy, ink::moss, ink::plum, ink::umber, ink::rose, ink::teal, ink::ash, ink::orange };
    // Rails and garments hanging along both sides.
    for (const auto side : { 0, 1 })
    {
        const auto railX = side == 0 ? 0.3 : s.x - 0.3;
        scene.line ({ railX, 0, 1.85 }, { railX, s.y, 1.85 }, ink::mist, 1.0f, 1.2f);
        for (int i = 11; i >= 0; --i)
        {
            const auto y = 0.45 + i * (s.y - 0.5) / 12.0;
            const auto length = 0.7 + 0.6 * scene.random.uniform();
            const auto depth = 0.22 + 0.08 * scene.random.uniform();
            const auto x0 = side == 0 ? 0.02 : s.x - 0.02 - depth;
            scene.box ({ x0, y, 1.85 - length }, { x0 + depth, y + 0.05, 1.82 }, cloth[(size_t) (i * 2 + side * 5) % 9], 0.9f);
        }
    }
    // Shoes on the carpet and a shelf of boxes at the end.
    scene.box ({ s.x * 0.3, s.y - 0.35, 1.9 }, { s.x * 0.7, s.y, 2.2 }, ink::sand);
    drawLight (g, scene.view.at (s.x * 0.5, s.y * 0.5, s.z - 0.05), 40, ink::apricot, 0.5f);
}

void drawFoamBooth (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::night;
    scene.fogDistance = 6;
    paintRoomBox (scene, d, { ink::night, ink::night });
    const auto& s = d.size;
    auto& g = scene.g;
    // A microphone on its stand with a pop shield, a music stand, headphones on a hook.
    const auto y = s.y * 0.55;
    scene.line ({ s.x * 0.5, y, 0 }, { s.x * 0.5, y, 1.5 }, ink::ash, 1.0f, 1.4f);
    scene.box ({ s.x * 0.47, y - 0.05, 1.5 }, { s.x * 0.53, y + 0.05, 1.75 }, ink::mist, 1.1f);
    const auto shield = scene.view.at (s.x * 0.5, y - 0.25, 1.62);
    const auto r = scene.view.scaleAt (y - 0.25) * 0.12f;
    g.setColour (ink::night.withAlpha (0.6f));
    g.fillEllipse (juce::Rectangle<float> (r * 2, r * 2).withCentre (shield));
    g.setColour (ink::ash);
    g.drawEllipse (juce::Rectangle<float> (r * 2, r * 2).withCentre (shield), 1.0f);
    scene.line ({ s.x * 0.3, y + 0.3, 0 }, { s.x * 0.3, y + 0.3, 1.2 }, ink::stone, 1.0f, 1.0f);
    scene.box ({ s.x * 0.2, y + 0.3, 1.2 }, { s.x * 0.4, y + 0.32, 1.5 }, ink::night, 1.0f);
    drawLight (g, scene.view.at (s.x * 0.5, y, 1.7), 50, ink::sky, 0.35f);
}

void drawBoxFort (Scene3D& scene, const RoomDesign& d)
{
    scene.fog = ink::soot;
    scene.fogDistance = 3;
    paintRoomBox (scene, d, { ink::apricot, ink::yellow });
    const auto& s = d.size;
    auto& g = scene.g;
    // Tape seams and arrow prints on the cardboard walls.
    for (const auto x : { 0.01, s.x - 0.01 })
        for (int i = 0; i < 3; ++i)
        {
            const auto y = 0.2 + i * 0.5;
            scene.line ({ x, y, 0.1 }, { x, y, s.z - 0.05 }, ink::wheat, 1.0f, 2.0f);
            scene.line ({ x, y + 0.15, s.z * 0.7 }, { x, y + 0.15, s.z * 0.85 }, ink::umber, 1.0f, 1.0f);
        }
    // A torch beam, a pillow and a comic on the blanket.
    drawLight (g, scene.view.at (s.x * 0.6, s.y * 0.6, 0.3), 80, ink::yellow, 0.45f);
    scene.box ({ s.x * 0.15, s.y * 0.6, 0 }, { s.x * 0.5, s.y * 0.85, 0.15 }, ink::cream);
    const Surface comic { { s.x * 0.55, s.y * 0.3, 0.01 }, { 0.25, 0, 0 }, { 0, 0.18, 0 } };
    g.setColour (scene.shaded (ink::yellow, s.y * 0.3, 1.0f));
    g.fillPath (scene.outline (comic));
}

//==============================================================================
// Objects, on a table under a lamp

void drawTableTop (Graphics& g, Colour wall, Colour table)
{
    g.setGradientFill (juce::ColourGradient (wall.brighter (0.2f), artSize * 0.4f, artSize * 0.2f, wall.darker (0.6f), 0, artSize * 0.8f, true));
    g.fillRect (0.0f, 0.0f, artSize, artSize * 0.66f);
    g.setGradientFill (juce::ColourGradient (table, 0, artSize * 0.66f, table.darker (0.5f), 0, artSize, false));
    g.fillRect (0.0f, artSize * 0.66f, artSize, artSize * 0.34f);
    g.setColour (table.darker (0.4f));
    for (int i = 1; i < 5; ++i)
    {
        const auto y = artSize * (0.66f + 0.34f * (float) (i * i) / 25.0f);
        g.drawLine (0, y, artSize, y, 0.8f);
    }
}

void drawShadow (Graphics& g, juce::Rectangle<float> footprint)
{
    g.setColour (ink::night.withAlpha (0.45f));
    g.fillEllipse (footprint.translated (footprint.getWidth() * 0.12f, 0));
}

/** A metal or plastic cylinder shaded round, its open top an ellipse. */
void drawCylinder (Graphics& g, juce::Rectangle<float> body, float topWidth, Colour c, bool open, Colour inside)
{
    const auto ellipseH = body.getWidth() * 0.28f;
    juce::Path side;
    const auto inset = (body.getWidth() - topWidth) * 0.5f;
    side.startNewSubPath (body.getX() + inset, body.getY());
    side.lineTo (body.getRight() - inset, body.getY());
    side.lineTo (body.getRight(), body.getBottom());
    side.addCentredArc (body.getCentreX(), body.getBottom(), body.getWidth() * 0.5f, ellipseH * 0.5f, 0, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi * 1.5f);
    side.closeSubPath();
    juce::ColourGradient shade (c.darker (0.7f), body.getX(), 0, c.darker (0.9f), body.getRight(), 0, false);
    shade.addColour (0.3, c.brighter (0.5f));
    shade.addColour (0.45, c);
    g.setGradientFill (shade);
    g.fillPath (side);
    const auto top = juce::Rectangle<float> (topWidth, ellipseH * topWidth / body.getWidth()).withCentre ({ body.getCentreX(), body.getY() });
    g.setColour (open ? inside : c.brighter (0.2f));
    g.fillEllipse (top);
    g.setColour (c.brighter (0.6f));
    g.drawEllipse (top, 1.4f);
}

void drawCoffeeCan (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::teal, ink::clay);
    const auto scale = 150.0f / (float) d.size.z;
    const auto body = juce::Rectangle<float> ((float) d.size.x * scale, (float) d.size.z * scale).withCentre ({ 128, 130 });
    drawShadow (g, juce::Rectangle<float> (body.getWidth() * 1.2f, 18).withCentre ({ 128, body.getBottom() }));
    drawCylinder (g, body, body.getWidth(), ink::ash, true, ink::night);
    // The label and the rolled ribs of the can.
    g.setColour (ink::brick);
    g.fillRect (body.reduced (0, body.getHeight() * 0.22f).withTrimmedTop (4));
    g.setColour (ink::cream);
    g.fillRect (body.withHeight (6).withCentre ({ body.getCentreX(), body.getCentreY() + 4 }));
    g.setColour (ink::yellow);
    g.fillEllipse (juce::Rectangle<float> (30, 30).withCentre ({ body.getCentreX(), body.getCentreY() - 14 }));
    g.setColour (ink::stone);
    for (int i = 1; i < 4; ++i)
        g.drawLine (body.getX(), body.getY() + (float) i * 9, body.getRight(), body.getY() + (float) i * 9, 1.0f);
    // The microphone cable running over the rim into the can.
    juce::Path cable;
    cable.startNewSubPath (body.getCentreX() + 10, body.getY() + 2);
    cable.cubicTo (body.getCentreX() + 30, body.getY() - 40, body.getRight() + 40, body.getY() - 10, body.getRight() + 60, body.getBottom());
    g.setColour (ink::night);
    g.strokePath (cable, juce::PathStrokeType (3.0f));
}

void drawLunchPail (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::wheat, ink::umber);
    const auto scale = 190.0f / (float) d.size.x;
    const auto body = juce::Rectangle<float> ((float) d.size.x * scale, (float) d.size.z * scale).withCentre ({ 128, 150 });
    drawShadow (g, juce::Rectangle<float> (body.getWidth() * 1.1f, 20).withCentre ({ 128, body.getBottom() }));
    // The box and its domed lid.
    g.setGradientFill (juce::ColourGradient (ink::sky, body.getX(), body.getY(), ink::navy, body.getRight(), body.getBottom(), false));
    g.fillRoundedRectangle (body, 6);
    const auto lid = body.withHeight (body.getHeight() * 0.45f).translated (0, -body.getHeight() * 0.3f);
    juce::Path dome;
    dome.addRoundedRectangle (lid.getX(), lid.getY(), lid.getWidth(), lid.getHeight(), lid.getHeight() * 0.5f, lid.getHeight() * 0.5f, true, true, false, false);
    g.setGradientFill (juce::ColourGradient (ink::pale, lid.getX(), lid.getY(), ink::blue, lid.getX(), lid.getBottom(), false));
    g.fillPath (dome);
    g.setColour (ink::navy);
    g.drawLine (body.getX(), lid.getBottom(), body.getRight(), lid.getBottom(), 2.0f);
    // Handle, latches and a dent catching the light.
    juce::Path handle;
    handle.addCentredArc (body.getCentreX(), lid.getY() + 4, 34, 26, 0, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.setColour (ink::ash);
    g.strokePath (handle, juce::PathStrokeType (4.0f));
    for (const auto x : { body.getX() + 30, body.getRight() - 38 })
    {
        g.setColour (ink::mist);
        g.fillRect (x, lid.getBottom() - 6, 8.0f, 14.0f);
    }
    g.setColour (ink::cream.withAlpha (0.7f));
    g.fillEllipse (body.getX() + 20, lid.getBottom() + 12, 30, 8);
}

void drawBucket (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::leaf, ink::stone);
    const auto scale = 150.0f / (float) d.size.z;
    const auto top = (float) d.size.x * scale * 1.1f;
    const auto body = juce::Rectangle<float> (top * 0.8f, (float) d.size.z * scale).withCentre ({ 128, 140 });
    drawShadow (g, juce::Rectangle<float> (body.getWidth() * 1.3f, 18).withCentre ({ 128, body.getBottom() }));
    // Tapered body, wider at the open top.
    juce::Path side;
    side.startNewSubPath (body.getCentreX() - top * 0.5f, body.getY());
    side.lineTo (body.getCentreX() + top * 0.5f, body.getY());
    side.lineTo (body.getRight(), body.getBottom());
    side.lineTo (body.getX(), body.getBottom());
    side.closeSubPath();
    juce::ColourGradient shade (ink::wine, body.getX(), 0, ink::wine, body.getRight(), 0, false);
    shade.addColour (0.3, ink::apricot);
    shade.addColour (0.5, ink::orange);
    g.setGradientFill (shade);
    g.fillPath (side);
    const auto rim = juce::Rectangle<float> (top, top * 0.28f).withCentre ({ body.getCentreX(), body.getY() });
    g.setColour (ink::soot);
    g.fillEllipse (rim);
    g.setColour (ink::apricot);
    g.drawEllipse (rim, 3.0f);
    for (int i = 1; i < 3; ++i)
        g.drawLine (body.getX() + 2, body.getY() + (float) i * 16, body.getRight() - 2, body.getY() + (float) i * 16, 1.5f);
    // The wire handle, swung down.
    juce::Path handle;
    handle.startNewSubPath (rim.getX() + 2, rim.getCentreY());
    handle.cubicTo (rim.getX() - 10, rim.getCentreY() + 60, rim.getRight() + 10, rim.getCentreY() + 60, rim.getRight() - 2, rim.getCentreY());
    g.setColour (ink::mist);
    g.strokePath (handle, juce::PathStrokeType (2.0f));
}

void drawPitcher (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::plum, ink::sand);
    const auto scale = 160.0f / (float) d.size.z;
    const auto w = (float) d.size.x * scale * 1.3f, h = (float) d.size.z * scale;
    const auto cx = 120.0f, bottom = 200.0f;
    drawShadow (g, juce::Rectangle<float> (w * 1.3f, 18).withCentre ({ cx, bottom }));
    juce::Path body;
    body.startNewSubPath (cx - w * 0.35f, bottom);
    body.cubicTo (cx - w * 0.75f, bottom - h * 0.35f, cx - w * 0.45f, bottom - h * 0.7f, cx - w * 0.3f, bottom - h * 0.85f);
    body.lineTo (cx - w * 0.35f, bottom - h);
    body.lineTo (cx + w * 0.25f, bottom - h);
    body.lineTo (cx + w * 0.5f, bottom - h * 1.06f); // the spout
    body.lineTo (cx + w * 0.32f, bottom - h * 0.85f);
    body.cubicTo (cx + w * 0.45f, bottom - h * 0.7f, cx + w * 0.75f, bottom - h * 0.35f, cx + w * 0.35f, bottom);
    body.closeSubPath();
    juce::ColourGradient glaze (ink::teal, cx - w * 0.6f, 0, ink::deepSea, cx + w * 0.6f, 0, false);
    glaze.addColour (0.3, ink::aqua);
    g.setGradientFill (glaze);
    g.fillPath (body);
    g.setColour (ink::cream);
    g.fillRect (juce::Rectangle<float> (cx - w * 0.62f, bottom - h * 0.42f, w * 1.24f, 5.0f));
    // The handle on the far side.
    juce::Path handle;
    handle.startNewSubPath (cx - w * 0.4f, bottom - h * 0.85f);
    handle.cubicTo (cx - w * 1.0f, bottom - h * 0.85f, cx - w * 1.0f, bottom - h * 0.3f, cx - w * 0.55f, bottom - h * 0.3f);
    g.setColour (ink::teal);
    g.strokePath (handle, juce::PathStrokeType (7.0f));
    g.setColour (ink::cream.withAlpha (0.8f));
    g.fillEllipse (cx - w * 0.3f, bottom - h * 0.7f, 8, 22);
    // The spoon that struck it.
    g.setColour (ink::mist);
    g.drawLine (cx + w * 0.7f, bottom + 8, cx + w * 1.3f, bottom - 10, 3.0f);
    g.fillEllipse (juce::Rectangle<float> (14, 9).withCentre ({ cx + w * 0.7f, bottom + 8 }));
}

void drawVase (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::navy, ink::umber);
    const auto scale = 180.0f / (float) d.size.z;
    const auto w = (float) d.size.x * scale * 1.2f, h = (float) d.size.z * scale;
    const auto cx = 128.0f, bottom = 214.0f;
    drawShadow (g, juce::Rectangle<float> (w * 1.6f, 14).withCentre ({ cx, bottom }));
    juce::Path glass;
    glass.startNewSubPath (cx - w * 0.5f, bottom);
    glass.cubicTo (cx - w * 0.9f, bottom - h * 0.4f, cx - w * 0.2f, bottom - h * 0.7f, cx - w * 0.35f, bottom - h);
    glass.lineTo (cx + w * 0.35f, bottom - h);
    glass.cubicTo (cx + w * 0.2f, bottom - h * 0.7f, cx + w * 0.9f, bottom - h * 0.4f, cx + w * 0.5f, bottom);
    glass.closeSubPath();
    g.setColour (ink::ice.withAlpha (0.45f));
    g.fillPath (glass);
    g.setColour (ink::aqua.withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (cx - w * 0.55f, bottom - h * 0.25f, w * 1.1f, h * 0.25f)); // water
    g.setColour (ink::pale);
    g.strokePath (glass, juce::PathStrokeType (1.5f));
    g.setColour (ink::cream);
    g.fillRect (cx - w * 0.38f, bottom - h * 0.85f, 3.0f, h * 0.5f);
    g.fillEllipse (juce::Rectangle<float> (w * 0.7f, 6).withCentre ({ cx, bottom - h }));
    // Rings of sound coming off the rim.
    g.setColour (ink::yellow.withAlpha (0.6f));
    for (int i = 1; i < 4; ++i)
        g.drawEllipse (juce::Rectangle<float> (w * (0.9f + 0.5f * (float) i), 10.0f * (float) i).withCentre ({ cx, bottom - h }), 1.2f);
}

void drawTinCanPhone (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::sky, ink::leaf);
    const auto scale = 70.0f / (float) d.size.z;
    const auto w = (float) d.size.x * scale, h = (float) d.size.z * scale;
    // Two cans on their sides, open ends facing away, the string sagging between them.
    const juce::Point<float> ends[] = { { 52, 150 }, { 204, 120 } };
    juce::Path string;
    string.startNewSubPath (ends[0].translated (h * 0.5f, 0));
    string.quadraticTo (128, 170, ends[1].x - h * 0.5f, ends[1].y);
    g.setColour (ink::cream);
    g.strokePath (string, juce::PathStrokeType (1.5f));
    for (int i = 0; i < 2; ++i)
    {
        const auto c = ends[i];
        const auto body = juce::Rectangle<float> (h, w).withCentre (c);
        juce::ColourGradient shade (ink::stone, 0, body.getY(), ink::dusk, 0, body.getBottom(), false);
        shade.addColour (0.3, ink::mist);
        g.setGradientFill (shade);
        g.fillRect (body);
        const auto open = juce::Rectangle<float> (w * 0.3f, w).withCentre ({ i == 0 ? body.getX() : body.getRight(), c.y });
        g.setColour (ink::night);
        g.fillEllipse (open);
        g.setColour (ink::mist);
        g.drawEllipse (open, 1.5f);
        g.setColour (i == 0 ? ink::brick : ink::blue);
        g.fillRect (body.reduced (h * 0.2f, w * 0.25f));
    }
}

void drawMintTin (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::stone, ink::teal);
    const auto scale = 190.0f / (float) d.size.x;
    const auto lid = juce::Rectangle<float> ((float) d.size.x * scale, (float) d.size.y * scale * 0.7f).withCentre ({ 128, 160 });
    drawShadow (g, lid.translated (6, 10));
    const auto side = lid.translated (0, (float) d.size.z * scale * 0.7f);
    g.setColour (ink::stone);
    g.fillRoundedRectangle (side, 12);
    g.setGradientFill (juce::ColourGradient (ink::pink, lid.getX(), lid.getY(), ink::brick, lid.getRight(), lid.getBottom(), false));
    g.fillRoundedRectangle (lid, 12);
    g.setColour (ink::cream);
    g.drawRoundedRectangle (lid.reduced (6), 8, 2.0f);
    g.fillRoundedRectangle (lid.reduced (lid.getWidth() * 0.2f, lid.getHeight() * 0.33f), 4);
    g.setColour (ink::brick);
    g.fillRect (lid.reduced (lid.getWidth() * 0.26f, lid.getHeight() * 0.45f));
    g.setColour (ink::mist);
    g.fillRect (lid.getRight() - 20, side.getBottom() - 6, 10.0f, 4.0f); // the hinge
    // A fingernail's flick: a few marks of sound.
    g.setColour (ink::yellow);
    for (int i = 0; i < 3; ++i)
        g.drawLine (lid.getX() - 6 - (float) i * 6, lid.getY() + 10 + (float) i * 8, lid.getX() - 16 - (float) i * 6, lid.getY() + 4 + (float) i * 8, 1.5f);
}

void drawMatchbox (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::dusk, ink::clay);
    const auto scale = 150.0f / (float) d.size.y;
    const auto sleeve = juce::Rectangle<float> ((float) d.size.y * scale, (float) d.size.x * scale * 0.8f).withCentre ({ 110, 150 });
    // The drawer, pulled half out to the right, full of matches.
    const auto drawer = sleeve.translated (sleeve.getWidth() * 0.45f, -8).reduced (4, 2);
    drawShadow (g, sleeve.getUnion (drawer).translated (6, 12));
    g.setColour (ink::wheat);
    g.fillRect (drawer);
    for (int i = 0; i < 9; ++i)
    {
        const auto y = drawer.getY() + 6 + (float) i * (drawer.getHeight() - 12) / 8.0f;
        g.setColour (ink::sand);
        g.drawLine (drawer.getX() + 4, y, drawer.getRight() - 12, y, 3.0f);
        g.setColour (ink::brick);
        g.fillEllipse (juce::Rectangle<float> (8, 6).withCentre ({ drawer.getRight() - 10, y }));
    }
    // The sleeve with its label and striking strip.
    g.setColour (ink::navy);
    g.fillRect (sleeve);
    g.setColour (ink::yellow);
    g.fillRect (sleeve.reduced (12, 10));
    g.setColour (ink::brick);
    g.fillEllipse (juce::Rectangle<float> (34, 34).withCentre (sleeve.getCentre()));
    g.setColour (ink::cream);
    juce::Path flame;
    flame.addTriangle (sleeve.getCentreX(), sleeve.getCentreY() - 14, sleeve.getCentreX() - 7, sleeve.getCentreY() + 8, sleeve.getCentreX() + 7, sleeve.getCentreY() + 8);
    g.fillPath (flame);
    g.setColour (ink::umber);
    g.fillRect (sleeve.withY (sleeve.getBottom()).withHeight (8));
}

void drawPracticeAmp (Graphics& g, const RoomDesign& d)
{
    drawTableTop (g, ink::dusk, ink::umber);
    const auto scale = 200.0f / (float) d.size.x;
    const auto cab = juce::Rectangle<float> ((float) d.size.x * scale, (float) d.size.z * scale).withCentre ({ 128, 138 });
    drawShadow (g, juce::Rectangle<float> (cab.getWidth() * 1.1f, 22).withCentre ({ 128, cab.getBottom() }));
    g.setColour (ink::shadow);
    g.fillRoundedRectangle (cab, 8);
    // Control panel with knobs and a jewel light.
    auto panel = cab.reduced (10).removeFromTop (cab.getHeight() * 0.2f);
    g.setColour (ink::mist);
    g.fillRect (panel);
    for (int i = 0; i < 5; ++i)
    {
        const auto knob = juce::Rectangle<float> (12, 12).withCentre ({ panel.getX() + 26 + (float) i * 28, panel.getCentreY() });
        g.setColour (ink::night);
        g.fillEllipse (knob);
        g.setColour (ink::cream);
        g.drawLine (knob.getCentreX(), knob.getCentreY(), knob.getCentreX() + 3, knob.getY() + 1, 1.5f);
    }
    g.setColour (ink::brick);
    g.fillEllipse (juce::Rectangle<float> (9, 9).withCentre ({ panel.getRight() - 16, panel.getCentreY() }));
    // Grille cloth over the little speaker.
    const auto grille = cab.reduced (14).withTrimmedTop (cab.getHeight() * 0.24f);
    g.setColour (ink::wheat);
    g.fillRect (grille);
    g.setColour (ink::sand);
    for (float x = grille.getX(); x < grille.getRight(); x += 4)
        g.drawLine (x, grille.getY(), x, grille.getBottom(), 1.0f);
    g.setColour (ink::cream);
    g.fillRect (juce::Rectangle<float> (44, 10).withCentre ({ grille.getCentreX(), grille.getBottom() - 14 }));
    // The reverb tank's springs, drawn out beside it.
    juce::Path spring;
    const auto y = cab.getBottom() + 24;
    spring.startNewSubPath (40, y);
    for (int i = 0; i < 36; ++i)
        spring.lineTo (40 + (float) i * 5, y + (i % 2 == 0 ? -5.0f : 5.0f));
    g.setColour (ink::ash);
    g.strokePath (spring, juce::PathStrokeType (1.5f));
}
} // namespace

juce::Image drawRoomPicture (int roomIndex)
{
    const auto& d = roomDesigns[roomIndex];
    PixelCanvas canvas (roomPictureSize (roomIndex));
    auto& g = canvas.graphics();
    g.fillAll (ink::night);
    Random random (0x91c70000u + (std::uint64_t) roomIndex);

    const auto room = [&] (double eyeHeight, double eyeSide, auto&& draw)
    {
        Scene3D scene { g, viewInto (d.size, eyeHeight, eyeSide), d.size, random };
        draw (scene, d);
    };

    switch (d.scene)
    {
        case Scene::cave: drawCave (g, d, random); break;
        case Scene::vault: room (0.3, 0.5, drawGlacier); break;
        case Scene::shipyard: room (0.35, 0.45, drawShipyard); break;
        case Scene::hangar: drawHangar (g, d, random); break;
        case Scene::chapel: room (0.35, 0.5, drawChapel); break;
        case Scene::platform: room (0.42, 0.3, drawPlatform); break;
        case Scene::silo: drawSilo (g, d, random); break;
        case Scene::cistern: room (0.45, 0.5, drawCistern); break;
        case Scene::tunnel: room (0.45, 0.5, drawTunnel); break;
        case Scene::bowl: drawBowl (g, d, random); break;
        case Scene::alley: room (0.25, 0.5, drawAlley); break;
        case Scene::atrium: room (0.3, 0.5, drawAtrium); break;
        case Scene::railcar: room (0.55, 0.5, drawRailcar); break;
        case Scene::container: room (0.5, 0.5, drawContainer); break;
        case Scene::boilerRoom: room (0.55, 0.45, drawBoilerRoom); break;
        case Scene::shaft: drawShaft (g, d); break;
        case Scene::booth: room (0.55, 0.5, drawBooth); break;
        case Scene::bathroom: room (0.6, 0.45, drawBathroom); break;
        case Scene::closet: room (0.55, 0.5, drawCloset); break;
        case Scene::foamBooth: room (0.6, 0.5, drawFoamBooth); break;
        case Scene::boxFort: room (0.5, 0.5, drawBoxFort); break;
        case Scene::practiceAmp: drawPracticeAmp (g, d); break;
        case Scene::coffeeCan: drawCoffeeCan (g, d); break;
        case Scene::lunchPail: drawLunchPail (g, d); break;
        case Scene::bucket: drawBucket (g, d); break;
        case Scene::pitcher: drawPitcher (g, d); break;
        case Scene::vase: drawVase (g, d); break;
        case Scene::tinCanPhone: drawTinCanPhone (g, d); break;
        case Scene::mintTin: drawMintTin (g, d); break;
        case Scene::matchbox: drawMatchbox (g, d); break;
    }
    return canvas.finish();
}
} // namespace quorl::assets
