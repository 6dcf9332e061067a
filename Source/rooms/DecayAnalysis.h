#pragma once

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace quorl
{
/** How a response's energy dies away, broadband or in the octave bands rooms are designed in: what the
    rooms' pictures, the facts shown of a room and the asset generator's report are measured with. */
inline constexpr int numOctaveBands = 7;
inline constexpr std::array<double, numOctaveBands> octaveBandCentres{ 125, 250, 500, 1000, 2000, 4000, 8000 };
inline constexpr int broadband = -1;

inline constexpr double decayCurveStep = 0.00025; // seconds between the points of a decay curve

/** The energy decay of all of `response`'s channels together, in one octave band (an index into
    octaveBandCentres) or broadband: Schroeder's backward integral in dB, one value per decayCurveStep,
    starting at the loudest moment. Samples that are not finite count as silence; a silent or empty
    response gives an empty curve. */
std::vector<double> energyDecayCurve (const juce::AudioBuffer<float>& response, double sampleRate, int band);

/** The time the energy takes to fall 60 dB, fitted from `fromDb` to `toDb` below the level just after the
    direct sound (which in a dead room carries nearly all the energy by itself) and extrapolated. 0 when
    the curve does not fall that far. */
double decayTime (const std::vector<double>& decayDb, double fromDb, double toDb);
inline double t30 (const std::vector<double>& decayDb) { return decayTime (decayDb, 5.0, 35.0); }
inline double t20 (const std::vector<double>& decayDb) { return decayTime (decayDb, 5.0, 25.0); }

/** Energy of all channels per octave band, in dB relative to the total. */
std::array<double, numOctaveBands> octaveBandLevels (const juce::AudioBuffer<float>& response, double sampleRate);
} // namespace quorl
