#include "engine/PartitionedConvolver.h"

#include "dsp/Silence.h"
#include "engine/ConvolutionKernels.h"
#include <algorithm>
#include <atomic>
#include <numeric>

namespace quorl
{
namespace
{
// Measured on x86-64 with FFTW: a forward plus inverse transform costs about as much per sample as
// eight partitions' multiply-accumulate, so a few leftover partitions are cheaper than a new size.
constexpr int maxPartitionsToExtendBy = 8;
constexpr int growthFactor = 4;
// Transforms of 2 x 16384 keep the longest room to 24 tail partitions; larger ones save little and
// make the ticks that run them uneven.
constexpr int maxPartitionLength = 16384;
// A transform larger than this costs several times an ordinary tick's work (in a session of sixteen
// engines, where caches are cold, about 140 us for 32768 points against 30 us for 8192), so it runs
// in pieces over several ticks.
constexpr int largestWholeTransform = 8192;

// The same sum, in the same order and precision, as juce::dsp::Convolution's Normalise::yes, so both
// engines play a room at exactly the same level.
float normalisationGain (const juce::AudioBuffer<float>& response, int numChannels)
{
    float largestEnergy = 0.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = response.getReadPointer (c);
        const float energy = std::accumulate (samples, samples + response.getNumSamples(), 0.0f,
                                              [] (float sum, float s) { return sum + s * s; });
        largestEnergy = std::max (largestEnergy, energy);
    }
    return largestEnergy < 1.0e-8f ? 1.0f : 0.125f / std::sqrt (largestEnergy);
}

juce::AudioBuffer<float> unitImpulse()
{
    juce::AudioBuffer<float> unit (1, 1);
    unit.setSample (0, 0, 1.0f);
    return unit;
}

int wrap (juce::int64 time, int powerOfTwoSize) noexcept
{
    return (int) (time & (juce::int64) (powerOfTwoSize - 1));
}

// Transforms of sizes with periods of at least this many ticks are spread out: one channel's per
// tick, and each size at other ticks than every other size, so that no tick runs two large ones.
constexpr int minTicksToStagger = 8;
} // namespace

PartitionedConvolver::PartitionedConvolver (const juce::AudioBuffer<float>& impulseResponse, int schedulePhase)
{
    // As juce::dsp::Convolution: up to two channels, and a unit impulse for an empty response.
    const bool isEmpty = impulseResponse.getNumChannels() == 0 || impulseResponse.getNumSamples() == 0;
    const auto unit = isEmpty ? unitImpulse() : juce::AudioBuffer<float>();
    const auto& response = isEmpty ? unit : impulseResponse;
    irSize = response.getNumSamples();
    numResponseChannels = std::min (response.getNumChannels(), maxChannels);

    const float gain = normalisationGain (response, numResponseChannels);
    for (int c = 0; c < numResponseChannels; ++c)
    {
        const float* taps = response.getReadPointer (c);
        for (int i = 0; i < std::min (irSize, headLength); ++i)
            headTaps[(size_t) c].push_back (taps[i] * gain);
    }

    planLevels();
    allocate();
    transformResponse (response, gain);

    // Every period divides the longest one, so phases that differ by it are the same schedule.
    const int longestPeriod = levels.empty() ? 1 : levels.back().ticksPerPeriod;
    startTime = (juce::int64) ((schedulePhase % longestPeriod + longestPeriod) % longestPeriod) * headLength;
    samplesProcessed = startTime;
    lastHeard = startTime - quietAfter;
}

