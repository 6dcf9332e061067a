#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorl::assets
{
/** A chunk that a recording tool would add to a WAV file besides "fmt " and "data". */
struct WavChunk
{
    enum class Place
    {
        beforeFormat,
        beforeData,
        afterData
    };

    juce::String id; // four characters
    juce::MemoryBlock body;
    Place place = Place::afterData;
};

WavChunk makeJunkChunk (int bodyBytes);
WavChunk makeInfoChunk (const juce::StringPairArray& tagsById, WavChunk::Place place);
WavChunk makeCueChunk (const std::vector<int>& cueFrames, WavChunk::Place place);
WavChunk makeBextChunk (const juce::String& description, const juce::String& originator);

/** Writes plain PCM (format tag 1) with exactly the given channels, rate and bit depth; samples are
    clipped to [-1, 1) and rounded, 16-bit ones with deterministic triangular dither. */
juce::MemoryBlock encodePcmWav (const std::vector<std::vector<float>>& channels, int sampleRate,
                                int bitsPerSample, const std::vector<WavChunk>& extraChunks);
} // namespace quorl::assets
