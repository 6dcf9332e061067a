#pragma once

#include "rooms/RoomShape.h"
#include "rooms/RoomSource.h"
#include <array>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace quorl
{
// What a room's response is, as the response view and the renderer tell it.
inline constexpr double factOctaves[] = { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
inline constexpr int numFactOctaves = (int) std::size (factOctaves);

struct RoomFacts
{
    double seconds = 0.0;
    int channels = 0;
    double sampleRate = 0.0;
    // The reverberation time (T30; T20, else the early decay, where the decay is too short to have one),
    // of the whole response and in each octave band of factOctaves.
    double t30Seconds = 0.0;
    std::array<double, numFactOctaves> t30ByOctave{};
};

// Not for the audio thread: a few milliseconds a second of response.
RoomFacts measureRoomFacts (const juce::AudioBuffer<float>& response, double sampleRate);

// A response drawn over time: for each channel, the largest magnitude in each of `points` stretches of
// equal time, relative to the response's peak (0 to 1).
struct ResponseEnvelope
{
    double secondsPerPoint = 0.0;
    std::vector<std::vector<float>> channels;
};
ResponseEnvelope envelopeOf (const juce::AudioBuffer<float>& response, double sampleRate, int points);

// A room as it sounds and as it was, for the response view: both responses' envelopes over the same
// time (the longer of the two, in `points`), the shaped one's facts, and where "start" and "length" cut
// on the unshaped response's time (before "size" scales it), so that markers can be drawn and dragged
// there.
struct ShapedRoomView
{
    ResponseEnvelope shaped, unshaped;
    RoomFacts facts, unshapedFacts;
    double startSeconds = 0.0, endSeconds = 0.0;
};
// `source` at `sampleRate` in `shape`. Empty envelopes when the room cannot be read. Any thread but the
// audio thread: it decodes and shapes the response, as a build does.
ShapedRoomView viewShapedRoom (const RoomSource& source, double sampleRate, const RoomShape& shape, int points);
} // namespace quorl