void PartitionedConvolver::scheduleTransforms (Level& level, int& numStaggered)
{
    const int ticks = level.ticksPerPeriod;
    const int pieces = level.numPieces;
    const int passes = level.numCombineSteps();
    const int numChannels = (int) level.forwardTick.size();
    for (int c = 0; c < numChannels; ++c)
    {
        if (ticks < minTicksToStagger)
        {
            level.forwardTick[(size_t) c][0] = 0;
            level.inverseTick[(size_t) c][0] = ticks - 1;
            continue;
        }
        // Sizes are 4x apart, so the steps of one size, starting two ticks per size further in (and
        // ending two earlier), keep off the ticks of smaller sizes' transforms modulo their periods.
        // The channels take turns: the forward pieces, then the ticks that combine them; the ticks
        // that split, then the inverse pieces.
        const int firstForward = 2 * numStaggered;
        const int firstInverse = ticks - 2 * numStaggered - numChannels * (pieces + passes);
        for (int p = 0; p < pieces; ++p)
        {
            level.forwardTick[(size_t) c][(size_t) p] = firstForward + numChannels * p + c;
            level.inverseTick[(size_t) c][(size_t) p] = firstInverse + numChannels * (passes + p) + c;
        }
        for (int s = 0; s < passes; ++s)
        {
            level.combineTick[(size_t) c][(size_t) s] = firstForward + numChannels * (pieces + s) + c;
            level.splitTick[(size_t) c][(size_t) s] = firstInverse + numChannels * s + c;
        }
    }
    if (ticks >= minTicksToStagger)
        ++numStaggered;

    // The multiply-accumulate starts once every channel's newest spectrum is complete and ends before
    // the first inverse step.
    level.firstMultiplyTick =
        passes > 0 ? level.combineTick.back()[(size_t) passes - 1] : level.forwardTick.back()[(size_t) pieces - 1];
    level.lastMultiplyTick = passes > 0 ? level.splitTick.front()[0] : level.inverseTick.front()[0];
    level.lastFrameTick = level.forwardTick.back()[(size_t) pieces - 1];
}

void PartitionedConvolver::planLevels()
{
    // Each size starts twice its own length into the response: the period after its input arrives
    // is then free to compute it before its first output sample is due.
    int firstTap = headLength;
    int length = headLength;
    int numStaggered = 0;
    while (firstTap < irSize)
    {
        const int partitionsLeft = (irSize - firstTap + length - 1) / length;
        const int nextLength = length * growthFactor;
        int count = partitionsLeft;
        if (nextLength <= maxPartitionLength && partitionsLeft > maxPartitionsToExtendBy)
            count = std::min (partitionsLeft, (2 * nextLength - firstTap) / length);

        Level level;
        level.partitionLength = length;
        level.numPartitions = count;
        level.firstTap = firstTap;
        level.ticksPerPeriod = length / headLength;
        level.numPieces = 2 * length > largestWholeTransform ? SplitRealFft::numPieces : 1;
        scheduleTransforms (level, numStaggered);
        level.spectrumStride = (int) AlignedFloats::alignedSize (2 * ((size_t) length + 1));
        if (level.numPieces > 1)
            level.splitFft = &SplitRealFft::forSize (2 * length);
        else
            level.fft = &RealFft::forSize (2 * length);
        levels.push_back (level);

        firstTap += count * length;
        if (nextLength <= maxPartitionLength)
            length = nextLength;
    }

    // The history must still hold a period's input frame when its last forward transform runs, and
    // the pending output must reach from an inverse transform to the last sample it writes.
    int longestFrame = 2 * headLength, longestLead = 2 * headLength;
    for (const auto& level : levels)
    {
        longestFrame = std::max (longestFrame, 2 * level.partitionLength + (level.lastFrameTick + 1) * headLength);
        longestLead = std::max (longestLead, level.firstTap - level.inverseTick.front()[0] * headLength + headLength);
    }
    historySize = juce::nextPowerOfTwo (longestFrame);
    pendingSize = juce::nextPowerOfTwo (longestLead);

    // A size's input spectra hold the frames of its last numPartitions periods, the newest of which
    // may have ended up to two periods ago, and its accumulators and pending output are made from
    // them. Once the input has been silent for the span below, all of these and the history hold only
    // zeros (a transform of zeros is zeros), and carrying on would add nothing but zeros.
    quietAfter = std::max (historySize, headLength);
    for (const auto& level : levels)
    {
        const auto n = (juce::int64) level.partitionLength;
        quietAfter =
            std::max ({ quietAfter, (level.numPartitions + 3) * n, level.firstTap + (level.numPartitions + 1) * n });
    }
}

size_t PartitionedConvolver::pieceSpectraSize (const Level& level)
{
    return level.numPieces > 1 ? (size_t) level.numPieces * (size_t) level.splitFft->getPieceStride() : 0;
}

