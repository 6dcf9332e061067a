#pragma once

#include "rooms/DecayAnalysis.h"
#include "rooms/RoomFormats.h"

#include <array>

// The thirty rooms as designs: what each place is, its size and surfaces, where the source and the two
// microphones stand, and, for objects, what rings and how fast the material damps it. The generator turns
// a design into the room's impulse response and picture; what makes a room itself belongs here.
namespace quorl::assets
{
// The octave bands the product measures rooms in.
inline constexpr int numBands = numOctaveBands;
inline constexpr const auto& bandCentres = octaveBandCentres;

/** One value per octave band, 125 Hz to 8 kHz. */
using Bands = std::array<double, numBands>;

/** Random-incidence absorption coefficients of surfaces, per octave band. */
namespace absorption
{
inline constexpr Bands roughConcrete { 0.02, 0.03, 0.03, 0.03, 0.04, 0.07, 0.09 };
inline constexpr Bands paintedConcrete { 0.01, 0.01, 0.02, 0.02, 0.02, 0.03, 0.04 };
inline constexpr Bands brick { 0.03, 0.03, 0.03, 0.04, 0.05, 0.07, 0.09 };
inline constexpr Bands limestone { 0.02, 0.03, 0.04, 0.05, 0.05, 0.06, 0.07 };
inline constexpr Bands rubble { 0.25, 0.35, 0.40, 0.45, 0.50, 0.55, 0.55 };
inline constexpr Bands gravel { 0.12, 0.20, 0.30, 0.40, 0.48, 0.55, 0.60 };
inline constexpr Bands ice { 0.01, 0.01, 0.015, 0.02, 0.025, 0.03, 0.04 };
inline constexpr Bands packedSnow { 0.20, 0.30, 0.40, 0.50, 0.55, 0.60, 0.65 };
inline constexpr Bands steelPlate { 0.12, 0.08, 0.05, 0.04, 0.04, 0.04, 0.05 };
inline constexpr Bands steelPanels { 0.20, 0.12, 0.08, 0.06, 0.05, 0.05, 0.06 };
inline constexpr Bands corrugatedSteel { 0.15, 0.10, 0.07, 0.05, 0.05, 0.05, 0.06 };
inline constexpr Bands water { 0.01, 0.01, 0.01, 0.015, 0.02, 0.025, 0.03 };
inline constexpr Bands silt { 0.10, 0.20, 0.30, 0.40, 0.45, 0.50, 0.50 };
inline constexpr Bands glazedTile { 0.01, 0.01, 0.01, 0.01, 0.02, 0.02, 0.03 };
inline constexpr Bands stoneFloor { 0.01, 0.01, 0.015, 0.02, 0.02, 0.02, 0.03 };
inline constexpr Bands gypsumBoard { 0.29, 0.10, 0.05, 0.04, 0.07, 0.09, 0.09 };
inline constexpr Bands acousticTile { 0.30, 0.40, 0.55, 0.65, 0.70, 0.70, 0.70 };
inline constexpr Bands plaster { 0.013, 0.015, 0.02, 0.03, 0.04, 0.05, 0.06 };
inline constexpr Bands adobe { 0.04, 0.05, 0.06, 0.08, 0.10, 0.11, 0.12 };
inline constexpr Bands glass { 0.18, 0.06, 0.04, 0.03, 0.02, 0.02, 0.02 };
inline constexpr Bands woodFloor { 0.15, 0.11, 0.10, 0.07, 0.06, 0.07, 0.08 };
inline constexpr Bands woodPanel { 0.28, 0.22, 0.17, 0.09, 0.10, 0.11, 0.11 };
inline constexpr Bands plywood { 0.30, 0.20, 0.15, 0.10, 0.10, 0.10, 0.12 };
inline constexpr Bands asphalt { 0.02, 0.02, 0.03, 0.03, 0.03, 0.04, 0.05 };
inline constexpr Bands carpet { 0.08, 0.24, 0.57, 0.69, 0.71, 0.73, 0.74 };
inline constexpr Bands thinCarpet { 0.02, 0.06, 0.14, 0.37, 0.60, 0.65, 0.65 };
inline constexpr Bands bassTraps { 0.60, 0.75, 0.85, 0.90, 0.90, 0.90, 0.90 };
inline constexpr Bands foamWedges { 0.10, 0.30, 0.70, 0.95, 0.99, 0.99, 0.99 };
inline constexpr Bands cardboard { 0.25, 0.30, 0.25, 0.20, 0.18, 0.18, 0.20 };
inline constexpr Bands hdpe { 0.06, 0.05, 0.04, 0.04, 0.04, 0.05, 0.06 };
inline constexpr Bands tinplate { 0.04, 0.03, 0.02, 0.02, 0.02, 0.02, 0.03 };
inline constexpr Bands ceramicGlaze { 0.01, 0.01, 0.01, 0.015, 0.02, 0.02, 0.02 };
inline constexpr Bands vaseGlass { 0.02, 0.01, 0.01, 0.01, 0.015, 0.02, 0.02 };
inline constexpr Bands speakerCone { 0.30, 0.35, 0.30, 0.25, 0.25, 0.30, 0.35 };
// Furnishings and loose fill, per square metre of their surface.
inline constexpr Bands pews { 0.20, 0.25, 0.28, 0.30, 0.32, 0.32, 0.32 };
inline constexpr Bands seating { 0.40, 0.50, 0.58, 0.61, 0.58, 0.50, 0.50 };
inline constexpr Bands doorsAndWindows { 0.30, 0.20, 0.15, 0.10, 0.08, 0.06, 0.06 };
inline constexpr Bands derelictTrain { 0.25, 0.15, 0.10, 0.08, 0.07, 0.07, 0.07 };
inline constexpr Bands pipeLagging { 0.20, 0.40, 0.60, 0.70, 0.70, 0.70, 0.70 };
inline constexpr Bands towels { 0.05, 0.12, 0.30, 0.45, 0.55, 0.60, 0.60 };
inline constexpr Bands upholstery { 0.35, 0.45, 0.57, 0.61, 0.59, 0.55, 0.55 };
inline constexpr Bands hangingClothes { 0.18, 0.30, 0.55, 0.75, 0.85, 0.85, 0.85 };
inline constexpr Bands airshipFabric { 0.10, 0.20, 0.35, 0.50, 0.60, 0.60, 0.60 };
inline constexpr Bands recordShelves { 0.25, 0.30, 0.30, 0.35, 0.40, 0.45, 0.45 };
inline constexpr Bands plants { 0.05, 0.10, 0.20, 0.30, 0.40, 0.45, 0.50 };
inline constexpr Bands showerCurtain { 0.03, 0.05, 0.10, 0.15, 0.20, 0.25, 0.25 };
inline constexpr Bands grainDust { 0.30, 0.45, 0.60, 0.70, 0.75, 0.75, 0.75 };
inline constexpr Bands machinery { 0.10, 0.08, 0.06, 0.05, 0.05, 0.06, 0.07 };
inline constexpr Bands blankets { 0.10, 0.30, 0.55, 0.70, 0.75, 0.75, 0.75 };
inline constexpr Bands debris { 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.35 };
inline constexpr Bands none { 0, 0, 0, 0, 0, 0, 0 };
} // namespace absorption

/** Structural loss factors (eta) of vibrating materials, per octave band: a mode at f rings for
    T60 = 2.2 / (eta f) seconds. */
namespace damping
{
inline constexpr Bands tinplate { 0.020, 0.008, 0.0035, 0.0016, 0.0009, 0.0006, 0.0005 };
inline constexpr Bands sheetSteel { 0.012, 0.0075, 0.003, 0.0015, 0.0009, 0.0006, 0.00045 };
inline constexpr Bands springSteel { 0.0070, 0.0035, 0.0018, 0.0010, 0.0008, 0.0007, 0.0007 };
inline constexpr Bands thinTin { 0.0040, 0.0020, 0.0010, 0.00045, 0.00028, 0.00022, 0.00025 };
// Stiff moulded plastic, as buckets are made: thin walls that ring like a drum head, longest in the low mids.
inline constexpr Bands mouldedPlastic { 0.0147, 0.0084, 0.0055, 0.0039, 0.0028, 0.0020, 0.0014 };
inline constexpr Bands stoneware { 0.010, 0.005, 0.0025, 0.0012, 0.0007, 0.0005, 0.0005 };
inline constexpr Bands sodaGlass { 0.006, 0.003, 0.0016, 0.0008, 0.0004, 0.0003, 0.0003 };
inline constexpr Bands paperboard { 0.10, 0.08, 0.06, 0.05, 0.045, 0.04, 0.04 };
inline constexpr Bands cannedString { 0.12, 0.10, 0.09, 0.07, 0.07, 0.08, 0.10 };
} // namespace damping

struct Vec3
{
    double x, y, z;
};

/** What a room is: spaces decay as a diffuse sound field; objects ring with their own body. */
enum class Kind
{
    hall,    // large enclosed space
    room,    // small enclosed space
    passage, // long and narrow, open at its ends
    outdoor, // walls without a roof
    object   // a container or a thing you hold; its body rings
};

/** How the room's picture is composed. */
enum class Scene
{
    cave,
    vault,
    shipyard,
    hangar,
    chapel,
    platform,
    silo,
    cistern,
    tunnel,
    bowl,
    alley,
    atrium,
    railcar,
    container,
    boilerRoom,
    shaft,
    booth,
    bathroom,
    closet,
    foamBooth,
    boxFort,
    practiceAmp,
    coffeeCan,
    lunchPail,
    bucket,
    pitcher,
    vase,
    tinCanPhone,
    mintTin,
    matchbox
};

/** A boundary: its material, and the share of it that is open to the outside (absorbs everything). */
struct Face
{
    Bands material;
    double open = 0.0;
};

/** The six boundaries of the room's box; x runs left to right, y front to back, z up. */
struct Faces
{
    Face floor, ceiling, left, right, front, back;
};

/** Absorbing things inside the room, with their exposed area. */
struct Furnishing
{
    Bands absorption = absorption::none;
    double area = 0.0;
};

/** A vibrating body: a shell whose modes ring (objects), or the coil springs of a reverb tank. */
struct Body
{
    enum class Vibration
    {
        none,
        shell,  // modes spread over a frequency range, denser towards the top (cans, tins, pails)
        bell,   // a few strong low partials in bell-like ratios above a dense top (glass, ceramic)
        drum,   // a few strong low-mid partials of a round drum head above a dense shell (buckets)
        rattle, // a shell struck over and over by loose contents settling inside it (a box of matches)
        spring  // dispersive coil springs: chirped echoes every round trip
    };

