#pragma once

#include <juce_core/juce_core.h>
#include <string>

// A path's parts, taken from its bytes. A file's name is any bytes but '/' and NUL, not always UTF-8,
// and JUCE's own name functions step over the bytes that follow one that starts no character: for them
// "caf\xe9.wav" has no ending, and a '/' after such a byte is no separator. The renderer names files,
// picks formats and compares paths by these instead.
namespace pathBytes
{
std::string of (const juce::File& file);
// The file at exactly this path, which JUCE does not parse again.
juce::File file (const std::string& path);
// The file a command-line argument names: from the working folder unless it starts with '/', with "~"
// for the home folder; "." and ".." steps are taken out, as JUCE's getChildFile does. JUCE's own
// function copies the text into a string sized by decoding it as UTF-8, which malformed bytes overrun.
juce::File fromArgument (const juce::String& argument);

// What follows the last '/'.
std::string nameOf (const std::string& path);
// What precedes it ("/" for a file in the root).
std::string folderOf (const std::string& path);
// The name's ending from its last '.', in lower case (".wav"), or "" when it has none; a hidden
// file's leading dot starts no ending.
std::string endingOf (const std::string& name);
// The ending of the file's name.
std::string endingOf (const juce::File& file);
// The name without its ending.
std::string stemOf (const std::string& name);

// Makes the folder and the folders it is in that are missing; whether it is there now.
bool makeFolder (const juce::File& folder);

// The file's name as a string, for messages.
juce::String displayName (const juce::File& file);
} // namespace pathBytes
