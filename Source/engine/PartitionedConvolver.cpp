#include "engine/PartitionedConvolver.h"

#include <algorithm>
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

// Bins are interleaved (re, im). Written so that the compiler vectorises it without fast-math.
void multiplyAccumulate (float* __restrict acc, const float* __restrict x, const float* __restrict h, int numBins) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k] += xr * hr - xi * hi;
        acc[2 * k + 1] += xr * hi + xi * hr;
    }
}

void multiply (float* __restrict out, const float* __restrict x, const float* __restrict h, int numBins) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        out[2 * k] = xr * hr - xi * hi;
        out[2 * k + 1] = xr * hi + xi * hr;
    }
}

// The same sum, in the same order and precision, as juce::dsp::Convolution's Normalise::yes, so both
// engines play a room at exactly the same level.
float normalisationGain (const juce::AudioBuffer<float>& response)
{
    float largestEnergy = 0.0f;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        const auto* samples = response.getReadPointer (c);
        const float energy = std::accumulate (samples, samples + response.getNumSamples(), 0.0f,
                                              [] (float sum, float s) { return sum + s * s; });
        largestEnergy = std::max (largestEnergy, energy);
    }
    return largestEnergy < 1.0e-8f ? 1.0f : 0.125f / std::sqrt (largestEnergy);
}

// The response the engine plays: at most two channels, and a unit impulse for an empty one, as
// juce::dsp::Convolution does.
juce::AudioBuffer<float> usableResponse (const juce::AudioBuffer<float>& impulseResponse)
{
    const int numChannels = std::min (impulseResponse.getNumChannels(), 2);
    const int numSamples = impulseResponse.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
    {
        juce::AudioBuffer<float> unit (1, 1);
        unit.setSample (0, 0, 1.0f);
        return unit;
    }

    juce::AudioBuffer<float> response (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        response.copyFrom (c, 0, impulseResponse, c, 0, numSamples);
    return response;
}

int roundUpToMultiple (int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

int wrap (juce::int64 time, int powerOfTwoSize) noexcept { return (int) (time & (juce::int64) (powerOfTwoSize - 1)); }
} // namespace

PartitionedConvolver::PartitionedConvolver (const juce::AudioBuffer<float>& impulseResponse)
{
    auto response = usableResponse (impulseResponse);
    irSize = response.getNumSamples();
    numResponseChannels = response.getNumChannels();

    const float gain = normalisationGain (response);
    response.applyGain (gain);

    const int numHeadTaps = std::min (irSize, headLength);
    for (int c = 0; c < numResponseChannels; ++c)
        headTaps[(size_t) c].assign (response.getReadPointer (c), response.getReadPointer (c) + numHeadTaps);

    buildLevels (response);

    const int longestPartition = levels.empty() ? headLength : levels.back().partitionLength;
    historySize = juce::nextPowerOfTwo (2 * longestPartition);
    pendingSize = juce::nextPowerOfTwo (2 * longestPartition);
    for (int c = 0; c < maxChannels; ++c)
    {
        history[(size_t) c] = AlignedFloats (2 * (size_t) historySize);
        pending[(size_t) c] = AlignedFloats ((size_t) pendingSize);
    }
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::buildLevels (const juce::AudioBuffer<float>& response)
{
    // Each size starts twice its own length into the response: the period after its input arrives
    // is then free to compute it before its first output sample is due.
    int firstTap = headLength;
    int length = headLength;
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
        levels.push_back (std::move (level));

        firstTap += count * length;
        if (nextLength <= maxPartitionLength)
            length = nextLength;
    }

    const int longest = levels.empty() ? headLength : levels.back().partitionLength;
    transformScratch = AlignedFloats (2 * (size_t) longest);

    for (auto& level : levels)
    {
        const int n = level.partitionLength;
        const int numBins = n + 1;
        level.spectrumStride = 2 * roundUpToMultiple (numBins, 8);
        level.fft = &RealFft::forSize (2 * n);

        // The inverse transform scales by 2n; dividing by a power of two here is exact.
        const float inverseScale = 1.0f / (float) (2 * n);
        for (int c = 0; c < numResponseChannels; ++c)
        {
            auto& spectra = level.responseSpectra[(size_t) c];
            spectra = AlignedFloats ((size_t) level.numPartitions * (size_t) level.spectrumStride);
            const float* taps = response.getReadPointer (c);
            for (int p = 0; p < level.numPartitions; ++p)
            {
                transformScratch.clear();
                const int start = level.firstTap + p * n;
                const int numTaps = std::min (n, irSize - start);
                for (int i = 0; i < numTaps; ++i)
                    transformScratch.data()[i] = taps[start + i] * inverseScale;
                level.fft->forward (transformScratch.data(), spectra.data() + (size_t) p * (size_t) level.spectrumStride);
            }
        }

        for (int c = 0; c < maxChannels; ++c)
        {
            level.inputSpectra[(size_t) c] = AlignedFloats ((size_t) level.numPartitions * (size_t) level.spectrumStride);
            level.accumulators[(size_t) c] = AlignedFloats ((size_t) level.spectrumStride);
        }
    }
}

std::vector<PartitionedConvolver::PartitionSize> PartitionedConvolver::getPartitioning() const
{
    std::vector<PartitionSize> sizes { { std::min (irSize, headLength), 1, 0 } };
    for (const auto& level : levels)
        sizes.push_back ({ level.partitionLength, level.numPartitions, level.firstTap });
    return sizes;
}

void PartitionedConvolver::reset() noexcept
{
    for (auto& level : levels)
    {
        for (auto& spectra : level.inputSpectra)
            spectra.clear();
        for (auto& accumulator : level.accumulators)
            accumulator.clear();
        level.newestSlot = 0;
    }
    for (auto& h : history)
        h.clear();
    for (auto& p : pending)
        p.clear();
    samplesProcessed = 0;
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

        for (int c = 0; c < numChannels; ++c)
            writeHistory (c, input.getChannelPointer ((size_t) c) + done, chunk);
        for (int c = 0; c < numChannels; ++c)
            renderChunk (c, output.getChannelPointer ((size_t) c) + done, chunk);

        samplesProcessed += chunk;
        done += chunk;
        if (intoTick + chunk == headLength)
            runTick();
    }

    for (size_t c = (size_t) numChannels; c < output.getNumChannels(); ++c)
        output.getSingleChannelBlock (c).copyFrom (output.getSingleChannelBlock (0).getSubBlock (0, (size_t) numSamples));
}