    Vibration vibration = Vibration::none;
    double lowestHz = 0, highestHz = 0; // the range the modes cover
    int modes = 0;                      // shells, bells, drums and rattles: how many modes
    Bands lossFactor {};                // material damping per band (see namespace damping)
    double levelDb = 0;                 // energy relative to the direct sound
    double roundTripMs[2] {};           // springs: one spring per microphone
    double rattleSeconds = 0;           // rattles: how long the strikes take to fall 60 dB in energy
    double strikesPerSecond = 0;        // rattles: how often the contents strike the shell at first
};

struct RoomDesign
{
    const char* name;
    Kind kind;
    Scene scene;
    const char* description; // what it is, in a line (also written into the file's INFO tags)
    Vec3 size;               // metres
    Faces faces;
    Furnishing furnishings[3];
    double diffusion;        // 0: mirror-like surfaces, 1: fully scattering
    Vec3 source;
    Vec3 mics[2];            // mono rooms use the first
    Body body {};
    Bands transducerDb {};   // a loudspeaker or can in the path, per band (0 dB: none)
};

namespace detail
{
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr Faces allFaces (const Bands& walls) { return { { walls }, { walls }, { walls }, { walls }, { walls }, { walls } }; }

constexpr Faces faces (Face floor, Face ceiling, Face walls) { return { floor, ceiling, walls, walls, walls, walls }; }

constexpr Faces faces (Face floor, Face ceiling, Face sides, Face ends) { return { floor, ceiling, sides, sides, ends, ends }; }
} // namespace detail

namespace table
{
using namespace absorption;
using detail::faces;
using B = Body::Vibration;

inline constexpr RoomDesign roomDesigns[numRooms] = {
    { "Shallow Cave", Kind::hall, Scene::cave,
      "A low limestone cave, wide and shallow, with a gravel floor and its mouth open to the hillside",
      { 14, 18, 2.6 }, faces ({ gravel }, { limestone }, { limestone }, { limestone, 0.5 }), { { rubble, 60 } },
      0.9, { 4, 5, 1.3 }, { { 8, 12, 1.4 }, { 10, 11, 1.5 } } },

    { "Glacier Cathedral", Kind::hall, Scene::vault,
      "A vaulted hall carved into a glacier: smooth ice walls and roof over packed snow, a wide portal at each end",
      { 18, 34, 15 }, faces ({ packedSnow }, { ice, 0.03 }, { ice }, { ice, 0.45 }), {},
      0.25, { 9, 6, 2 }, { { 6.5, 22, 2.5 }, { 11.5, 23, 2.5 } } },

    { "Abandoned Shipyard", Kind::hall, Scene::shipyard,
      "A derelict shipbuilding hall of steel plate over concrete, cranes overhead and many roof panels gone",
      { 50, 120, 30 }, faces ({ roughConcrete }, { steelPanels, 0.12 }, { steelPanels, 0.05 }), { { debris, 3200 } },
      0.5, { 25, 30, 2 }, { { 20, 80, 3 }, { 30, 83, 3 } } },

    { "Airship Hangar", Kind::hall, Scene::hangar,
      "A corrugated-steel airship shed, the doors rolled open, a fabric-skinned airship moored inside",
      { 26, 60, 20 }, faces ({ roughConcrete }, { corrugatedSteel }, { corrugatedSteel, 0.1 }, { corrugatedSteel, 0.8 }),
      { { airshipFabric, 3600 } },
      0.45, { 13, 10, 2 }, { { 9, 36, 2.5 }, { 17, 38, 2.5 } } },

    { "Desert Church Hall", Kind::hall, Scene::chapel,
      "An adobe church hall with a timber roof, rows of wooden pews and sand blown in across the floor",
      { 10, 22, 7.5 }, faces ({ gravel }, { woodPanel }, { adobe }), { { pews, 150 }, { doorsAndWindows, 60 } },
      0.6, { 5, 3, 1.8 }, { { 3.8, 15, 1.6 }, { 6.2, 15.5, 1.6 } } },

    { "Flooded Subway Platform", Kind::passage, Scene::platform,
      "A tiled subway platform under a concrete vault, the track bed flooded, a derelict train, tunnels at both ends",
      { 9, 60, 4.5 }, faces ({ water }, { paintedConcrete }, { glazedTile }, { glazedTile, 0.9 }),
      { { debris, 300 }, { derelictTrain, 420 } },
      0.2, { 3.5, 15, 1.7 }, { { 2.5, 33, 1.7 }, { 6.5, 36, 1.7 } } },

    { "Empty Grain Silo", Kind::hall, Scene::silo,
      "A tall concrete silo, emptied but for heaps of grain dust on its floor, the roof hatch open",
      { 6, 6, 24 }, faces ({ grainDust }, { roughConcrete, 0.2 }, { roughConcrete }), { { grainDust, 80 } },
      0.12, { 3, 2, 1.5 }, { { 2, 4, 1.6 }, { 4.4, 4.2, 1.6 } } },

    { "Old Water Reservoir", Kind::hall, Scene::cistern,
      "A disused underground brick reservoir: rows of columns, a few inches of water over silt, grates above",
      { 18, 24, 4 }, faces ({ silt }, { brick, 0.15 }, { brick }), { { brick, 260 }, { debris, 280 } },
      0.85, { 5, 5, 1.5 }, { { 11, 15, 1.6 }, { 14, 13, 1.6 } } },

    { "Concrete Stadium Tunnel", Kind::passage, Scene::tunnel,
      "The players' tunnel under a stadium stand, bare concrete, open to the pitch and the dressing rooms",
      { 6, 50, 3.8 }, faces ({ roughConcrete }, { roughConcrete }, { roughConcrete }, { roughConcrete, 1.0 }),
      { { machinery, 40 }, { steelPanels, 120 } },
      0.25, { 3, 8, 1.7 }, { { 2, 28, 1.7 }, { 4.2, 30, 1.7 } } },

    { "Graffiti Skate Bowl", Kind::outdoor, Scene::bowl,
      "An empty concrete skate bowl, painted all over, open to the sky",
      { 12, 16, 3.2 }, faces ({ paintedConcrete }, { paintedConcrete, 1.0 }, { paintedConcrete }), {},
      0.3, { 6, 4, 1.2 }, { { 4, 12, 1.0 }, { 8.5, 11.5, 1.0 } } },

    { "Brick Alleyway", Kind::outdoor, Scene::alley,
      "A narrow back alley between four-storey brick walls, asphalt underfoot, open to the sky and both streets",
      { 4.2, 36, 13 }, faces ({ asphalt }, { asphalt, 1.0 }, { brick }, { brick, 1.0 }), { { debris, 30 } },
      0.35, { 2.1, 8, 1.6 }, { { 1.2, 20, 1.7 }, { 3.0, 21, 1.7 } } },

    { "Rooftop Atrium", Kind::hall, Scene::atrium,
      "A glass-roofed atrium on top of an office block: glazed ends, stone floor, planters and a few sofas",
      { 10, 10, 8 }, faces ({ stoneFloor }, { glass }, { gypsumBoard }, { glass }),
      { { plants, 80 }, { acousticTile, 70 }, { seating, 40 } },
      0.5, { 3, 3, 1.6 }, { { 6, 7, 1.7 }, { 8, 6.5, 1.7 } } },

    { "Railway Car Interior", Kind::room, Scene::railcar,
      "An old passenger railway carriage: upholstered seats, wood panelling, windows down both sides",
      { 2.8, 19, 2.3 }, faces ({ thinCarpet }, { woodPanel }, { glass }, { woodPanel }), { { upholstery, 38 } },
      0.6, { 1.4, 3, 1.2 }, { { 0.8, 10, 1.2 }, { 2.0, 10.6, 1.2 } } },

    { "Cargo Container", Kind::room, Scene::container,
      "An empty forty-foot shipping container: corrugated steel walls, plywood floor, a few pallets, doors shut",
      { 2.35, 12, 2.39 }, faces ({ plywood }, { corrugatedSteel }, { corrugatedSteel }), { { plywood, 4 } },
      0.3, { 1.2, 1.5, 1.3 }, { { 0.8, 8.2, 1.3 }, { 1.6, 8.6, 1.4 } },
      { B::shell, 60, 1500, 160, damping::sheetSteel, -14 } },

    { "Boiler Room", Kind::room, Scene::boilerRoom,
      "A basement boiler room crowded with iron boilers, lagged pipes and ducts under a low concrete ceiling",
      { 5, 6, 2.8 }, faces ({ paintedConcrete }, { roughConcrete }, { brick }),
      { { machinery, 40 }, { steelPanels, 40 }, { pipeLagging, 25 } },
      0.85, { 1.5, 1.5, 1.2 }, { { 3.4, 4.5, 1.5 }, { 4.2, 3.8, 1.5 } },
      { B::shell, 45, 900, 120, damping::sheetSteel, -16 } },

    { "Maintenance Shaft", Kind::passage, Scene::shaft,
      "A square concrete service shaft with a steel ladder, fourteen metres deep, grating at the top",
      { 2.2, 2.2, 14 }, faces ({ paintedConcrete }, { steelPlate, 0.8 }, { paintedConcrete }), { { debris, 8 } },
      0.1, { 1.1, 0.7, 1.5 }, { { 0.6, 1.6, 5 }, { 1.6, 1.5, 8 } } },

    { "Vinyl Listening Booth", Kind::room, Scene::booth,
      "A record shop's listening booth: wood panelling, a carpet, shelves of sleeves on three walls",
      { 2.1, 2.6, 2.3 }, faces ({ carpet }, { plaster }, { woodPanel }), { { recordShelves, 8 } },
      0.7, { 1.05, 0.6, 1.2 }, { { 0.8, 1.9, 1.2 }, { 1.3, 1.9, 1.2 } } },

    { "Motel Bathroom", Kind::room, Scene::bathroom,
      "A small motel bathroom tiled floor to ceiling, a mirror, a tub, towels and a thin shower curtain",
      { 1.8, 2.5, 2.4 }, faces ({ glazedTile }, { gypsumBoard }, { glazedTile }),
      { { showerCurtain, 2.6 }, { towels, 3.5 }, { gypsumBoard, 6 } },
      0.35, { 0.6, 0.6, 1.5 }, { { 1.3, 1.9, 1.6 }, { 0.9, 2.1, 1.6 } } },

    { "Carpeted Closet", Kind::room, Scene::closet,
      "A walk-in closet, carpeted, both sides hung with coats and dresses",
      { 1.3, 1.8, 2.4 }, faces ({ carpet }, { gypsumBoard }, { plaster }), { { hangingClothes, 8 } },
      0.8, { 0.65, 0.4, 1.5 }, { { 0.95, 1.15, 1.55 }, { 1.1, 0.7, 1.7 } } },

    { "Foam Whisper Room", Kind::room, Scene::foamBooth,
      "A vocal isolation booth lined with foam wedges on every surface but the floor, bass traps in the corners",
      { 1.8, 2.1, 2.2 }, faces ({ thinCarpet }, { foamWedges }, { foamWedges }), { { bassTraps, 2.5 } },
      0.9, { 0.9, 0.5, 1.5 }, { { 0.3, 1.5, 1.4 }, { 1.5, 1.3, 1.6 } } },

    { "Cardboard Box Fort", Kind::room, Scene::boxFort,
      "A den built from moving boxes, big enough to crawl into, a blanket over the floor",
      { 1.2, 1.6, 1.0 }, faces ({ blankets }, { cardboard }, { cardboard }, { cardboard, 0.25 }), {},
      0.5, { 0.6, 0.3, 0.5 }, { { 0.4, 1.1, 0.5 }, { 0.8, 1.2, 0.55 } },
      { B::shell, 90, 2400, 70, damping::paperboard, -10 } },

    { "Shoe Box Practice Amp", Kind::object, Scene::practiceAmp,
      "A shoebox-sized practice amp whose spring reverb tank is turned all the way up",
      { 0.32, 0.17, 0.26 }, faces ({ plywood }, { plywood }, { plywood }, { speakerCone }), {},
      0.4, { 0.16, 0.05, 0.13 }, { { 0.10, 0.12, 0.12 }, { 0.22, 0.12, 0.14 } },
      { B::spring, 100, 5000, 0, damping::springSteel, 6, { 31.0, 39.0 } },
      { -14, -4, 0, 0, -2, -12, -30 } },

    { "Coffee Can Echo", Kind::object, Scene::coffeeCan,
      "A steel coffee can, lid off, the microphone inside near the bottom",
      { 0.09, 0.09, 0.15 }, faces ({ tinplate }, { tinplate, 1.0 }, { tinplate }), {},
      0.1, { 0.045, 0.045, 0.22 }, { { 0.03, 0.05, 0.03 } },
      { B::shell, 420, 12000, 220, damping::tinplate, 4 } },

    { "Metal Lunch Pail", Kind::object, Scene::lunchPail,
      "A pressed-steel lunch pail with its lid shut, tapped from outside",
      { 0.26, 0.17, 0.13 }, faces ({ tinplate }, { tinplate }, { tinplate }), {},
      0.2, { 0.05, 0.05, 0.06 }, { { 0.18, 0.11, 0.07 } },
      { B::shell, 180, 11000, 300, damping::sheetSteel, 6 } },

    { "Plastic Bucket", Kind::object, Scene::bucket,
      "A ten-litre plastic bucket, open at the top, its base thumped like a drum, two microphones inside",
      { 0.26, 0.26, 0.30 }, faces ({ hdpe }, { hdpe, 1.0 }, { hdpe }), {},
      0.3, { 0.13, 0.13, 0.36 }, { { 0.08, 0.12, 0.06 }, { 0.18, 0.15, 0.12 } },
      { B::drum, 110, 4500, 120, damping::mouldedPlastic, 4 } },

    { "Ceramic Pitcher", Kind::object, Scene::pitcher,
      "A glazed stoneware pitcher, struck with a spoon, the microphone at its mouth",
      { 0.12, 0.12, 0.22 }, faces ({ ceramicGlaze }, { ceramicGlaze, 0.6 }, { ceramicGlaze }), {},
      0.2, { 0.06, 0.06, 0.26 }, { { 0.05, 0.07, 0.20 } },
      { B::bell, 520, 12000, 160, damping::stoneware, 8 } },

    { "Glass Vase", Kind::object, Scene::vase,
      "A tall soda-glass vase, rung at its rim, the microphone looking into it",
      { 0.10, 0.10, 0.30 }, faces ({ vaseGlass }, { vaseGlass, 0.7 }, { vaseGlass }), {},
      0.1, { 0.05, 0.05, 0.34 }, { { 0.04, 0.06, 0.26 } },
      { B::bell, 760, 14000, 150, damping::sodaGlass, 10 } },

    { "Tin Can Telephone", Kind::object, Scene::tinCanPhone,
      "Two tin cans joined by a taut string; each ear hears a different can",
      { 0.075, 0.075, 0.11 }, faces ({ tinplate }, { tinplate, 1.0 }, { tinplate }), {},
      0.1, { 0.037, 0.037, 0.13 }, { { 0.03, 0.04, 0.05 }, { 0.045, 0.03, 0.07 } },
      { B::shell, 380, 5200, 90, damping::cannedString, 9 },
      { -30, -18, -6, 0, -1, -10, -28 } },

    { "Altoids Tin", Kind::object, Scene::mintTin,
      "A hinged mint tin, lid closed, resting on a table and flicked with a fingernail",
      { 0.095, 0.06, 0.02 }, faces ({ tinplate }, { tinplate }, { tinplate }), {},
      0.1, { 0.02, 0.03, 0.01 }, { { 0.07, 0.03, 0.012 } },
      { B::shell, 900, 16000, 260, damping::thinTin, 12 } },

    { "Matchbox Chamber", Kind::object, Scene::matchbox,
      "A matchbox, drawer half open, loose matches rattling inside, with a tiny microphone at each end",
      { 0.036, 0.053, 0.015 }, faces ({ cardboard }, { cardboard, 0.3 }, { cardboard }), {},
      0.4, { 0.018, 0.026, 0.007 }, { { 0.008, 0.006, 0.007 }, { 0.028, 0.047, 0.008 } },
      { B::rattle, 1100, 14000, 120, damping::paperboard, 12, {}, 1.3, 2000 } },
};
} // namespace table

using table::roomDesigns;

static_assert ([] {
    for (int i = 0; i < numRooms; ++i)
        if (! detail::sameText (roomDesigns[i].name, roomDisplayNames[i]))
            return false;
    return true;
}(), "the designs must follow the room list's order and names");
} // namespace quorl::assets
