#pragma once

#include <functional>
#include <juce_core/juce_core.h>
#include <string>

// One file of a many-file render: where it comes from and where it goes.
struct BatchFile
{
    juce::File input;
    juce::File output;
};

// The files `inputs` name: each folder's audio files by their endings (WAV, AIFF, FLAC, Ogg Vorbis; not
// its subfolders', nor hidden ones) in the order of their names' bytes, each going to `outputFolder` under
// its own name, with `ending` (".wav", ".aiff" or ".flac") when it is another format, or ".wav" for a
// name in none the renderer writes. Reads folders only, and writes nothing (the folder is made by the
// caller). Throws CommandLineError when two inputs would be written to one file, when `floatingPoint`
// meets an output that is not WAV or `outputFolder` is a file, RenderError when nothing is to be
// rendered or a folder cannot be read.
std::vector<BatchFile> planBatch (const juce::Array<juce::File>& inputs, const juce::File& outputFolder,
                                  const std::string& ending, bool floatingPoint);

// The cores this process may run on.
int availableCores();

// Calls `render` once for each of `count` files, at most `jobs` at a time, each on a thread of its own
// pool. `finished` is called on the calling thread as each file ends, with its index and its error
// (empty when it was interrupted) or `render`'s text.
struct BatchOutcome
{
    bool rendered = false;
    juce::String text; // what `render` returned, or the error
};
void runBatch (int count, int jobs, const std::function<juce::String (int)>& render,
               const std::function<void (int, const BatchOutcome&)>& finished);
