#pragma once

#include <juce_core/juce_core.h>
#include <optional>

// What the command line asks for. Parsing checks everything that can be checked before any audio
// is touched, so a bad command fails before it writes anything.
struct RenderOptions
{
    juce::File input;  // empty: render the built-in demo phrase
    juce::File output;
    std::optional<int> room;
    std::vector<std::pair<juce::String, float>> settings; // parameter ID, value in its own units
    juce::File stateToLoad, stateToSave;
    std::optional<double> sampleRate;
    int blockSize = 512;
    std::optional<double> tailSeconds;
    int bitsPerSample = 24;
    bool floatingPoint = false;
    bool quiet = false;
};

struct ParseResult
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty
    bool helpRequested = false;
    bool listRoomsRequested = false;
};

ParseResult parseRenderOptions (const juce::StringArray& args);

juce::String usageText();

// A room by display name (any case) or by index; nothing when it names no room.
std::optional<int> findRoom (const juce::String& nameOrIndex);