void PartitionedConvolver::allocate()
{
    const int longestPartition = levels.empty() ? headLength : levels.back().partitionLength;
    const size_t spectraPerChannel = [this]
    {
        size_t floats = 0;
        for (const auto& level : levels)
            floats += (size_t) level.numPartitions * (size_t) level.spectrumStride;
        return floats;
    }();
    const size_t statePerChannel = 2 * (size_t) historySize + (size_t) pendingSize + spectraPerChannel;
    // The scratch holds a frame, and after it a piece of the frame being gathered.
    const size_t scratchSize = 3 * (size_t) longestPartition;
    size_t total = AlignedFloats::alignedSize (scratchSize) + (size_t) numResponseChannels * spectraPerChannel;
    for (const auto& level : levels)
        total += maxChannels * ((size_t) level.spectrumStride + pieceSpectraSize (level));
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
    for (auto& level : levels)
    {
        const auto spectraSize = (size_t) level.numPartitions * (size_t) level.spectrumStride;
        for (int c = 0; c < numResponseChannels; ++c)
            level.responseSpectra[(size_t) c] = take (spectraSize);
        for (int c = 0; c < maxChannels; ++c)
        {
            level.inputSpectra[(size_t) c] = take (spectraSize);
            level.accumulators[(size_t) c] = take ((size_t) level.spectrumStride);
            if (level.numPieces > 1)
                level.pieceSpectra[(size_t) c] = take (pieceSpectraSize (level));
        }
    }
    jassert (next <= memory.data() + memory.size());
}

void PartitionedConvolver::transformResponse (const juce::AudioBuffer<float>& response, float gain)
{
    for (auto& level : levels)
    {
        const int n = level.partitionLength;
        // The inverse transform scales by 2n; dividing by a power of two here is exact.
        const float inverseScale = 1.0f / (float) (2 * n);
        for (int c = 0; c < numResponseChannels; ++c)
        {
            const float* taps = response.getReadPointer (c);
            for (int p = 0; p < level.numPartitions; ++p)
            {
                const int start = level.firstTap + p * n;
                const int numTaps = std::min (n, irSize - start);
                for (int i = 0; i < numTaps; ++i)
                    transformScratch[i] = taps[start + i] * gain * inverseScale;
                std::fill (transformScratch + numTaps, transformScratch + 2 * n, 0.0f);
                float* spectrum = level.responseSpectra[(size_t) c] + (size_t) p * (size_t) level.spectrumStride;
                if (level.numPieces > 1)
                {
                    // Built the way the input's spectra are, so both carry the same rounding.
                    float* pieces = level.pieceSpectra[0];
                    for (int piece = 0; piece < level.numPieces; ++piece)
                        level.splitFft->forwardPiece (transformScratch, piece, pieces, transformScratch + 2 * n);
                    level.splitFft->combine (pieces, spectrum);
                }
                else
                {
                    level.fft->forward (transformScratch, spectrum);
                }
            }
        }
        // An engine starts idle, with nothing but zeros to carry over.
        if (level.numPieces > 1)
            std::fill_n (level.pieceSpectra[0], pieceSpectraSize (level), 0.0f);
    }
}

int PartitionedConvolver::nextSchedulePhase() noexcept
{
    // Successive engines step 105 ticks on through the longest period (256 ticks). Modelled on one
    // engine's cost per tick measured in a session of sixteen (caches cold), any 8 to 64 engines made
    // in a row that play together meet no block more than 1.32 times as costly as their average one
    // (16: 1.14 times), where one phase for all gives 2.3 times.
    static std::atomic<unsigned int> enginesMade{ 0 };
    return (int) (enginesMade.fetch_add (1, std::memory_order_relaxed) * 105u % 256u);
}

std::vector<PartitionedConvolver::PartitionSize> PartitionedConvolver::getPartitioning() const
{
    std::vector<PartitionSize> sizes{ { std::min (irSize, headLength), 1, 0 } };
    for (const auto& level : levels)
        sizes.push_back ({ level.partitionLength, level.numPartitions, level.firstTap });
    return sizes;
}