void PartitionedConvolver::writeHistory (int channel, const float* input, int numSamples) noexcept
{
    // A chunk never crosses a multiple of the history size, which is a multiple of a tick.
    float* h = history[(size_t) channel].data();
    const int at = wrap (samplesProcessed, historySize);
    std::copy (input, input + numSamples, h + at);
    std::copy (input, input + numSamples, h + at + historySize);
}

void PartitionedConvolver::renderChunk (int channel, float* output, int numSamples) noexcept
{
    float* due = pending[(size_t) channel].data() + wrap (samplesProcessed, pendingSize);
    std::copy (due, due + numSamples, output);
    std::fill (due, due + numSamples, 0.0f);

    // The head, sample by sample: each tap adds the input it meets, vectorised across the chunk.
    const auto& taps = headTaps[(size_t) std::min (channel, numResponseChannels - 1)];
    const float* now = history[(size_t) channel].data() + wrap (samplesProcessed, historySize) + historySize;
    for (size_t k = 0; k < taps.size(); ++k)
    {
        const float tap = taps[k];
        const float* x = now - k;
        for (int i = 0; i < numSamples; ++i)
            output[i] += tap * x[i];
    }
}

void PartitionedConvolver::runTick() noexcept
{
    const juce::int64 tick = samplesProcessed / headLength;
    for (auto& level : levels)
    {
        const int tickInPeriod = (int) (tick % level.ticksPerPeriod);
        const juce::int64 periodStart = samplesProcessed - (juce::int64) tickInPeriod * headLength;
        if (tickInPeriod == 0)
            startPeriod (level, periodStart);
        multiplySlice (level, tickInPeriod);
        if (tickInPeriod == level.ticksPerPeriod - 1)
            finishPeriod (level, periodStart);
    }
}

void PartitionedConvolver::startPeriod (Level& level, juce::int64 periodStart) noexcept
{
    // The input block that just ended, with the one before it: overlap-save's 2n-sample frame.
    level.newestSlot = (level.newestSlot + 1) % level.numPartitions;
    const int frameStart = wrap (periodStart - 2 * level.partitionLength, historySize);
    for (int c = 0; c < maxChannels; ++c)
        level.fft->forward (history[(size_t) c].data() + frameStart,
                            level.inputSpectra[(size_t) c].data() + (size_t) level.newestSlot * (size_t) level.spectrumStride);
}

void PartitionedConvolver::multiplySlice (Level& level, int tickInPeriod) noexcept
{
    // The period's multiply-accumulate, all partitions' bins in a row, cut into equal slices.
    const juce::int64 numBins = level.partitionLength + 1;
    const juce::int64 totalWork = numBins * level.numPartitions;
    const juce::int64 begin = totalWork * tickInPeriod / level.ticksPerPeriod;
    const juce::int64 end = totalWork * (tickInPeriod + 1) / level.ticksPerPeriod;

    for (int c = 0; c < maxChannels; ++c)
    {
        const float* responseSpectra = level.responseSpectra[(size_t) std::min (c, numResponseChannels - 1)].data();
        const float* inputSpectra = level.inputSpectra[(size_t) c].data();
        float* accumulator = level.accumulators[(size_t) c].data();

        for (juce::int64 position = begin; position < end;)
        {
            const int partition = (int) (position / numBins);
            const int firstBin = (int) (position % numBins);
            const int lastBin = (int) std::min (numBins, end - (juce::int64) partition * numBins);
            const int slot = (level.newestSlot - partition + level.numPartitions) % level.numPartitions;
            const size_t offset = 2 * (size_t) firstBin;
            const float* x = inputSpectra + (size_t) slot * (size_t) level.spectrumStride + offset;
            const float* h = responseSpectra + (size_t) partition * (size_t) level.spectrumStride + offset;

            // The newest partition comes first in every period and starts the sum afresh.
            if (partition == 0)
                multiply (accumulator + offset, x, h, lastBin - firstBin);
            else
                multiplyAccumulate (accumulator + offset, x, h, lastBin - firstBin);

            position += lastBin - firstBin;
        }
    }
}

void PartitionedConvolver::finishPeriod (Level& level, juce::int64 periodStart) noexcept
{
    // Overlap-save keeps the second half; it plays from firstTap samples after the block it came from.
    const int n = level.partitionLength;
    const juce::int64 playsAt = periodStart - n + level.firstTap;
    for (int c = 0; c < maxChannels; ++c)
    {
        level.fft->inverse (level.accumulators[(size_t) c].data(), transformScratch.data());
        const float* block = transformScratch.data() + n;
        float* out = pending[(size_t) c].data();
        const int at = wrap (playsAt, pendingSize);
        const int firstPart = std::min (n, pendingSize - at);
        juce::FloatVectorOperations::add (out + at, block, firstPart);
        juce::FloatVectorOperations::add (out, block + firstPart, n - firstPart);
    }
}
} // namespace quorl
