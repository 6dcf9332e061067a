#include "rooms/ResponseOverview.h"

#include "rooms/ResponseCharacter.h"
#include <algorithm>
#include <cmath>

namespace quorl
{
namespace
{
float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// What brings the loudest channel to unit energy; 1 for silence.
double unitEnergyGain (const juce::AudioBuffer<float>& response)
{
    double largest = 0.0;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        const auto* samples = response.getReadPointer (c);
        double energy = 0.0;
        for (int i = 0; i < response.getNumSamples(); ++i)
            energy += (double) finiteOrZero (samples[i]) * (double) finiteOrZero (samples[i]);
        largest = std::max (largest, energy);
    }
    return largest > 0.0 ? 1.0 / std::sqrt (largest) : 1.0;
}
} // namespace

ResponseEnvelope measureEnvelope (const juce::AudioBuffer<float>& response, double sampleRate, double binSeconds,
                                  int numBins, double startSeconds)
{
    ResponseEnvelope envelope;
    envelope.binSeconds = binSeconds;
    if (! (sampleRate > 0.0) || ! (binSeconds > 0.0) || numBins <= 0)
        return envelope;

    const auto gain = (float) unitEnergyGain (response);
    const auto frames = response.getNumSamples();
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        auto& peaks = envelope.peaks.emplace_back ((size_t) numBins, 0.0f);
        const auto* samples = response.getReadPointer (c);
        for (int bin = 0; bin < numBins; ++bin)
        {
            const auto frameAt = [&] (int edge)
            { return juce::jlimit (0, frames, (int) std::ceil ((edge * binSeconds - startSeconds) * sampleRate)); };
            const auto first = frameAt (bin), end = frameAt (bin + 1);
            float peak = 0.0f;
            for (int i = first; i < end; ++i)
                peak = std::max (peak, std::abs (finiteOrZero (samples[i])));
            peaks[(size_t) bin] = peak * gain;
        }
    }
    return envelope;
}

ResponseFacts measureFacts (const juce::AudioBuffer<float>& response, double sampleRate)
{
    return { response.getNumSamples(), sampleRate, response.getNumChannels(),
             measureResponseCharacter (response, sampleRate).decaySeconds };
}

ResponseOverview makeResponseOverview (const juce::AudioBuffer<float>& room, const juce::AudioBuffer<float>& shaped,
                                       double sampleRate, int numBins, double shapedStartSeconds, bool shapedReversed)
{
    ResponseOverview overview;
    overview.room = measureFacts (room, sampleRate);
    if (shapedReversed)
    {
        juce::AudioBuffer<float> forward;
        forward.makeCopyOf (shaped);
        for (int c = 0; c < forward.getNumChannels(); ++c)
            std::reverse (forward.getWritePointer (c), forward.getWritePointer (c) + forward.getNumSamples());
        overview.shaped = measureFacts (forward, sampleRate);
    }
    else
        overview.shaped = measureFacts (shaped, sampleRate);
    overview.shapedReversed = shapedReversed;
    overview.shapedStartSeconds = juce::jmax (0.0, shapedStartSeconds);
    const auto axisSeconds =
        std::max (overview.room.getSeconds(), overview.shapedStartSeconds + overview.shaped.getSeconds());
    const auto binSeconds = numBins > 0 ? axisSeconds / numBins : 0.0;
    overview.roomEnvelope = measureEnvelope (room, sampleRate, binSeconds, numBins);
    overview.shapedEnvelope = measureEnvelope (shaped, sampleRate, binSeconds, numBins, overview.shapedStartSeconds);
    return overview;
}
} // namespace quorl
