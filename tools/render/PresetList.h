#pragma once

#include "presets/Presets.h"

// One line per preset, fields separated by tabs, for people and scripts alike: "factory", then its name,
// for each factory preset in menu order; then "user", its name and its file for each user preset, or
// "damaged" in place of "user" for a file that cannot be loaded.
juce::String presetListText();

// The preset --preset names: a path (with a '/' or the preset file ending) is read as a preset file;
// any other text is a factory preset's name, else a user preset's, ignoring case. Throws RenderError
// for a file that is missing or damaged or a damaged user preset, CommandLineError for a name no preset has.
quorl::Preset findPreset (const juce::String& nameOrFile);

// The files findPreset may read for `nameOrFile`, found without reading any: the file it names, or the
// user presets of that name in any case (none for a factory preset's name).
std::vector<juce::File> presetFilesFor (const juce::String& nameOrFile);
