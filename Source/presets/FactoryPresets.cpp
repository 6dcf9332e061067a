#include "presets/Presets.h"

#include "parameters/Parameters.h"

namespace quorl
{
namespace
{
// The room's index by its name, at compile time: a misspelt room does not build.
constexpr int room (const char* name)
{
    for (int index = 0; index < numRooms; ++index)
    {
        const char* a = roomDisplayNames[index];
        const char* b = name;
        while (*a != 0 && *a == *b)
            ++a, ++b;
        if (*a == 0 && *b == 0)
            return index;
    }
    throw "no room has this name";
}

// One row per preset, the values in the order of parameterDeclarations.
struct FactoryRow
{
    const char* name;
    float reverb, lofi, input, predelay, length, width, preamp, noise, flutter;
    int space;
    float output;
    // Shaping the room: neutral unless a row says otherwise.
    float start = 0.0f, reverse = 0.0f, decay = 100.0f, damping = 0.0f, size = 100.0f;
};

// Each set by listening to quorl-render's demo phrase through it and measuring the render with sox: the
// room and amounts that suit the name, then "output" in half decibels for an RMS near -18 dBFS over the
// phrase at 48 kHz and peaks below -1 dBFS at 44.1, 48 and 96 kHz, so stepping through the menu compares
// rooms, not levels. The wet path is far quieter than the dry one: the more reverb, the more output.
// clang-format off
constexpr FactoryRow factoryRows[] = {
    // name, then reverb %, lofi %, input dB, predelay ms, length %, width %, preamp dB, noise %, flutter %, room, output dB
    { "Tape Hall Vocals",         55,  10, 0, 60,  85,  90,  3,  4,  25, room ("Desert Church Hall"),        4 },
    { "Glacier Pad Wash",         80,  0,  0, 100, 100, 100, 0,  0,  20, room ("Glacier Cathedral"),       8.5 },
    { "Shipyard Drone",           90,  25, 0, 150, 100, 100, 0,  5,  15, room ("Abandoned Shipyard"),        9 },
    { "Grain Silo Choir",         65,  0,  0, 40,  100, 100, 0,  0,  5,  room ("Empty Grain Silo"),        6.5 },
    { "Subway Dub Chords",        50,  30, 0, 150, 85,  100, 6,  5,  30, room ("Flooded Subway Platform"), 3.5 },
    { "Alley Slapback Guitar",    40,  0,  0, 110, 35,  70,  3,  0,  0,  room ("Brick Alleyway"),            2 },
    { "Skate Bowl Snare",         45,  15, 0, 10,  60,  100, 6,  0,  0,  room ("Graffiti Skate Bowl"),     2 },
    { "Boiler Room Crunch Drums", 50,  60, 0, 5,   100, 80,  12, 3,  0,  room ("Boiler Room"),             2.5 },
    { "Motel Bathroom Vocal",     40,  0,  0, 15,  100, 60,  0,  0,  0,  room ("Motel Bathroom"),            2 },
    { "Vinyl Booth Keys",         50,  30, 0, 20,  100, 70,  3,  15, 35, room ("Vinyl Listening Booth"),   3.5 },
    { "Closet Cassette Guitar",   50,  35, 0, 10,  100, 60,  6,  10, 45, room ("Carpeted Closet"),           2.5 },
    { "Bucket Drums",             45,  40, 0, 5,   40,  50,  6,  0,  0,  room ("Plastic Bucket"),          1 },
    { "Coffee Can Radio",         70,  50, 0, 10,  60,  30,  9,  12, 20, room ("Coffee Can Echo"),           2 },
    { "Tin Can Phone Call",       100, 80, 6, 1,   100, 0,   18, 6,  10, room ("Tin Can Telephone"),       4.5 },
    { "Music Box in a Tin",       70,  20, 0, 30,  80,  60,  0,  3,  20, room ("Altoids Tin"),             6 },
    { "Matchbox Lo-Fi Loop",      60,  70, 0, 10,  100, 70,  6,  10, 30, room ("Matchbox Chamber"),          5 },
    // then start ms, reverse, decay %, damping %, size %
    { "Reverse Swell Vocal",      45,  0,  0, 1,   40,  100, 0,  0,  0,  room ("Desert Church Hall"),        2.5, 30, 1, 100, 0, 100 },
    { "Shrunken Hall Drums",      40,  0,  0, 5,   100, 90,  0,  0,  0,  room ("Glacier Cathedral"),         2.5, 0, 0, 60, 0, 50 },
    { "Dark Long Tail",           60,  0,  0, 30,  100, 100, 0,  0,  0,  room ("Empty Grain Silo"),          5.5, 0, 0, 180, 80, 120 },
};
// clang-format on

Preset presetFrom (const FactoryRow& row)
{
    const float values[] = { row.reverb,  row.lofi,    row.input,        row.predelay, row.length, row.width,
                             row.preamp,  row.noise,   row.flutter,      (float) row.space, row.output, row.start,
                             row.reverse, row.decay,   row.damping,      row.size };
    // The parameters that came after these presets were made ("lowcut" on) are at their defaults in
    // each of them, so every factory preset sounds as it always did.
    constexpr size_t firstLaterParameter = 16;
    static_assert (std::size (values) == firstLaterParameter, "a value for every parameter the rows were made with");
    static_assert (std::size (parameterDeclarations) > firstLaterParameter);

    Preset preset{ row.name, {} };
    for (size_t i = 0; i < std::size (parameterDeclarations); ++i)
        preset.values[parameterDeclarations[i].id] =
            i < std::size (values) ? values[i] : parameterDeclarations[i].defaultValue;
    return preset;
}
} // namespace

const std::vector<Preset>& factoryPresets()
{
    static const std::vector<Preset> presets = []
    {
        std::vector<Preset> all;
        for (const auto& row : factoryRows)
            all.push_back (presetFrom (row));
        return all;
    }();
    return presets;
}

const Preset* findFactoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (preset.name.equalsIgnoreCase (name))
            return &preset;
    return nullptr;
}
} // namespace quorl
