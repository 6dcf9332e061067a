#pragma once

#include "state/SavedUserRoom.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <optional>
#include <vector>

namespace quorl
{
// A named set of parameter values, each in its parameter's own units (%, dB, ms, room index), keyed
// by parameter ID; a preset holds every parameter of parameterDeclarations. A user preset saved while
// the user's room played may carry that room; it then plays that room, else the built-in one "space"
// names.
struct Preset
{
    juce::String name;
    std::map<juce::String, float> values;
    std::optional<SavedUserRoom> room = std::nullopt;
};

// Whether two sets of values are one preset's: every parameter within a hundred-thousandth of its range,
// far below what a read-out shows and above what a host's 0 to 1 round trip loses. A parameter either
// lacks differs.
bool sameValues (const std::map<juce::String, float>& a, const std::map<juce::String, float>& b);

// The factory presets, built into the binary, in menu order.
const std::vector<Preset>& factoryPresets();
// A factory preset by name, ignoring case; nullptr when none has it.
const Preset* findFactoryPreset (const juce::String& name);

// The instance's current values as a preset, each to a thousandth of its unit.
Preset capturePreset (const juce::AudioProcessorValueTreeState& state, const juce::String& name);
// Sets the preset's values as a host's parameter change does (hosts are told, so they record it).
// With keepMix, "reverb" and "output" keep their current values. A parameter the preset lacks takes
// its default; values outside a range are clamped to it.
void applyPreset (const Preset& preset, juce::AudioProcessorValueTreeState& state, bool keepMix);

// Preset files: "<name>.quorlpreset", readable text with a format version:
//   <QuorlPreset version="1" name="Tape Hall Vocals">
//     <PARAM id="reverb" value="35"/> ...
//   </QuorlPreset>
// A preset carrying the user's room is version 2, with the room after the values as a saved state holds
// it (SavedUserRoom): versions that cannot play the room refuse the file whole rather than play another
// room. A preset without one is written as version 1, as it always was.
inline constexpr const char* presetFileExtension = ".quorlpreset";
// The newest format version this build reads.
inline constexpr int presetFormatVersion = 2;
juce::String presetToText (const Preset& preset);
// Checked as a saved state is checked; nothing for damaged or foreign text, so nothing is applied half.
// Refused: text that is not a Quorl preset, is not well-formed, has a version this build does not read,
// repeats a parameter or gives one a value that is not a finite number, or (version 2) holds more than
// one room or a room whose audio is not FLAC. A parameter left out takes its default, as in a saved
// state; one this build does not know is ignored; values are clamped to ranges and the room to a whole
// index. A room's audio is decoded only when the preset is loaded.
std::optional<Preset> presetFromText (const juce::String& text);
// The same from the bytes of a preset file (UTF-8, perhaps with a byte order mark), as read.
std::optional<Preset> presetFromFileBytes (const void* data, size_t numBytes);
// The file's preset, named by the file's name (what users see and rename); nothing for a file that
// cannot be read, is not a regular file, is larger than any preset (one carrying the longest room a user
// may load at the highest rate), or holds damaged text as above.
std::optional<Preset> readPresetFile (const juce::File& file);

// Where user presets live: $XDG_DATA_HOME/Olvane/Quorl/Presets, or ~/.local/share/Olvane/Quorl/Presets
// when XDG_DATA_HOME is unset or not absolute.
juce::File userPresetFolder();

// Why `name` cannot name a preset file (empty, a path separator, "..", a leading dot, a control character,
// a character some systems refuse in file names, or too long), or ok. Names are taken trimmed.
juce::Result checkPresetName (const juce::String& name);

class UserPresets
{
public:
    explicit UserPresets (juce::File folder = userPresetFolder());
    struct Entry
    {
        juce::File file;
        juce::String name;            // from the file's name
        std::optional<Preset> preset; // empty: the file is damaged (listed, never loaded)
    };
    // The preset files, by name, case-insensitive; nothing is read.
    juce::Array<juce::File> files() const;
    std::vector<Entry> list() const;          // the files above, each read
    juce::Result save (const Preset& preset); // creates the folder; replaces a preset of that name
    juce::Result rename (const juce::File& file, const juce::String& newName);
    juce::Result remove (const juce::File& file);
    const juce::File& getFolder() const noexcept { return folder; }
    // The file a preset of this (trimmed) name is saved in.
    juce::File fileFor (const juce::String& name) const;

private:
    juce::File folder;
};
} // namespace quorl
