#pragma once

#include "parameters/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>

// The built plug-ins, loaded the way hosts load them.
namespace quorl::host
{
// The VST3 bundle folder (Quorl.vst3) and the shared library inside it.
juce::File vst3Bundle();
juce::File vst3Binary();
// The LV2 bundle folder (Quorl.lv2), as an absolute path: lilv needs one.
juce::File lv2Bundle();

// A new instance of the built VST3 through JUCE's VST3 hosting; fails the test if it cannot load.
std::unique_ptr<juce::AudioPluginInstance> loadVst3();
// A new instance of the built LV2 plug-in through JUCE's LV2 hosting.
std::unique_ptr<juce::AudioPluginInstance> loadLv2();

// `value` of the parameter `id`, in its own units, as the normalised value hosts send.
float normalised (const char* id, float value);

// How far a hosted plug-in's output strays from the processor's, and how loud it is.
struct OutputComparison
{
    double largestDifference = 0.0;
    double energy = 0.0;
    bool allFinite = true;

    void add (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual);
};

// Feeds the same seeded noise blocks to the processor object and to the hosted plug-in. With a mono
// input only the first channel carries signal, as a mono host fills it.
OutputComparison compareWithReference (juce::AudioProcessor& reference, juce::AudioPluginInstance& hosted,
                                       int blockSize, int numBlocks, int firstSeed, bool monoInput);

// Sets each parameter in turn to NaN, +inf and -inf, as buggy automation would, with
// blocks of noise after each; false when a sample came out that was not a finite number.
bool everySampleStaysFiniteUnderNonFiniteParameterValues (juce::AudioPluginInstance& hosted, int blockSize);

// What hosts restore a JUCE-hosted VST3 from: the component's state in JUCE's host container.
juce::MemoryBlock vst3HostStateWithComponentState (const juce::MemoryBlock& componentState);

// A .vstpreset as a host reads it: the header, then the chunk the list names "Comp". Empty when the
// file is not laid out as Steinberg's preset format says.
struct Vst3PresetFile
{
    juce::String classId;
    juce::MemoryBlock componentState;
};
std::optional<Vst3PresetFile> readVst3Preset (const juce::File& file);
} // namespace quorl::host
