#include "rooms/RoomFacts.h"

#include "engine/AlignedMemory.h"
#include "rooms/ResponseCharacter.h"
#include "rooms/RoomShaping.h"
#include "rooms/ZeroPhaseBiquad.h"

namespace quorl
{
RoomFacts measureRoomFacts (const juce::AudioBuffer<float>& response, double sampleRate)
{
    RoomFacts facts;
    facts.channels = response.getNumChannels();
    facts.sampleRate = sampleRate;
    if (! (sampleRate > 0.0) || response.getNumSamples() == 0)
        return facts;

    facts.seconds = response.getNumSamples() / sampleRate;
    facts.t30Seconds = measureResponseCharacter (response, sampleRate).decaySeconds;
    juce::AudioBuffer<float> band (response.getNumChannels(), response.getNumSamples());
    for (int octave = 0; octave < numFactOctaves; ++octave)
    {
        if (factOctaves[octave] >= 0.45 * sampleRate)
            continue; // no such band at this rate
        const auto filter = ZeroPhaseBiquad::octaveBandPass (factOctaves[octave], sampleRate);
        for (int c = 0; c < response.getNumChannels(); ++c)
            filter.runBothWays (response.getReadPointer (c), band.getWritePointer (c), response.getNumSamples());
        facts.t30ByOctave[(size_t) octave] = measureResponseCharacter (band, sampleRate).decaySeconds;
    }
    return facts;
}

ResponseEnvelope envelopeOf (const juce::AudioBuffer<float>& response, double sampleRate, int points)
{
    ResponseEnvelope envelope;
    const int frames = response.getNumSamples();
    if (points <= 0 || frames == 0 || ! (sampleRate > 0.0))
        return envelope;

    envelope.secondsPerPoint = frames / sampleRate / points;
    const float peak = response.getMagnitude (0, frames);
    const float scale = peak > 0.0f ? 1.0f / peak : 0.0f;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        std::vector<float> magnitudes ((size_t) points, 0.0f);
        for (int p = 0; p < points; ++p)
        {
            const int begin = (int) ((std::int64_t) frames * p / points);
            const int end = juce::jmax (begin + 1, (int) ((std::int64_t) frames * (p + 1) / points));
            magnitudes[(size_t) p] = response.getMagnitude (c, begin, juce::jmin (end, frames) - begin) * scale;
        }
        envelope.channels.push_back (std::move (magnitudes));
    }
    return envelope;
}

ShapedRoomView viewShapedRoom (const RoomSource& source, double sampleRate, const RoomShape& shape, int points)
{
    ShapedRoomView view;
    AlignedFloats memory;
    const auto unshaped = source.getResponseAt (sampleRate, memory);
    if (unshaped.getNumSamples() == 0)
        return view;

    const auto shaped = shapedResponse (unshaped, sampleRate, shape);
    // Both over the longer one's time, so that they line up.
    const int frames = juce::jmax (shaped.getNumSamples(), unshaped.getNumSamples());
    const auto padded = [frames] (const juce::AudioBuffer<float>& response)
    {
        juce::AudioBuffer<float> out (response.getNumChannels(), frames);
        out.clear();
        for (int c = 0; c < response.getNumChannels(); ++c)
            out.copyFrom (c, 0, response, c, 0, response.getNumSamples());
        return out;
    };
    view.shaped = envelopeOf (padded (shaped), sampleRate, points);
    view.unshaped = envelopeOf (padded (unshaped), sampleRate, points);
    view.facts = measureRoomFacts (shaped, sampleRate);
    view.unshapedFacts = measureRoomFacts (unshaped, sampleRate);

    // The cuts as shapeImpulseResponse makes them, on the sized response, then on the room's own time.
    const float size = shape.sizePercent * 0.01f;
    const int sized = scaledFrames (unshaped.getNumSamples(), size);
    RoomShape lengthOnly = RoomShape::withLength (shape.lengthPercent);
    lengthOnly.sizePercent = shape.sizePercent;
    const int ended = shapedLength (unshaped.getNumSamples(), sampleRate, lengthOnly);
    view.startSeconds = startCutFrames (ended, sampleRate, shape.startMs) / sampleRate / size;
    view.endSeconds = juce::jmin (ended, sized) / sampleRate / size;
    return view;
}
} // namespace quorl
