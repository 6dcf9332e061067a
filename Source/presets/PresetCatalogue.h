#pragma once

#include "presets/LoadedPreset.h"
#include "presets/Presets.h"

namespace quorl
{
// Every preset as the preset bar lists it and an instance's values are told by: the factory presets in
// menu order, then the user presets in the folder by name, as UserPresets lists them. Only what names and
// tells a preset is kept, not a room's audio: loading one reads its file again.
struct CataloguedPreset
{
    LoadedPreset::Kind kind = LoadedPreset::Kind::factory;
    juce::String name;
    juce::File file;      // a user preset's
    bool damaged = false; // a user preset's file that cannot be loaded: listed, never loaded
    std::map<juce::String, float> values;
    LoadedPreset::Room room;
};

// Any thread but the audio thread. A user preset's file is read again only once it is another file or
// its size or time changed: following an instance's values costs a look at the folder. Shared by every
// instance in the process.
std::vector<CataloguedPreset> presetCatalogue (const juce::File& userFolder = userPresetFolder());

// The first preset in `catalogue` that holds these values and plays this room: a factory preset before a
// user's.
std::optional<LoadedPreset::Identity> findPresetHolding (const std::vector<CataloguedPreset>& catalogue,
                                                         const std::map<juce::String, float>& values,
                                                         const LoadedPreset::Room& room);
} // namespace quorl
