#include "engine/PartitionedConvolver.h"

#include "dsp/Silence.h"
#include "engine/ConvolutionKernels.h"
#include <algorithm>

namespace quorl
{
namespace
{
static_assert (PartitionPlan::piecesPerLargeTransform == SplitRealFft::numPieces);
static_assert (ResponseSpectra::maxChannels == TickSchedule::numChannels);

using Step = TickSchedule::Step;

int wrap (juce::int64 time, int powerOfTwoSize) noexcept
{
    return (int) (time & (juce::int64) (powerOfTwoSize - 1));
}
} // namespace

PartitionedConvolver::PartitionedConvolver (const juce::AudioBuffer<float>& impulseResponse, int schedulePhase)
    : PartitionedConvolver (std::make_shared<const ResponseSpectra> (impulseResponse), schedulePhase)
{
}

PartitionedConvolver::PartitionedConvolver (std::shared_ptr<const ResponseSpectra> spectraToPlay, int schedulePhase)
    : spectra (std::move (spectraToPlay)), plan (spectra->getPlan()), schedule (plan),
      numResponseChannels (spectra->getNumChannels())
{
    sizeBuffers();
    allocate();

    // Every period divides the longest one, so phases that differ by it are the same schedule.
    const int longestPeriod = plan.getLongestPeriod();
    startTime = (juce::int64) ((schedulePhase % longestPeriod + longestPeriod) % longestPeriod) * headLength;
    samplesProcessed = startTime;
    lastHeard = startTime - quietAfter;
}

void PartitionedConvolver::sizeBuffers()
{
    const auto& planned = plan.getLevels();
    const auto& scheduled = schedule.getLevels();

    // The history must still hold a period's input frame when its last forward transform runs, and
    // the pending output must reach from an inverse transform to the last sample it writes.
    int longestFrame = 2 * headLength, longestLead = 2 * headLength;
    for (size_t i = 0; i < planned.size(); ++i)
    {
        longestFrame = std::max (longestFrame, 2 * planned[i].length + (scheduled[i].lastFrameTick + 1) * headLength);
        longestLead =
            std::max (longestLead, planned[i].firstTap - scheduled[i].firstInverseTick * headLength + headLength);
    }
    historySize = juce::nextPowerOfTwo (longestFrame);
    pendingSize = juce::nextPowerOfTwo (longestLead);

    // A size's input spectra hold the frames of its last `count` periods, the newest of which may have
    // ended up to two periods ago, and its accumulators and pending output are made from them. Once the
    // input has been silent for the span below, all of these and the history hold only zeros (a
    // transform of zeros is zeros), and carrying on would add nothing but zeros.
    quietAfter = std::max (historySize, headLength);
    for (const auto& level : planned)
    {
        const auto n = (juce::int64) level.length;
        quietAfter = std::max ({ quietAfter, (level.count + 3) * n, level.firstTap + (level.count + 1) * n });
    }
}

void PartitionedConvolver::allocate()
{
    for (const auto& planned : plan.getLevels())
    {
        LevelState level;
        level.spectrumStride = ResponseSpectra::spectrumStride (planned.length);
        if (planned.numPieces > 1)
            level.splitFft = &SplitRealFft::forSize (2 * planned.length);
        else
            level.fft = &RealFft::forSize (2 * planned.length);
        levels.push_back (level);
    }

    const auto spectraSizeOf = [this] (size_t index)
    { return (size_t) plan.getLevels()[index].count * (size_t) levels[index].spectrumStride; };
    size_t spectraPerChannel = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        spectraPerChannel += spectraSizeOf (i);

    const int longestPartition = levels.empty() ? headLength : plan.getLevels().back().length;
    const size_t statePerChannel = 2 * (size_t) historySize + (size_t) pendingSize + spectraPerChannel;
    // The scratch holds a frame, and after it a piece of the frame being gathered.
    const size_t scratchSize = 3 * (size_t) longestPartition;
    size_t total = AlignedFloats::alignedSize (scratchSize);
    for (const auto& level : levels)
        total += maxChannels * ((size_t) level.spectrumStride + level.pieceSpectraSize());
    total += maxChannels * statePerChannel;

    memory = AlignedFloats (total);
    float* next = memory.data();
    const auto take = [&next] (size_t numFloats)
    {
        float* start = next;
        next += AlignedFloats::alignedSize (numFloats);
        return start;
    };

    transformScratch = take (scratchSize);
    for (int c = 0; c < maxChannels; ++c)
    {
        history[(size_t) c] = take (2 * (size_t) historySize);
        pending[(size_t) c] = take ((size_t) pendingSize);
    }
    for (size_t i = 0; i < levels.size(); ++i)
    {
        auto& level = levels[i];
        for (int c = 0; c < numResponseChannels; ++c)
            level.responseSpectra[(size_t) c] = spectra->getSpectra ((int) i, c);
        for (int c = 0; c < maxChannels; ++c)
        {
            level.inputSpectra[(size_t) c] = take (spectraSizeOf (i));
            level.accumulators[(size_t) c] = take ((size_t) level.spectrumStride);
            if (level.splitFft != nullptr)
                level.pieceSpectra[(size_t) c] = take (level.pieceSpectraSize());
        }
    }
    jassert (next <= memory.data() + memory.size());
}

void PartitionedConvolver::reset() noexcept
{
    for (size_t i = 0; i < levels.size(); ++i)
    {
        auto& level = levels[i];
        for (int c = 0; c < maxChannels; ++c)
        {
            std::fill_n (level.inputSpectra[(size_t) c],
                         (size_t) plan.getLevels()[i].count * (size_t) level.spectrumStride, 0.0f);
            std::fill_n (level.accumulators[(size_t) c], (size_t) level.spectrumStride, 0.0f);
            std::fill_n (level.pieceSpectra[(size_t) c], level.pieceSpectraSize(), 0.0f);
        }
        level.newestSlot = 0;
    }
    for (int c = 0; c < maxChannels; ++c)
    {
        std::fill_n (history[(size_t) c], 2 * (size_t) historySize, 0.0f);
        std::fill_n (pending[(size_t) c], (size_t) pendingSize, 0.0f);
    }
    samplesProcessed = startTime;
    lastHeard = startTime - quietAfter;
}
void PartitionedConvolver::process (const juce::dsp::ProcessContextNonReplacing<float>& context) noexcept
{
    juce::ScopedNoDenormals noDenormals; // a decaying tail must not turn into slow denormal arithmetic

    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();
    const int numInputs = (int) std::min (input.getNumChannels(), (size_t) maxChannels);
    const int numOutputs = (int) std::min (output.getNumChannels(), (size_t) maxChannels);
    const int numSamples = (int) std::min (input.getNumSamples(), output.getNumSamples());
    if (numInputs == 0 || numOutputs == 0)
        return;
    // A true-stereo response mixes the sides, so it hears both and renders both (a single input plays
    // into both of its sides); otherwise each channel is convolved on its own.
    const int numHeard = spectra->isTrueStereo() ? maxChannels : std::min (numInputs, numOutputs);
    const int numRendered = spectra->isTrueStereo() ? numOutputs : numHeard;

    for (int done = 0; done < numSamples;)
    {
        // Chunks end at tick boundaries, where the partitions' work is done.
        const int intoTick = wrap (samplesProcessed, headLength);
        const int chunk = std::min (numSamples - done, headLength - intoTick);

        const auto inputFor = [&] (int c)
        { return input.getChannelPointer ((size_t) std::min (c, numInputs - 1)) + done; };
        bool heard = false;
        for (int c = 0; c < numHeard; ++c)
            heard = heard || ! isSilent (inputFor (c), chunk);
        if (heard)
            lastHeard = samplesProcessed + chunk;

        // Every history first: an output may be the memory of an input another output still hears.
        const bool idle = isIdle();
        for (int c = 0; c < numHeard && ! idle; ++c)
            writeHistory (c, inputFor (c), chunk);
        for (int c = 0; c < numRendered; ++c)
        {
            float* out = output.getChannelPointer ((size_t) c) + done;
            if (idle)
                std::fill_n (out, chunk, 0.0f);
            else
                renderChunk (c, out, chunk);
        }

        samplesProcessed += chunk;
        done += chunk;
        if (intoTick + chunk == headLength && ! idle)
            runTick();
    }

    for (size_t c = (size_t) numRendered; c < output.getNumChannels(); ++c)
        output.getSingleChannelBlock (c).copyFrom (
            output.getSingleChannelBlock (0).getSubBlock (0, (size_t) numSamples));
}

void PartitionedConvolver::writeHistory (int channel, const float* input, int numSamples) noexcept
{
    // A chunk never crosses a multiple of the history size, which is a multiple of a tick.
    float* h = history[(size_t) channel];
    const int at = wrap (samplesProcessed, historySize);
    std::copy (input, input + numSamples, h + at);
    std::copy (input, input + numSamples, h + at + historySize);
}

void PartitionedConvolver::renderChunk (int channel, float* output, int numSamples) noexcept
{
    float* due = pending[(size_t) channel] + wrap (samplesProcessed, pendingSize);
    std::copy (due, due + numSamples, output);
    std::fill (due, due + numSamples, 0.0f);

    for (int k = 0; k < inputsPerOutput(); ++k)
    {
        const auto& taps = spectra->getHeadTaps (responseOf (channel, k));
        const float* now = history[(size_t) inputOf (channel, k)] + wrap (samplesProcessed, historySize) + historySize;
        kernels::convolveDirect (taps.data(), (int) taps.size(), now, output, numSamples);
    }
}

void PartitionedConvolver::runTick() noexcept
{
    schedule.forEachStep (samplesProcessed / headLength,
                          [this] (int levelIndex, Step step, int channel, int pieceOrSlice, int tickInPeriod)
                          {
                              const juce::int64 periodStart =
                                  samplesProcessed - (juce::int64) tickInPeriod * headLength;
                              switch (step)
                              {
                              case Step::forward:
                                  transformInput (levelIndex, channel, pieceOrSlice, periodStart);
                                  break;
                              case Step::combine:
                                  combineInput (levelIndex, channel, pieceOrSlice);
                                  break;
                              case Step::multiply:
                                  multiplySlice (levelIndex, pieceOrSlice);
                                  break;
                              case Step::split:
                                  splitOutput (levelIndex, channel, pieceOrSlice);
                                  break;
                              case Step::inverse:
                                  transformOutput (levelIndex, channel, pieceOrSlice, periodStart);
                                  break;
                              }
                          });
}

void PartitionedConvolver::transformInput (int levelIndex, int channel, int piece, juce::int64 periodStart) noexcept
{
    const auto& planned = plan.getLevels()[(size_t) levelIndex];
    auto& level = levels[(size_t) levelIndex];
    // The input block that ended at the period's start, with the one before it: overlap-save's
    // 2n-sample frame. It becomes the newest entry of the delay line.
    const float* frame = history[(size_t) channel] + wrap (periodStart - 2 * planned.length, historySize);
    if (planned.numPieces > 1)
    {
        level.splitFft->forwardPiece (frame, piece, level.pieceSpectra[(size_t) channel], transformScratch);
        return;
    }
    if (channel == 0)
        level.newestSlot = (level.newestSlot + 1) % planned.count;
    level.fft->forward (frame, level.inputSpectra[(size_t) channel] +
                                   (size_t) level.newestSlot * (size_t) level.spectrumStride);
}

void PartitionedConvolver::combineInput (int levelIndex, int channel, int slice) noexcept
{
    const auto& planned = plan.getLevels()[(size_t) levelIndex];
    auto& level = levels[(size_t) levelIndex];
    if (channel == 0 && slice == 0)
        level.newestSlot = (level.newestSlot + 1) % planned.count;
    level.splitFft->combine (level.pieceSpectra[(size_t) channel],
                             level.inputSpectra[(size_t) channel] +
                                 (size_t) level.newestSlot * (size_t) level.spectrumStride,
                             slice, planned.numPieces);
}

void PartitionedConvolver::multiplySlice (int levelIndex, int slice) noexcept
{
    // The period's multiply-accumulate, a few partitions per pass through the bins, cut into equal
    // slices. Long runs through the bins stream from memory faster than short runs through all of the
    // partitions. An output's terms are its inputs' partitions, input after input.
    const auto& level = levels[(size_t) levelIndex];
    const int numPartitions = plan.getLevels()[(size_t) levelIndex].count;
    const int numTermsPerOutput = inputsPerOutput() * numPartitions;
    const juce::int64 numBins = plan.getLevels()[(size_t) levelIndex].length + 1;
    const juce::int64 numPasses = (numTermsPerOutput + kernels::maxTermsPerPass - 1) / kernels::maxTermsPerPass;
    const juce::int64 totalWork = numBins * numPasses;
    const juce::int64 numSlices = schedule.getLevels()[(size_t) levelIndex].numMultiplySlices();
    const juce::int64 begin = totalWork * slice / numSlices;
    const juce::int64 end = totalWork * (slice + 1) / numSlices;

    for (int c = 0; c < maxChannels; ++c)
    {
        float* accumulator = level.accumulators[(size_t) c];

        for (juce::int64 position = begin; position < end;)
        {
            const int pass = (int) (position / numBins);
            const int firstBin = (int) (position % numBins);
            const int lastBin = (int) std::min (numBins, end - (juce::int64) pass * numBins);
            const size_t offset = 2 * (size_t) firstBin;
            const int firstTerm = pass * kernels::maxTermsPerPass;
            const int numTerms = std::min (kernels::maxTermsPerPass, numTermsPerOutput - firstTerm);

            std::array<const float*, kernels::maxTermsPerPass> x{}, h{};
            for (int t = 0; t < numTerms; ++t)
            {
                const int k = (firstTerm + t) / numPartitions;
                const int partition = (firstTerm + t) % numPartitions;
                const int slot = (level.newestSlot - partition + numPartitions) % numPartitions;
                x[(size_t) t] = level.inputSpectra[(size_t) inputOf (c, k)] +
                                (size_t) slot * (size_t) level.spectrumStride + offset;
                h[(size_t) t] = level.responseSpectra[(size_t) responseOf (c, k)] +
                                (size_t) partition * (size_t) level.spectrumStride + offset;
            }
            // The newest partitions come first in every period and start the sum afresh.
            kernels::multiplyAccumulate (accumulator + offset, x.data(), h.data(), numTerms, lastBin - firstBin,
                                         pass == 0);

            position += lastBin - firstBin;
        }
    }
}

void PartitionedConvolver::splitOutput (int levelIndex, int channel, int slice) noexcept
{
    auto& level = levels[(size_t) levelIndex];
    level.splitFft->split (level.accumulators[(size_t) channel], level.pieceSpectra[(size_t) channel], slice,
                           plan.getLevels()[(size_t) levelIndex].numPieces);
}

void PartitionedConvolver::transformOutput (int levelIndex, int channel, int piece, juce::int64 periodStart) noexcept
{
    // Overlap-save keeps the second half; it plays from firstTap samples after the block it came from.
    const auto& planned = plan.getLevels()[(size_t) levelIndex];
    auto& level = levels[(size_t) levelIndex];
    const int n = planned.length;
    float* out = pending[(size_t) channel];
    const juce::int64 blockPlaysAt = periodStart - n + planned.firstTap;
    if (planned.numPieces > 1)
    {
        // The piece holds every numPieces-th sample of the frame, from sample `piece` on.
        const int pieces = planned.numPieces;
        const int half = level.splitFft->getPieceSize() / 2;
        level.splitFft->inversePiece (level.pieceSpectra[(size_t) channel], piece, transformScratch);
        for (int j = 0; j < half; ++j)
            out[wrap (blockPlaysAt + pieces * j + piece, pendingSize)] += transformScratch[half + j];
        return;
    }
    level.fft->inverse (level.accumulators[(size_t) channel], transformScratch);
    const float* block = transformScratch + n;
    const int at = wrap (blockPlaysAt, pendingSize);
    const int firstPart = std::min (n, pendingSize - at);
    juce::FloatVectorOperations::add (out + at, block, firstPart);
    juce::FloatVectorOperations::add (out, block + firstPart, n - firstPart);
}
} // namespace quorl
