#pragma once

#include "engine/AlignedMemory.h"
#include "engine/PartitionPlan.h"
#include "engine/RealFft.h"
#include "engine/ResponseSpectra.h"
#include "engine/SplitRealFft.h"
#include "engine/TickSchedule.h"
#include <array>
#include <memory>
#include <juce_dsp/juce_dsp.h>
#include <vector>

namespace quorl
{
// Convolution with a room's impulse response, without latency, for blocks of any size that may change
// from one block to the next: there is nothing to prepare.
//
// The response's spectra (ResponseSpectra) are shared and never written: engines playing the same
// response hold one copy between them, each with only its own input's state (the recent input, the
// delay lines of its spectra, the accumulators and the output computed ahead).
//
// The response is cut as its PartitionPlan says: the head applied directly in the time domain, the
// rest convolved by overlap-save in the frequency domain, each partition size with a delay line of
// input spectra. Its TickSchedule spreads each size's work over the ticks of the following period, all
// on the calling thread: every block costs about the same, and no other thread is woken or waited for.
class PartitionedConvolver
{
public:
    // Takes the first two channels of `impulseResponse` (a single channel plays on both sides; an
    // empty response is a unit impulse) and scales them as juce::dsp::Convolution's Normalise::yes
    // does. A response of exactly four channels is true stereo (ResponseSpectra): each input channel
    // plays through its two responses and each output is their sum. `schedulePhase` (in ticks, any
    // value) moves where in their periods this engine's large transforms fall, so that engines started
    // together do not all run theirs in the same block; the output is the same at every phase up to
    // rounding. Allocates and transforms: never call this on the audio thread.
    explicit PartitionedConvolver (const juce::AudioBuffer<float>& impulseResponse, int schedulePhase = 0);
    // Plays `spectra`, which must not be null, at `schedulePhase`. Allocates: never on the audio thread.
    explicit PartitionedConvolver (std::shared_ptr<const ResponseSpectra> spectra, int schedulePhase = 0);

    // Forgets all input heard so far.
    void reset() noexcept;

    // Writes the convolved input to the output block (the first two channels; an output channel beyond
    // the input's gets a copy of the first, except that a true-stereo response plays a single input
    // channel into both of its sides and renders both outputs). The blocks may share memory. Real-time
    // safe.
    void process (const juce::dsp::ProcessContextNonReplacing<float>& context) noexcept;

    int getCurrentIRSize() const noexcept { return plan.getResponseLength(); }
    const PartitionPlan& getPlan() const noexcept { return plan; }
    const std::shared_ptr<const ResponseSpectra>& getSpectra() const noexcept { return spectra; }
    // What this engine holds of its own, beyond the shared spectra.
    size_t getStateBytes() const noexcept { return memory.size() * sizeof (float); }

    // True once the input has been exactly zero for longer than the response and the engine's own
    // pipeline: everything the engine holds is then zero, so it outputs zeros and skips its work
    // until a sample other than zero arrives, which it plays exactly as if it had never stopped.
    // Only exact zeros count: a threshold t could change the output by up to t times the sum of the
    // normalised response's magnitudes (26.2 for the longest room), so keeping within a millionth of
    // a -6 dBFS signal's peak would need t below -162 dBFS, where 24-bit audio has no step but zero.
    bool isIdle() const noexcept { return samplesProcessed - lastHeard >= quietAfter; }

private:
    static constexpr int headLength = PartitionPlan::headLength;
    static constexpr int maxChannels = TickSchedule::numChannels;

    // Where one level of the plan keeps its spectra, and the transforms it runs.
    struct LevelState
    {
        int spectrumStride = 0; // floats from one partition's spectrum to the next, kept aligned
        const RealFft* fft = nullptr;
        const SplitRealFft* splitFft = nullptr;
        std::array<const float*, ResponseSpectra::trueStereoChannels> responseSpectra{}; // per response channel
        std::array<float*, maxChannels> inputSpectra{}; // per audio channel: the recent input spectra
        std::array<float*, maxChannels> accumulators{}; // per audio channel
        std::array<float*, maxChannels> pieceSpectra{}; // per audio channel, for transforms in pieces
        int newestSlot = 0;

        size_t pieceSpectraSize() const noexcept
        {
            return splitFft != nullptr ? (size_t) SplitRealFft::numPieces * (size_t) splitFft->getPieceStride() : 0;
        }
    };

    void sizeBuffers();
    void allocate();
    void writeHistory (int channel, const float* input, int numSamples) noexcept;
    void renderChunk (int channel, float* output, int numSamples) noexcept;
    // How many input channels play into each output: both in true stereo, else its own.
    int inputsPerOutput() const noexcept { return spectra->isTrueStereo() ? maxChannels : 1; }
    // The `k`th input channel that plays into `outputChannel`, and the response channel it plays through.
    int inputOf (int outputChannel, int k) const noexcept { return spectra->isTrueStereo() ? k : outputChannel; }
    int responseOf (int outputChannel, int k) const noexcept
    {
        return spectra->isTrueStereo() ? maxChannels * k + outputChannel
                                       : std::min (outputChannel, numResponseChannels - 1);
    }
    void runTick() noexcept;
    void transformInput (int levelIndex, int channel, int piece, juce::int64 periodStart) noexcept;
    void combineInput (int levelIndex, int channel, int slice) noexcept;
    void multiplySlice (int levelIndex, int slice) noexcept;
    void splitOutput (int levelIndex, int channel, int slice) noexcept;
    void transformOutput (int levelIndex, int channel, int piece, juce::int64 periodStart) noexcept;

    const std::shared_ptr<const ResponseSpectra> spectra;
    const PartitionPlan& plan; // the spectra's
    const TickSchedule schedule;
    int numResponseChannels = 1;
    std::vector<LevelState> levels; // one per level of the plan

    // Every array below lives in this one block.
    AlignedFloats memory;

    // Recent input per channel, each sample stored twice, `historySize` apart, so that any span of up
    // to `historySize` samples ending now is contiguous in memory.
    std::array<float*, maxChannels> history{};
    int historySize = 0;

    // Output of the partitions computed ahead of time, indexed by the time it plays at.
    std::array<float*, maxChannels> pending{};
    int pendingSize = 0;

    float* transformScratch = nullptr;

    // The schedule runs on a clock that starts `startTime` samples in, a whole number of ticks.
    juce::int64 startTime = 0;
    juce::int64 samplesProcessed = 0;

    // Silence this long leaves the history, the input spectra and the pending output all zero.
    juce::int64 quietAfter = 0;
    juce::int64 lastHeard = 0; // the end of the latest chunk that held anything but zeros

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedConvolver)
};
} // namespace quorl
