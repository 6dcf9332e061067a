#include "rooms/ResponseOverview.h"

#include "rooms/ResponseCharacter.h"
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
                                  int numBins)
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
            const auto first = (int) std::ceil (bin * binSeconds * sampleRate);
            const auto end = juce::jmin (frames, (int) std::ceil ((bin + 1) * binSeconds * sampleRate));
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
                                       double sampleRate, int numBins)
{
    ResponseOverview overview;
    overview.room = measureFacts (room, sampleRate);
    overview.shaped = measureFacts (shaped, sampleRate);
    const auto axisSeconds = std::max (overview.room.getSeconds(), overview.shaped.getSeconds());
    const auto binSeconds = numBins > 0 ? axisSeconds / numBins : 0.0;
    overview.roomEnvelope = measureEnvelope (room, sampleRate, binSeconds, numBins);
    overview.shapedEnvelope = measureEnvelope (shaped, sampleRate, binSeconds, numBins);
    return overview;
}
} // namespace quorl
