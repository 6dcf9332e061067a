#include "Analysis.h"

#include "Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quorl::assets
{
namespace
{
/** Zero-phase octave filtering through the spectrum: a sixteenth-order Butterworth magnitude, steep
    enough that a neighbouring band's longer tail stays out. */
std::vector<double> octaveFiltered (const std::vector<float>& signal, double sampleRate, int band)
{
    int order = 1;
    while ((1 << order) < (int) signal.size() * 2)
        ++order;
    const Fft fft (order);
    std::vector<std::complex<double>> data ((size_t) fft.size());
    std::copy (signal.begin(), signal.end(), data.begin());
    if (band >= 0)
    {
        fft.forward (data);
        const auto centre = bandCentres[(size_t) band];
        const auto n = (int) data.size();
        for (int k = 0; k < n; ++k)
        {
            const auto f = std::max (1.0e-3, (k <= n / 2 ? k : n - k) * sampleRate / n);
            const auto x = (f / centre - centre / f) / (std::sqrt (2.0) - 1.0 / std::sqrt (2.0));
            data[(size_t) k] *= 1.0 / std::sqrt (1.0 + std::pow (x, 32.0));
        }
        fft.inverse (data);
    }
    std::vector<double> out (signal.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = data[i].real();
    return out;
}
} // namespace

std::vector<double> energyDecayCurve (const std::vector<float>& signal, double sampleRate, int band)
{
    const auto filtered = octaveFiltered (signal, sampleRate, band);
    const auto onset = (size_t) std::distance (signal.begin(), std::max_element (signal.begin(), signal.end(), [] (float a, float b)
                                                                                 { return std::abs (a) < std::abs (b); }));
    std::vector<double> tail (filtered.size() - onset);
    double sum = 0.0;
    for (size_t i = filtered.size(); i-- > onset;)
    {
        sum += filtered[i] * filtered[i];
        tail[i - onset] = sum;
    }
    std::vector<double> curve;
    const auto step = sampleRate * decayCurveStep;
    for (double i = 0.0; i < (double) tail.size(); i += step)
        curve.push_back (10.0 * std::log10 (std::max (tail[(size_t) i], 1.0e-30) / tail[0]));
    return curve;
}

double t30 (const std::vector<double>& decayDb)
{
    // From 5 to 35 dB below the level just after the direct sound, which in a dead room carries nearly
    // all the energy by itself.
    const auto afterDirect = decayDb.size() > 4 ? decayDb[4] : 0.0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    bool reached = false;
    for (size_t i = 0; i < decayDb.size(); ++i)
    {
        if (decayDb[i] < afterDirect - 35.0)
        {
            reached = true;
            break;
        }
        if (decayDb[i] <= afterDirect - 5.0)
        {
            const auto x = (double) i * decayCurveStep;
            sx += x;
            sy += decayDb[i];
            sxx += x * x;
            sxy += x * decayDb[i];
            ++count;
        }
    }
    if (! reached || count < 3)
        return 0.0;
    const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

Bands bandLevels (const std::vector<float>& signal, double sampleRate)
{
    Bands levels {};
    double total = 0.0;
    for (const auto x : signal)
        total += (double) x * x;
    for (int b = 0; b < numBands; ++b)
    {
        double energy = 0.0;
        for (const auto x : octaveFiltered (signal, sampleRate, b))
            energy += x * x;
        levels[(size_t) b] = 10.0 * std::log10 (std::max (energy, 1.0e-30) / std::max (total, 1.0e-30));
    }
    return levels;
}
} // namespace quorl::assets
