#pragma once

#include "rooms/RoomShape.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

namespace quorl
{
// Shapes a room's response at the rate it plays at, in one path for built-in and user rooms alike:
// "size" scales it in time, "length" cuts it to a share (10 % to 100 %) of that with a short fade-out
// and it is peak-normalised; then "start" cuts its beginning, "decay" and "damping" tilt its tail and
// "reverse" turns it around. A step at its neutral value is never taken. Empty (a room that cannot be
// built) when there is not enough memory.
void shapeImpulseResponse (juce::AudioBuffer<float>& ir, double sampleRate, const RoomShape& shape);

// The number of samples shapeImpulseResponse leaves of a response `length` samples long.
int shapedLength (int length, double sampleRate, const RoomShape& shape) noexcept;

// The steps besides "length", each on the response at the rate it plays at.

// "size": the response scaled in time by `sizeFraction` (0.5 to 2), with the resampler a user's room is
// brought to the session's rate with: a bigger room rings longer, its reflections later and its
// resonances lower. Empty when there is not enough memory.
juce::AudioBuffer<float> scaleResponseInTime (const juce::AudioBuffer<float>& ir, float sizeFraction);
// The frames scaleResponseInTime makes of `frames`.
int scaledFrames (int frames, float sizeFraction) noexcept;

// "start": the first `startMs` of the response cut, never more than 90 % of it, and what is left faded
// in over 2 ms (a raised cosine): short enough to keep the attack, long enough never to click.
void cutResponseStart (juce::AudioBuffer<float>& ir, double sampleRate, float startMs);
// The frames cutResponseStart takes from a response of `frames`.
int startCutFrames (int frames, double sampleRate, float startMs) noexcept;
int startFadeFrames (double sampleRate) noexcept;

// "decay" and "damping" tilt the tail's envelope in four bands, split at 250 Hz, 1 kHz and 4 kHz by
// complementary filters (each band's low-pass is two one-pole filters, and the next band takes what is
// left, so the bands add up to the response). Each band's own decay time (its T30, measured on it) is
// scaled by `decayFraction` (0.25 to 2) and by 2 to the power of -`damping` (-1 to 1) times the band's
// weight (0, 1/3, 2/3, 1 from the lowest band up): at +1 the highs ring half as long, at -1 twice.
//
// Lengthening lifts the tail: a band's gain grows until it would lift the band's floor (its level over
// the response's last tenth: a recording's noise, or where a response was cut) closer than 70 dB to the
// response's peak, 10 dB beyond where a room's decay time ends (60 dB down), and stays there (never
// above 60 dB), so the noise is never lifted into hearing and the rest of the tail keeps its own rate.
// A room whose floor is already higher is not lengthened.
struct BandDecay
{
    double seconds = 0.0; // the band's decay time, 0 where it has none to measure
    double floorDb = 0.0; // the band's level over the response's last tenth, in dB to the response's peak
};
inline constexpr int numDecayBands = 4;
inline constexpr double decayBandSplits[numDecayBands - 1] = { 250.0, 1000.0, 4000.0 };
std::array<BandDecay, numDecayBands> measureBandDecays (const juce::AudioBuffer<float>& ir, double sampleRate);
void tiltResponseDecay (juce::AudioBuffer<float>& ir, double sampleRate, float decayFraction, float damping);

// "reverse": the response backwards in time.
void reverseResponse (juce::AudioBuffer<float>& ir);

// `room`'s response decoded and shaped, as an engine receives it (the engine normalises it); empty for
// an index that names no room. For tools and tests: engines decode into pooled memory instead.
juce::AudioBuffer<float> shapedRoomResponse (int room, const RoomShape& shape = {});
// The same for a response of one's own at `sampleRate`.
juce::AudioBuffer<float> shapedResponse (const juce::AudioBuffer<float>& response, double sampleRate,
                                         const RoomShape& shape);
} // namespace quorl
