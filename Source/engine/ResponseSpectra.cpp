#include "engine/ResponseSpectra.h"

#include "engine/RealFft.h"
#include "engine/SplitRealFft.h"
#include <algorithm>
#include <numeric>

namespace quorl
{
namespace
{
static_assert (PartitionPlan::piecesPerLargeTransform == SplitRealFft::numPieces);

// As juce::dsp::Convolution: up to two channels (or four, true stereo), and a unit impulse for an empty
// response.
bool isEmpty (const juce::AudioBuffer<float>& response)
{
    return response.getNumChannels() == 0 || response.getNumSamples() == 0;
}

juce::AudioBuffer<float> unitImpulse()
{
    juce::AudioBuffer<float> unit (1, 1);
    unit.setSample (0, 0, 1.0f);
    return unit;
}

// The same sum, in the same order and precision, as juce::dsp::Convolution's Normalise::yes, so both
// engines play a room at exactly the same level. A true-stereo response's output hears both inputs:
// its energy is that of its two responses together, which is what a stereo room's channel gets from
// a stereo input whose sides are unrelated, and a true-stereo response whose cross paths are silent
// plays at its stereo response's level.
float normalisationGain (const juce::AudioBuffer<float>& response, int numChannels, bool trueStereo)
{
    const auto energyOf = [&response] (int c)
    {
        const auto* samples = response.getReadPointer (c);
        return std::accumulate (samples, samples + response.getNumSamples(), 0.0f,
                                [] (float sum, float s) { return sum + s * s; });
    };
    float largestEnergy = 0.0f;
    if (trueStereo)
        largestEnergy = std::max (energyOf (0) + energyOf (2), energyOf (1) + energyOf (3));
    else
        for (int c = 0; c < numChannels; ++c)
            largestEnergy = std::max (largestEnergy, energyOf (c));
    return largestEnergy < 1.0e-8f ? 1.0f : 0.125f / std::sqrt (largestEnergy);
}
} // namespace

ResponseSpectra::ResponseSpectra (const juce::AudioBuffer<float>& impulseResponse)
    : plan (isEmpty (impulseResponse) ? 1 : impulseResponse.getNumSamples())
{
    const auto unit = isEmpty (impulseResponse) ? unitImpulse() : juce::AudioBuffer<float>();
    const auto& response = isEmpty (impulseResponse) ? unit : impulseResponse;
    numChannels = response.getNumChannels() == trueStereoChannels ? trueStereoChannels
                                                                  : std::min (response.getNumChannels(), maxChannels);

    const float gain = normalisationGain (response, numChannels, isTrueStereo());
    for (int c = 0; c < numChannels; ++c)
    {
        const float* taps = response.getReadPointer (c);
        for (int i = 0; i < std::min (plan.getResponseLength(), PartitionPlan::headLength); ++i)
            headTaps[(size_t) c].push_back (taps[i] * gain);
    }

    const auto& levels = plan.getLevels();
    size_t total = 0;
    for (const auto& level : levels)
        total += (size_t) numChannels * (size_t) level.count * (size_t) spectrumStride (level.length);
    memory = AlignedFloats (total);

    // The scratch holds a frame, a piece of it being gathered, and the pieces' spectra.
    const int longestPartition = levels.empty() ? PartitionPlan::headLength : levels.back().length;
    const size_t frameScratch = AlignedFloats::alignedSize (3 * (size_t) longestPartition);
    size_t piecesScratch = 0;
    for (const auto& level : levels)
        if (level.numPieces > 1)
            piecesScratch = std::max (piecesScratch, (size_t) SplitRealFft::numPieces *
                                                         (size_t) SplitRealFft::forSize (2 * level.length).getPieceStride());
    AlignedFloats scratch (frameScratch + piecesScratch);
    float* frame = scratch.data();
    float* pieces = scratch.data() + frameScratch;

    float* next = memory.data();
    for (const auto& level : levels)
    {
        const int n = level.length;
        const int stride = spectrumStride (n);
        const auto* fft = level.numPieces > 1 ? nullptr : &RealFft::forSize (2 * n);
        const auto* splitFft = level.numPieces > 1 ? &SplitRealFft::forSize (2 * n) : nullptr;
        // The inverse transform scales by 2n; dividing by a power of two here is exact.
        const float inverseScale = 1.0f / (float) (2 * n);
        auto& levelSpectra = spectra.emplace_back();
        for (int c = 0; c < numChannels; ++c)
        {
            levelSpectra[(size_t) c] = next;
            const float* taps = response.getReadPointer (c);
            for (int p = 0; p < level.count; ++p)
            {
                const int start = level.firstTap + p * n;
                const int numTaps = std::min (n, plan.getResponseLength() - start);
                for (int t = 0; t < numTaps; ++t)
                    frame[t] = taps[start + t] * gain * inverseScale;
                std::fill (frame + numTaps, frame + 2 * n, 0.0f);
                float* spectrum = next + (size_t) p * (size_t) stride;
                if (splitFft != nullptr)
                {
                    // Built the way the input's spectra are, so both carry the same rounding.
                    for (int piece = 0; piece < level.numPieces; ++piece)
                        splitFft->forwardPiece (frame, piece, pieces, frame + 2 * n);
                    splitFft->combine (pieces, spectrum);
                }
                else
                {
                    fft->forward (frame, spectrum);
                }
            }
            next += (size_t) level.count * (size_t) stride;
        }
    }
    jassert (next <= memory.data() + memory.size());
}

size_t ResponseSpectra::getBytes() const noexcept
{
    size_t taps = 0;
    for (const auto& channel : headTaps)
        taps += channel.capacity();
    return (memory.size() + taps) * sizeof (float);
}
} // namespace quorl
