#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <string>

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
    std::string outputEnding; // --format: ".wav", ".aiff" or ".flac"; empty keeps each input's own

    juce::String preset; // a preset's name or file, applied before --room and --set
    std::optional<int> room;
    juce::File userRoom; // --ir: a room from this impulse-response file, played instead of --room's
    std::vector<std::pair<juce::String, float>> settings; // parameter ID, value in its own units
    juce::File stateToLoad, stateToSave;
    std::optional<double> sampleRate;
    std::optional<double> tempo; // the song's, in beats a minute, as a host's play head gives it
    int blockSize = 512;
    std::optional<double> tailSeconds;
    int bitsPerSample = 24;
    bool floatingPoint = false;
    std::optional<int> jobs; // files rendered at once; empty: one per core
    bool quiet = false;
    bool roomFacts = false; // --room-facts: the shaped room's facts printed, nothing rendered

    bool isBatch() const { return outputFolder != juce::File(); }
};

struct ParseResult
{
    // What the command asks for besides a render; each is answered alone.
    enum class Request
    {
        render,
        help,
        version,
        listRooms,
        listPresets
    };
    Request request = Request::render;
    std::optional<RenderOptions> options; // for a render
    juce::String error;                   // set when a render has no options
};

// Arguments starting with '-' are options, never files (after "--", every argument is a file). An
// option's value is the next argument, or follows '=' ("--room=Boiler Room").
ParseResult parseRenderOptions (const juce::StringArray& args);

juce::String usageText();
// "quorl-render 1.7.0"
juce::String versionText();
