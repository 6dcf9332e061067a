#pragma once

#include <juce_core/juce_core.h>

// The user's own impulse responses as files: which ones the editor offers, stepping through a folder of
// them, and the folder the user last took one from.
namespace quorl::UserRoomFiles
{
// The endings the room browser lists and a drop accepts, as a wildcard list.
inline constexpr const char* audioFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg";

// Whether the file's name ends as an audio file the room reader decodes (any letter case).
bool hasAudioFileEnding (const juce::File& file);

// The audio files in `folder`, in name order (digits as numbers: "Hall 2" before "Hall 10").
juce::Array<juce::File> audioFilesIn (const juce::File& folder);

// The audio file after (+1) or before (-1) `from` in its folder, round and round; `from` itself need not
// be there any more. None when the folder is gone or holds no other audio file.
std::optional<juce::File> neighbour (const juce::File& from, int direction);
// Whether neighbour would find a file: the folder of `from` holds an audio file other than `from`. Stops
// at the first it finds, so that asking often costs little.
bool hasNeighbour (const juce::File& from);

// The folder the user last took a room from, kept for the user (not in any project):
// $XDG_CONFIG_HOME/Olvane/Quorl/Plug-in.settings, or ~/.config/Olvane/Quorl when the variable is unset.
juce::File settingsFile();
// The remembered folder if it still exists, else none (also from 1.7.0's Olvane/Quorl/Quorl.settings while
// there is no Plug-in.settings yet). A settings file that cannot be read safely
// (checkSettingsFile) remembers nothing, and is left as it is.
std::optional<juce::File> lastFolder();
// Keeps `folder` as the last one, the settings file written whole or not at all; why it could not, or ok.
juce::Result rememberFolder (const juce::File& folder);
} // namespace quorl::UserRoomFiles
