#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace quorl
{
// A response's level over time, channel by channel: the largest magnitude in each bin of equal time from
// its start, at the level the response plays at. Engines play every response at one energy (the loudest
// channel's), so each is scaled here to a loudest channel of unit energy: two envelopes can be compared as
// they sound.
struct ResponseEnvelope
{
    double binSeconds = 0.0;
    std::vector<std::vector<float>> peaks; // per channel, per bin

    int getNumChannels() const noexcept { return (int) peaks.size(); }
    int getNumBins() const noexcept { return peaks.empty() ? 0 : (int) peaks.front().size(); }
};

// `response` at `sampleRate` in `numBins` bins of `binSeconds` each, its first frame `startSeconds` into the
// first bin's start (frames past the last bin are left out). NaNs and infinities count as silence.
ResponseEnvelope measureEnvelope (const juce::AudioBuffer<float>& response, double sampleRate, double binSeconds,
                                  int numBins, double startSeconds = 0.0);

// What a response is, for people: its length, rate, channels and reverberation time.
struct ResponseFacts
{
    int frames = 0;
    double sampleRate = 0.0;
    int channels = 0;
    double decaySeconds = 0.0; // T30, as rooms/ResponseCharacter measures it

    double getSeconds() const noexcept { return sampleRate > 0.0 ? frames / sampleRate : 0.0; }
};

ResponseFacts measureFacts (const juce::AudioBuffer<float>& response, double sampleRate);

// A room as it is and as it plays after its shaping, measured on one time axis: `numBins` bins across the
// longer of the two. The shaped response stands where the part of the room it plays lies: from where its
// beginning was cut. A reversed one (a swell) has no decay of its own: its T30 is the tail's it was
// turned from.
struct ResponseOverview
{
    ResponseFacts room, shaped;
    ResponseEnvelope roomEnvelope, shapedEnvelope;
    double shapedStartSeconds = 0.0;
    bool shapedReversed = false;

    double getAxisSeconds() const noexcept { return roomEnvelope.binSeconds * roomEnvelope.getNumBins(); }
};

ResponseOverview makeResponseOverview (const juce::AudioBuffer<float>& room, const juce::AudioBuffer<float>& shaped,
                                       double sampleRate, int numBins, double shapedStartSeconds = 0.0,
                                       bool shapedReversed = false);
} // namespace quorl