void PartitionedConvolver::reset() noexcept
{
    for (auto& level : levels)
    {
        for (int c = 0; c < maxChannels; ++c)
        {
            std::fill_n (level.inputSpectra[(size_t) c], (size_t) level.numPartitions * (size_t) level.spectrumStride,
                         0.0f);
            std::fill_n (level.accumulators[(size_t) c], (size_t) level.spectrumStride, 0.0f);
            if (level.numPieces > 1)
                std::fill_n (level.pieceSpectra[(size_t) c], pieceSpectraSize (level), 0.0f);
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
    const int numChannels = (int) std::min ({ input.getNumChannels(), output.getNumChannels(), (size_t) maxChannels });
    const int numSamples = (int) std::min (input.getNumSamples(), output.getNumSamples());
    if (numChannels == 0)
        return;

    for (int done = 0; done < numSamples;)
    {
        // Chunks end at tick boundaries, where the partitions' work is done.
        const int intoTick = wrap (samplesProcessed, headLength);
        const int chunk = std::min (numSamples - done, headLength - intoTick);

        bool heard = false;
        for (int c = 0; c < numChannels; ++c)
            heard = heard || ! isSilent (input.getChannelPointer ((size_t) c) + done, chunk);
        if (heard)
            lastHeard = samplesProcessed + chunk;

        const bool idle = isIdle();
        for (int c = 0; c < numChannels; ++c)
        {
            float* out = output.getChannelPointer ((size_t) c) + done;
            if (idle)
            {
                std::fill_n (out, chunk, 0.0f);
                continue;
            }
            writeHistory (c, input.getChannelPointer ((size_t) c) + done, chunk);
            renderChunk (c, out, chunk);
        }

        samplesProcessed += chunk;
        done += chunk;
        if (intoTick + chunk == headLength && ! idle)
            runTick();
    }

    for (size_t c = (size_t) numChannels; c < output.getNumChannels(); ++c)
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

    const auto& taps = headTaps[(size_t) std::min (channel, numResponseChannels - 1)];
    const float* now = history[(size_t) channel] + wrap (samplesProcessed, historySize) + historySize;
    kernels::convolveDirect (taps.data(), (int) taps.size(), now, output, numSamples);
}

template <typename Levels, typename Visit>
void PartitionedConvolver::forEachStep (Levels& levels, juce::int64 tick, Visit&& visit)
{
    for (auto& level : levels)
    {
        const int tickInPeriod = (int) (tick % level.ticksPerPeriod);
        const int passes = level.numCombineSteps();
        for (int c = 0; c < maxChannels; ++c)
        {
            for (int p = 0; p < level.numPieces; ++p)
                if (tickInPeriod == level.forwardTick[(size_t) c][(size_t) p])
                    visit (level, Step::forward, c, p, tickInPeriod);
            for (int s = 0; s < passes; ++s)
                if (tickInPeriod == level.combineTick[(size_t) c][(size_t) s])
                    visit (level, Step::combine, c, s, tickInPeriod);
        }
        if (tickInPeriod >= level.firstMultiplyTick && tickInPeriod <= level.lastMultiplyTick)
            visit (level, Step::multiply, 0, tickInPeriod - level.firstMultiplyTick, tickInPeriod);
        for (int c = 0; c < maxChannels; ++c)
        {
            for (int s = 0; s < passes; ++s)
                if (tickInPeriod == level.splitTick[(size_t) c][(size_t) s])
                    visit (level, Step::split, c, s, tickInPeriod);
            for (int p = 0; p < level.numPieces; ++p)
                if (tickInPeriod == level.inverseTick[(size_t) c][(size_t) p])
                    visit (level, Step::inverse, c, p, tickInPeriod);
        }
    }
}

void PartitionedConvolver::runTick() noexcept
{
    forEachStep (levels, samplesProcessed / headLength,
                 [this] (Level& level, Step step, int channel, int index, int tickInPeriod)
                 {
                     const juce::int64 periodStart = samplesProcessed - (juce::int64) tickInPeriod * headLength;
                     switch (step)
                     {
                     case Step::forward:
                         transformInput (level, channel, index, periodStart);
                         break;
                     case Step::combine:
                         combineInput (level, channel, index);
                         break;
                     case Step::multiply:
                         multiplySlice (level, index);
                         break;
                     case Step::split:
                         splitOutput (level, channel, index);
                         break;
                     case Step::inverse:
                         transformOutput (level, channel, index, periodStart);
                         break;
                     }
                 });
}

PartitionedConvolver::TickWork PartitionedConvolver::getTickWork (juce::int64 tick) const
{
    TickWork work;
    forEachStep (levels, tick,
                 [&work] (const Level& level, Step step, int, int, int)
                 {
                     if (step == Step::multiply)
                         return;
                     // A piece, or a pass over a piece's share of the bins, counts as the piece's size.
                     const int points = 2 * level.partitionLength / level.numPieces;
                     work.transformPoints += points;
                     work.largestStep = std::max (work.largestStep, points);
                 });
    return work;
}

void PartitionedConvolver::transformInput (Level& level, int channel, int piece, juce::int64 periodStart) noexcept
{
    // The input block that ended at the period's start, with the one before it: overlap-save's
    // 2n-sample frame. It becomes the newest entry of the delay line.
    const float* frame = history[(size_t) channel] + wrap (periodStart - 2 * level.partitionLength, historySize);
    if (level.numPieces > 1)
    {
        level.splitFft->forwardPiece (frame, piece, level.pieceSpectra[(size_t) channel], transformScratch);
        return;
    }
    if (channel == 0)
        level.newestSlot = (level.newestSlot + 1) % level.numPartitions;
    level.fft->forward (frame, level.inputSpectra[(size_t) channel] +
                                   (size_t) level.newestSlot * (size_t) level.spectrumStride);
}

void PartitionedConvolver::combineInput (Level& level, int channel, int slice) noexcept
{
    if (channel == 0 && slice == 0)
        level.newestSlot = (level.newestSlot + 1) % level.numPartitions;
    level.splitFft->combine (level.pieceSpectra[(size_t) channel],
                             level.inputSpectra[(size_t) channel] +
                                 (size_t) level.newestSlot * (size_t) level.spectrumStride,
                             slice, level.numPieces);
}

void PartitionedConvolver::multiplySlice (Level& level, int slice) noexcept
{
    // The period's multiply-accumulate, a few partitions per pass through the bins, cut into equal
    // slices. Long runs through the bins stream from memory faster than short runs through all of the
    // partitions.
    const int numPartitions = level.numPartitions;
    const juce::int64 numBins = level.partitionLength + 1;
    const juce::int64 numPasses = (numPartitions + kernels::maxTermsPerPass - 1) / kernels::maxTermsPerPass;
    const juce::int64 totalWork = numBins * numPasses;
    const juce::int64 numSlices = level.lastMultiplyTick - level.firstMultiplyTick + 1;
    const juce::int64 begin = totalWork * slice / numSlices;
    const juce::int64 end = totalWork * (slice + 1) / numSlices;

    for (int c = 0; c < maxChannels; ++c)
    {
        const float* responseSpectra = level.responseSpectra[(size_t) std::min (c, numResponseChannels - 1)];
        const float* inputSpectra = level.inputSpectra[(size_t) c];
        float* accumulator = level.accumulators[(size_t) c];

        for (juce::int64 position = begin; position < end;)
        {
            const int pass = (int) (position / numBins);
            const int firstBin = (int) (position % numBins);
            const int lastBin = (int) std::min (numBins, end - (juce::int64) pass * numBins);
            const size_t offset = 2 * (size_t) firstBin;
            const int firstPartition = pass * kernels::maxTermsPerPass;
            const int numTerms = std::min (kernels::maxTermsPerPass, numPartitions - firstPartition);

            std::array<const float*, kernels::maxTermsPerPass> x{}, h{};
            for (int t = 0; t < numTerms; ++t)
            {
                const int partition = firstPartition + t;
                const int slot = (level.newestSlot - partition + numPartitions) % numPartitions;
                x[(size_t) t] = inputSpectra + (size_t) slot * (size_t) level.spectrumStride + offset;
                h[(size_t) t] = responseSpectra + (size_t) partition * (size_t) level.spectrumStride + offset;
            }
            // The newest partitions come first in every period and start the sum afresh.
            kernels::multiplyAccumulate (accumulator + offset, x.data(), h.data(), numTerms, lastBin - firstBin,
                                         pass == 0);

            position += lastBin - firstBin;
        }
    }
}

void PartitionedConvolver::splitOutput (Level& level, int channel, int slice) noexcept
{
    level.splitFft->split (level.accumulators[(size_t) channel], level.pieceSpectra[(size_t) channel], slice,
                           level.numPieces);
}

void PartitionedConvolver::transformOutput (Level& level, int channel, int piece, juce::int64 periodStart) noexcept
{
    // Overlap-save keeps the second half; it plays from firstTap samples after the block it came from.
    const int n = level.partitionLength;
    float* out = pending[(size_t) channel];
    const juce::int64 blockPlaysAt = periodStart - n + level.firstTap;
    if (level.numPieces > 1)
    {
        // The piece holds every numPieces-th sample of the frame, from sample `piece` on.
        const int pieces = level.numPieces;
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
