#pragma once

#include <array>
#include <vector>

#include "RoomDesigns.h"

namespace quorl::assets
{
/** Energy decay of one channel in one octave band (or broadband for band -1): Schroeder's backward
    integral in dB, one value per quarter millisecond, starting at the direct sound. */
inline constexpr double decayCurveStep = 0.00025; // seconds between the points of a decay curve

std::vector<double> energyDecayCurve (const std::vector<float>& signal, double sampleRate, int band);

/** Reverberation time from a decay curve: the slope from 5 to 35 dB below the level just after the
    direct sound, extrapolated to 60 dB. Returns 0 when the curve does not fall that far. */
double t30 (const std::vector<double>& decayDb);

/** Energy of one channel per octave band, in dB relative to the total. */
Bands bandLevels (const std::vector<float>& signal, double sampleRate);
} // namespace quorl::assets
