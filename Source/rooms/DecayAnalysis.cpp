/*
 * Measures how a response's energy dies away: decay curves in dB, the decay times read from them,
 * and the level of each octave band. Each channel is filtered on its own and its squares are added
 * to a shared energy per sample, from which both the curves and the levels are made. decayTime
 * works on a finished curve and relies on its points being decayCurveStep apart. Nothing is kept
 * between calls.
 */
#include "rooms/DecayAnalysis.h"

#include "rooms/ComplexFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quorl
{
namespace
{
double finiteOrZero (float x)
{
    return std::isfinite (x) ? (double) x : 0.0;
}

/** One channel, zero-phase octave filtered through the spectrum: a sixteenth-order Butterworth magnitude,
    steep enough that a neighbouring band's longer tail stays out. Broadband, the samples as they are. */
std::vector<double> filtered (const float* signal, int numSamples, double sampleRate, int band)
{
    std::vector<double> out ((size_t) numSamples);
    if (band == broadband)
    {
        std::transform (signal, signal + numSamples, out.begin(), finiteOrZero);
        return out;
    }

    int order = 1;
    // At least twice the length, so that the filter's ringing falls into zeros instead of wrapping
    // round onto the response: 48000 samples use 131072.
    while ((1 << order) < numSamples * 2)
        ++order;
    const ComplexFft fft (order);
    std::vector<std::complex<double>> data ((size_t) fft.size());
    std::transform (signal, signal + numSamples, data.begin(), finiteOrZero);
    fft.forward (data);
    const auto centre = octaveBandCentres[(size_t) band];
    const auto n = (int) data.size();
    for (int k = 0; k < n; ++k)
    {
        // Bins above n / 2 are the negative frequencies and get the same gain as their mirror
        // images, which keeps the result real. The floor avoids dividing by zero at bin 0.
        const auto f = std::max (1.0e-3, (k <= n / 2 ? k : n - k) * sampleRate / n);
        // x is 0 at the centre and 1 or -1 at the band's edges, a factor of sqrt 2 away, where the
        // gain is 3 dB down. One octave off, x is about 2.12 and the gain about -105 dB.
        const auto x = (f / centre - centre / f) / (std::sqrt (2.0) - 1.0 / std::sqrt (2.0));
        data[(size_t) k] *= 1.0 / std::sqrt (1.0 + std::pow (x, 32.0));
    }
    fft.inverse (data);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = data[i].real();
    return out;
}

/** Each sample's energy over all channels, in `band`. */
std::vector<double> energies (const juce::AudioBuffer<float>& response, double sampleRate, int band)
{
    std::vector<double> energy ((size_t) response.getNumSamples(), 0.0);
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        const auto channel = filtered (response.getReadPointer (c), response.getNumSamples(), sampleRate, band);
        for (size_t i = 0; i < energy.size(); ++i)
            energy[i] += channel[i] * channel[i];
    }
    return energy;
}
// The frame where `response` is loudest over all its channels (the first such).
int loudestFrame (const juce::AudioBuffer<float>& response)
{
    // The sample rate has no effect broadband, so any value does.
    const auto energy = energies (response, 1.0, broadband);
    return (int) std::distance (energy.begin(), std::max_element (energy.begin(), energy.end()));
}
} // namespace

std::vector<double> energyDecayCurve (const juce::AudioBuffer<float>& response, double sampleRate, int band)
{
    if (response.getNumSamples() == 0 || response.getNumChannels() == 0 || ! (sampleRate > 0.0))
        return {};

    const auto energy = energies (response, sampleRate, band);
    // From the loudest moment of the response as it is, whatever the band.
    const auto onset = (size_t) loudestFrame (response);
    std::vector<double> tail (energy.size() - onset);
    double sum = 0.0;
    // Adds from the last sample back to the onset, so tail[k] holds the energy from k samples
    // after the onset to the end.
    for (size_t i = energy.size(); i-- > onset;)
    {
        sum += energy[i];
        tail[i - onset] = sum;
    }
    if (! (tail[0] > 0.0))
        return {};

    std::vector<double> curve;
    // Often fractional (11.025 samples at 44100 Hz), so the position stays a double and is
    // truncated only for indexing, which prevents drift.
    const auto step = sampleRate * decayCurveStep;
    for (double i = 0.0; i < (double) tail.size(); i += step)
        curve.push_back (10.0 * std::log10 (std::max (tail[(size_t) i], 1.0e-30) / tail[0]));
    return curve;
}

double decayTime (const std::vector<double>& decayDb, double fromDb, double toDb)
{
    // Point 4 lies 1 ms after the loudest moment; a shorter curve uses 0 dB.
    const auto afterDirect = decayDb.size() > 4 ? decayDb[4] : 0.0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    bool reached = false;
    for (size_t i = 0; i < decayDb.size(); ++i)
    {
        if (decayDb[i] < afterDirect - toDb)
        {
            reached = true;
            break;
        }
        // With afterDirect at -2 dB, t30 fits the points from -7 to -37 dB.
        if (decayDb[i] <= afterDirect - fromDb)
        {
            const auto x = (double) i * decayCurveStep;
            sx += x;
            sy += decayDb[i];
            sxx += x * x;
            sxy += x * decayDb[i];
            ++count;
        }
    }
    // Too few points, or a curve that ends before `toDb`, give no time.
    if (! reached || count < 3)
        return 0.0;
    const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    // The slope is in dB per second: -40 gives 1.5 s.
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

std::array<double, numOctaveBands> octaveBandLevels (const juce::AudioBuffer<float>& response, double sampleRate)
{
    std::array<double, numOctaveBands> levels{};
    double total = 0.0;
    for (const auto e : energies (response, sampleRate, broadband))
        total += e;
    for (int b = 0; b < numOctaveBands; ++b)
    {
        double energy = 0.0;
        for (const auto e : energies (response, sampleRate, b))
            energy += e;
        // The floors keep the logarithm finite; complete silence gives 0 dB in each band.
        levels[(size_t) b] = 10.0 * std::log10 (std::max (energy, 1.0e-30) / std::max (total, 1.0e-30));
    }
    return levels;
}
} // namespace quorl
