#pragma once

#include "engine/AlignedMemory.h"
#include "engine/PartitionPlan.h"
#include <array>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace quorl
{
// A response as PartitionedConvolver plays it: cut as its PartitionPlan says, normalised, the head's
// taps and every partition's spectrum. It depends on the response alone and never changes once made,
// so every engine playing the same response shares one and holds only what depends on its own input.
class ResponseSpectra
{
public:
    static constexpr int maxChannels = 2;
    // A response per input and output channel: true stereo, in the order true-stereo libraries ship
    // them: left to left, left to right, right to left, right to right.
    static constexpr int trueStereoChannels = 2 * maxChannels;

    // Takes the first two channels of `impulseResponse` (a single channel plays on both sides; an empty
    // response is a unit impulse), or all four of a true-stereo one, and scales them as
    // juce::dsp::Convolution's Normalise::yes does; a true-stereo output hears both inputs, so the
    // energies of its two responses count together (see normalisationGain). Allocates and transforms:
    // never on the audio thread.
    explicit ResponseSpectra (const juce::AudioBuffer<float>& impulseResponse);

    const PartitionPlan& getPlan() const noexcept { return plan; }
    int getNumChannels() const noexcept { return numChannels; }
    bool isTrueStereo() const noexcept { return numChannels == trueStereoChannels; }
    // The taps applied directly, at most PartitionPlan::headLength.
    const std::vector<float>& getHeadTaps (int channel) const noexcept { return headTaps[(size_t) channel]; }
    // The spectra of level `level`'s partitions for `channel`, spectrumStride floats apart, each scaled
    // for the inverse transform.
    const float* getSpectra (int level, int channel) const noexcept
    {
        return spectra[(size_t) level][(size_t) channel];
    }
    // Floats from one partition's spectrum to the next at a partition length, kept aligned.
    static int spectrumStride (int partitionLength) noexcept
    {
        return (int) AlignedFloats::alignedSize (2 * ((size_t) partitionLength + 1));
    }

    // What these spectra and taps hold in memory.
    size_t getBytes() const noexcept;

    ResponseSpectra (const ResponseSpectra&) = delete;
    ResponseSpectra& operator= (const ResponseSpectra&) = delete;

private:
    const PartitionPlan plan;
    int numChannels = 1;
    std::array<std::vector<float>, trueStereoChannels> headTaps;
    std::vector<std::array<const float*, trueStereoChannels>> spectra; // per level of the plan
    AlignedFloats memory;                                              // every level's spectra
};
} // namespace quorl
