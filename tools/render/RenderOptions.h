#pragma once

#include <juce_core/juce_core.h>
#include <optional>

// A command line that cannot be carried out as given, found before anything is read or written: the
// renderer stops with its one-line error and the exit status of a bad command line.
struct CommandLineError
{
    juce::String message;
};

// What the command line asks for. Parsing checks everything that can be checked before any audio
// is touched, so a bad command fails before it writes anything.
struct RenderOptions
{
    // One file: IN (empty for the built-in demo phrase) to OUT.
    juce::File input;
    juce::File output;
    // Many files (--out-dir): each input, file or folder, into this folder.
    juce::Array<juce::File> batchInputs;
    juce::File outputFolder;
    juce::String outputExtension; // --format: ".wav" or ".aiff"; empty keeps each input's own

    juce::String preset; // a preset's name or file, applied before --room and --set
    std::optional<int> room;
    juce::File userRoom; // --ir: a room from this impulse-response file, played instead of --room's
    std::vector<std::pair<juce::String, float>> settings; // parameter ID, value in its own units
    juce::File stateToLoad, stateToSave;
    std::optional<double> sampleRate;
    int blockSize = 512;
    std::optional<double> tailSeconds;
    int bitsPerSample = 24;
    bool floatingPoint = false;
    std::optional<int> jobs; // files rendered at once; empty: one per core
    bool quiet = false;

    bool isBatch() const { return outputFolder != juce::File(); }
};

struct ParseResult
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty
    bool helpRequested = false;
    bool listRoomsRequested = false;
    bool listPresetsRequested = false;
};

ParseResult parseRenderOptions (const juce::StringArray& args);

juce::String usageText();

// A room by display name (any case) or by index; nothing when it names no room.
std::optional<int> findRoom (const juce::String& nameOrIndex);
