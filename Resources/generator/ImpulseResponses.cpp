#include "ImpulseResponses.h"

#include "rooms/ComplexFft.h"
#include "Random.h"
#include "RoomAcoustics.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numeric>

// A room's impulse response is built per microphone from four parts, each per octave band:
//  - the direct sound and the early reflections of image sources in the room's box, every reflection
//    losing energy to the surface's absorption and to the air;
//  - a diffuse late field of noise decaying with the design's reverberation time, which grows in as
//    the surfaces scatter the early sound and takes over at the mixing time;
//  - below the Schroeder frequency, the air space's own modes instead of noise;
//  - an object's ringing body (shell, bell or drum modes, struck once or, where loose contents rattle,
//    again and again) or a reverb tank's springs.
// The bands are split by masks that add up to one, so the parts join without gaps or bumps.
namespace quorl::assets
{
namespace
{
using Spectrum = std::vector<std::complex<double>>;
constexpr double twoPi = 6.283185307179586;
constexpr double ln1000 = 6.907755278982137; // a T60 is a decay by a factor of 1000 in amplitude

/** What any microphone records: nothing below the lowest band's rumble, and the air and the capsule
    take away what lies above 14 kHz. */
double audibleRange (double f)
{
    const auto taper = [] (double x) { return std::pow (std::sin (0.5 * M_PI * juce::jlimit (0.0, 1.0, x)), 2.0); };
    return taper (std::log2 (f / 22.0) / std::log2 (45.0 / 22.0)) * taper (std::log2 (20000.0 / f) / std::log2 (20000.0 / 14000.0));
}

/** How far into band `band` a frequency lies: 1 inside the octave, falling to 0 across a twelfth of an
    octave on either side of each band edge, so that neighbouring bands add up to one and an octave
    filter hears its own band's decay. */
double bandShare (int band, double f)
{
    if (f <= 0.0)
        return 0.0;
    constexpr double halfWidth = 0.08; // octaves
    const auto position = std::log2 (f / bandCentres[0]) - (double) band;
    const auto rise = band == 0 ? 1.0 : juce::jlimit (0.0, 1.0, (position + 0.5 + halfWidth) / (2.0 * halfWidth));
    const auto fall = band == numBands - 1 ? 1.0 : juce::jlimit (0.0, 1.0, (0.5 + halfWidth - position) / (2.0 * halfWidth));
    const auto shape = [] (double x) { return std::pow (std::sin (0.5 * M_PI * x), 2.0); };
    return shape (rise) * shape (fall);
}

/** The weight of band `band` at frequency f in what the microphone records. */
double bandMask (int band, double f) { return bandShare (band, f) * audibleRange (f); }

/** A per-band quantity at any frequency: its band's value, blended across the band edges. */
double bandValueAt (const Bands& values, double f)
{
    double sum = 0.0;
    for (int b = 0; b < numBands; ++b)
        sum += bandShare (b, f) * values[(size_t) b];
    return sum;
}

/** A per-band quantity at any frequency, interpolated on log frequency. */
double interpolateBands (const Bands& values, double f)
{
    double sum = 0.0;
    for (int b = 0; b < numBands; ++b)
    {
        const auto position = std::log2 (std::max (f, 1.0) / bandCentres[0]);
        const auto bb = (double) b;
        double weight = 0.0;
        if ((b == 0 && position <= 0.0) || (b == numBands - 1 && position >= bb))
            weight = 1.0;
        else if (position > bb - 1.0 && position <= bb)
            weight = position - bb + 1.0;
        else if (position > bb && position < bb + 1.0)
            weight = bb + 1.0 - position;
        sum += weight * values[(size_t) b];
    }
    return sum;
}

double distance (const Vec3& a, const Vec3& b)
{
    return std::sqrt ((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

std::uint64_t seedFor (int room, int part, int stream)
{
    return 0x9a3f00000000ull + (std::uint64_t) room * 0x10000ull + (std::uint64_t) part * 0x100ull + (std::uint64_t) stream;
}

/** A gain per frequency bin, from 0 Hz to half the sample rate. */
using BinGains = std::vector<double>;

BinGains binGains (int fftSize, double fs, const std::function<double (double)>& gainAt)
{
    BinGains gains ((size_t) fftSize / 2 + 1);
    for (size_t k = 0; k < gains.size(); ++k)
        gains[k] = gainAt ((double) k * fs / fftSize);
    return gains;
}

/** Everything about a room that does not depend on the microphone. */
struct RoomModel
{
    RoomModel (int index) : room (index), design (roomDesigns[index]), format (irFormats[index])
    {
        fs = format.sampleRate;
        v = volume (design);
        s = surfaceArea (design);
        tMix = mixingTime (design);
        // A budget of about 20000 image sources keeps tiny cavities fast; they mix within it anyway.
        const auto budgetTime = std::cbrt (3.0 * v * 20000.0 / (4.0 * M_PI)) / speedOfSound;
        tMix = std::min (tMix, budgetTime / 1.3);
        for (int b = 0; b < numBands; ++b)
        {
            lateDecay[(size_t) b] = eyringDecayTime (design, b);
            if (design.body.vibration != Body::Vibration::none)
                bodyDecay[(size_t) b] = strikeDecayTime (design, b);
        }

        const auto faces = faceList (design);
        for (size_t face = 0; face < 6; ++face)
            for (int b = 0; b < numBands; ++b)
                reflection[face][(size_t) b] = std::sqrt (1.0 - faceAbsorption (*faces[face], b));

        const auto fSchroeder = schroederFrequency (design);
        modalBands = 0;
        while (modalBands < numBands - 1 && bandCentres[(size_t) modalBands] * std::sqrt (2.0) <= fSchroeder
               && expectedModeCount (bandCentres[(size_t) modalBands + 1]) < 3000.0)
            ++modalBands;

        int order = 1;
        while ((1 << order) < format.frames + 16384)
            ++order;
        fftOrder = order;

        const auto fftSize = 1 << fftOrder;
        for (int b = 0; b < numBands; ++b)
            bandMasks[(size_t) b] = binGains (fftSize, fs, [b] (double f) { return bandMask (b, f); });
        modalMask = binGains (fftSize, fs, [this] (double f)
                              {
                                  double sum = 0.0;
                                  for (int b = 0; b < modalBands; ++b)
                                      sum += bandMask (b, f);
                                  return sum;
                              });
        audibleMask = binGains (fftSize, fs, audibleRange);
        transducer = binGains (fftSize, fs, [this] (double f)
                               { return std::pow (10.0, interpolateBands (design.transducerDb, f) / 20.0); });

        auto nearest = distance (design.source, design.mics[0]);
        if (format.channels == 2)
            nearest = std::min (nearest, distance (design.source, design.mics[1]));
        emissionOffset = 24.0 - nearest / speedOfSound * fs;
    }

    double expectedModeCount (double f) const
    {
        return 4.0 * M_PI * v * std::pow (f / speedOfSound, 3.0) / 3.0;
    }

    /** Energy per sample of the diffuse field at time t after emission, relative to the direct sound
        at one metre: the rate at which image sources arrive times their energy. */
    double diffuseEnergyRate (int band, double t) const
    {
        return 4.0 * M_PI * speedOfSound / v / fs * std::exp (-2.0 * ln1000 * t / lateDecay[(size_t) band]);
    }

    /** Image sources fade out around the mixing time. */
    double imageWeight (double t) const
    {
        const auto start = 0.7 * tMix, end = 1.3 * tMix;
        if (t <= start)
            return 1.0;
        if (t >= end)
            return 0.0;
        return std::cos (0.5 * M_PI * (t - start) / (end - start));
    }

    /** Share of the sound that is still specular after the mean number of reflections by time t. */
    double specularShare (double t) const
    {
        const auto reflections = speedOfSound * t * s / (4.0 * v);
        return std::pow (1.0 - design.diffusion, reflections);
    }

    /** The diffuse field's amplitude envelope: it carries what the image sources no longer do. */
    double lateWeight (double t, double directTime) const
    {
        if (t < directTime)
            return 0.0;
        const auto w = imageWeight (t);
        return std::sqrt (std::max (0.0, 1.0 - w * w * specularShare (t)));
    }

    int sampleAt (double t) const { return (int) std::lround (t * fs + emissionOffset); }

    int room;
    const RoomDesign& design;
    const IrFormat& format;
    double fs, v, s, tMix, emissionOffset;
    Bands lateDecay {}, bodyDecay {}; // the body's: how long one strike rings
    std::array<Bands, 6> reflection {};
    int modalBands = 0, fftOrder = 0;
    std::array<BinGains, numBands> bandMasks;
    BinGains modalMask, audibleMask, transducer;
};

using BandBuffers = std::array<std::vector<double>, numBands>;

void addImageSources (const RoomModel& model, const Vec3& mic, BandBuffers& bands)
{
    const auto& d = model.design;
    const auto maxDistance = 1.3 * model.tMix * speedOfSound;
    const double size[3] = { d.size.x, d.size.y, d.size.z };
    const double src[3] = { d.source.x, d.source.y, d.source.z };
    const double rec[3] = { mic.x, mic.y, mic.z };

    int limit[3];
    for (int axis = 0; axis < 3; ++axis)
        limit[axis] = (int) std::ceil (maxDistance / (2.0 * size[axis])) + 1;

    for (int nx = -limit[0]; nx <= limit[0]; ++nx)
        for (int px = 0; px < 2; ++px)
            for (int ny = -limit[1]; ny <= limit[1]; ++ny)
                for (int py = 0; py < 2; ++py)
                    for (int nz = -limit[2]; nz <= limit[2]; ++nz)
                        for (int pz = 0; pz < 2; ++pz)
                        {
                            const int n[3] = { nx, ny, nz }, p[3] = { px, py, pz };
                            double squared = 0.0;
                            int hitsNear[3], hitsFar[3];
                            for (int axis = 0; axis < 3; ++axis)
                            {
                                const auto image = (1 - 2 * p[axis]) * src[axis] + 2.0 * n[axis] * size[axis];
                                squared += (image - rec[axis]) * (image - rec[axis]);
                                hitsNear[axis] = std::abs (n[axis] - p[axis]);
                                hitsFar[axis] = std::abs (n[axis]);
                            }
                            const auto r = std::max (std::sqrt (squared), 0.01);
                            if (r > maxDistance)
                                continue;

                            const auto t = r / speedOfSound;
                            const auto index = model.sampleAt (t);
                            if (index < 0 || index >= (int) bands[0].size())
                                continue;

                            const auto order = hitsNear[0] + hitsFar[0] + hitsNear[1] + hitsFar[1] + hitsNear[2] + hitsFar[2];
                            const auto common = model.imageWeight (t) / r * std::pow (1.0 - d.diffusion, 0.5 * order);
                            if (common < 1.0e-9)
                                continue;
                            for (int b = 0; b < numBands; ++b)
                            {
                                // Faces in order floor, ceiling, left, right, front, back: near is the
                                // face at 0 of an axis, far the one at its length.
                                const auto& rf = model.reflection;
                                const auto ub = (size_t) b;
                                const auto gain = std::pow (rf[2][ub], hitsNear[0]) * std::pow (rf[3][ub], hitsFar[0])
                                                  * std::pow (rf[4][ub], hitsNear[1]) * std::pow (rf[5][ub], hitsFar[1])
                                                  * std::pow (rf[0][ub], hitsNear[2]) * std::pow (rf[1][ub], hitsFar[2])
                                                  * std::exp (-0.5 * airAttenuation[ub] * r);
                                bands[ub][(size_t) index] += common * gain;
                            }
                        }
}

/** The diffuse field's envelope (without its decay) for every sample of the file. */
std::vector<double> lateEnvelope (const RoomModel& model, double directTime)
{
    std::vector<double> envelope ((size_t) model.format.frames);
    for (size_t i = 0; i < envelope.size(); ++i)
        envelope[i] = model.lateWeight (((double) i - model.emissionOffset) / model.fs, directTime);
    return envelope;
}

/** Decorrelated diffuse noise; the two microphones share the part that their spacing leaves coherent. */
void addDiffuseField (const RoomModel& model, int channel, const std::vector<double>& envelope, BandBuffers& bands)
{
    const auto spacing = model.format.channels == 2 ? micSpacing (model.design) : 0.0;
    for (int b = model.modalBands; b < numBands; ++b)
    {
        const auto k = twoPi * bandCentres[(size_t) b] / speedOfSound;
        const auto coherence = spacing > 0.0 ? std::max (0.0, std::sin (k * spacing) / (k * spacing)) : 1.0;
        const auto shared = std::sqrt (coherence), own = std::sqrt (1.0 - coherence);
        Random common (seedFor (model.room, b, 100)), mine (seedFor (model.room, b, 101 + channel));

        auto& buffer = bands[(size_t) b];
        const auto decayPerSample = std::exp (-ln1000 / (model.lateDecay[(size_t) b] * model.fs));
        auto level = std::sqrt (model.diffuseEnergyRate (b, -model.emissionOffset / model.fs));
        for (size_t i = 0; i < envelope.size(); ++i, level *= decayPerSample)
        {
            const auto a = common.gaussian(), own_ = mine.gaussian();
            if (envelope[i] > 0.0)
                buffer[i] += level * envelope[i] * (shared * a + own * own_);
        }
    }
}

struct Mode
{
    double frequency, decayTime, amplitude;
    int start;
};

/** Adds exponentially decaying sines, each until it has fallen by 100 dB or the file ends, shaped by an
    envelope when one is given. */
void renderModes (const std::vector<Mode>& modes, const RoomModel& model, std::vector<double>& out,
                  const std::vector<double>* envelope)
{
    const auto frames = model.format.frames;
    for (const auto& mode : modes)
    {
        const auto decayPerSample = std::exp (-ln1000 / (mode.decayTime * model.fs));
        const auto rotation = std::polar (decayPerSample, twoPi * mode.frequency / model.fs);
        const auto end = (int) std::min ((double) frames, mode.start + 5.0 / 3.0 * mode.decayTime * model.fs + 1.0);
        std::complex<double> phasor (mode.amplitude, 0.0); // sine phase: the mode starts from rest
        for (int i = mode.start; i < end; ++i)
        {
            out[(size_t) i] += envelope != nullptr ? phasor.imag() * (*envelope)[(size_t) i] : phasor.imag();
            phasor *= rotation;
        }
    }
}

/** The air space's own resonances in the bands below the Schroeder frequency, from the modes of its box
    (pressure release where a face is open), scaled to carry the diffuse field's energy. */
std::vector<Mode> cavityModes (const RoomModel& model, const Vec3& mic, double directTime)
{
    std::vector<Mode> modes;
    if (model.modalBands == 0)
        return modes;

    const auto& d = model.design;
    const auto top = bandCentres[(size_t) model.modalBands];
    const double size[3] = { d.size.x, d.size.y, d.size.z };
    const double src[3] = { d.source.x, d.source.y, d.source.z };
    const double rec[3] = { mic.x, mic.y, mic.z };
    const bool openNear[3] = { d.faces.left.open >= 0.5, d.faces.front.open >= 0.5, d.faces.floor.open >= 0.5 };
    const bool openFar[3] = { d.faces.right.open >= 0.5, d.faces.back.open >= 0.5, d.faces.ceiling.open >= 0.5 };

    // Mode shape along one axis and its mean square over the axis.
    const auto shape = [&] (int axis, int n, double x, double& wavenumber, double& meanSquare)
    {
        const auto half = openNear[axis] != openFar[axis] ? 0.5 : 0.0;
        const auto number = (double) n + half + (openNear[axis] && openFar[axis] ? 1.0 : 0.0);
        wavenumber = number / size[axis];
        meanSquare = number == 0.0 ? 1.0 : 0.5;
        const auto phase = M_PI * number * x / size[axis];
        return openNear[axis] ? std::sin (phase) : std::cos (phase);
    };

    int limit[3];
    for (int axis = 0; axis < 3; ++axis)
        limit[axis] = (int) std::ceil (2.0 * top * size[axis] / speedOfSound) + 1;

    const auto start = std::max (0, model.sampleAt (directTime));
    for (int nx = 0; nx <= limit[0]; ++nx)
        for (int ny = 0; ny <= limit[1]; ++ny)
            for (int nz = 0; nz <= limit[2]; ++nz)
            {
                const int n[3] = { nx, ny, nz };
                double k2 = 0.0, coupling = 1.0, norm = 1.0;
                for (int axis = 0; axis < 3; ++axis)
                {
                    double k, meanSquare;
                    coupling *= shape (axis, n[axis], src[axis], k, meanSquare);
                    coupling *= shape (axis, n[axis], rec[axis], k, meanSquare);
                    norm *= meanSquare;
                    k2 += k * k;
                }
                const auto f = 0.5 * speedOfSound * std::sqrt (k2);
                if (f < 20.0 || f >= top)
                    continue;
                const auto decay = bandValueAt (model.lateDecay, f);
                modes.push_back ({ f, decay, coupling / norm / f, start });
            }

    // Each band's modes carry the energy the diffuse field would have there.
    std::array<double, numBands> modeEnergy {}, target {};
    for (int b = 0; b < model.modalBands; ++b)
    {
        double maskPower = 0.0;
        for (double f = 5.0; f < model.fs * 0.5; f *= 1.01)
            maskPower += std::pow (bandMask (b, f), 2.0) * f * 0.00995;
        maskPower *= 2.0 / model.fs;
        target[(size_t) b] = 4.0 * M_PI * speedOfSound / model.v * model.lateDecay[(size_t) b] / (2.0 * ln1000) * maskPower;
    }
    for (const auto& mode : modes)
        for (int b = 0; b < model.modalBands; ++b)
        {
            const auto delta = ln1000 / mode.decayTime;
            modeEnergy[(size_t) b] += std::pow (mode.amplitude * bandMask (b, mode.frequency), 2.0) * model.fs / (4.0 * delta);
        }
    for (auto& mode : modes)
    {
        double scale = 0.0, weight = 0.0;
        for (int b = 0; b < model.modalBands; ++b)
        {
            const auto w = bandMask (b, mode.frequency);
            if (modeEnergy[(size_t) b] > 0.0)
                scale += w * std::sqrt (target[(size_t) b] / modeEnergy[(size_t) b]);
            weight += w;
        }
        mode.amplitude *= weight > 0.0 ? scale / weight : 0.0;
    }
    return modes;
}

/** The modes of an object's shell or bell, the same frequencies for both microphones but each picking
    them up with its own strength and sign. */
std::vector<Mode> bodyModes (const RoomModel& model, int channel, double directTime)
{
    const auto& body = model.design.body;
    std::vector<Mode> modes;
    Random frequencies (seedFor (model.room, 20, 0)), pickup (seedFor (model.room, 21, channel));

    const auto decayAt = [&] (double f) { return bandValueAt (model.bodyDecay, f); };
    const auto start = std::max (0, model.sampleAt (directTime));
    const auto ratio = body.highestHz / body.lowestHz;

    if (body.vibration == Body::Vibration::bell)
    {
        // Rim modes of a cup: a few strong partials, each split into a slowly beating pair.
        const double partials[] = { 1.0, 2.62, 4.88, 7.8, 11.4 };
        const double strengths[] = { 3.0, 2.2, 1.6, 1.1, 0.8 };
        for (size_t i = 0; i < std::size (partials); ++i)
        {
            const auto f = body.lowestHz * partials[i];
            if (f >= body.highestHz || f >= 0.45 * model.fs)
                continue;
            for (const auto split : { 1.0, 1.0 + 0.0025 * (1.0 + frequencies.uniform()) })
                modes.push_back ({ f * split, decayAt (f), strengths[i] * (0.6 + 0.4 * pickup.uniform()), start });
        }
    }
    else if (body.vibration == Body::Vibration::drum)
    {
        // The lowest modes of a round drum head (a circular membrane's ratios), strong and close together
        // in the low mids: the boom. Each is a pair a few hertz apart (a slower beat would swell and sag
        // across the whole decay), and each microphone hears the head move with the sign it has where
        // the microphone stands.
        const double partials[] = { 1.0, 1.594, 2.136, 2.296, 2.653, 2.918, 3.156, 3.501 };
        const double strengths[] = { 3.0, 2.4, 2.0, 1.7, 1.4, 1.2, 1.0, 0.9 };
        for (size_t i = 0; i < std::size (partials); ++i)
        {
            const auto f = body.lowestHz * partials[i];
            if (f >= body.highestHz || f >= 0.45 * model.fs)
                continue;
            const auto sign = pickup.uniform() < 0.5 ? -1.0 : 1.0;
            for (const auto split : { 0.0, 2.0 + 2.0 * frequencies.uniform() })
            {
                const auto strength = sign * strengths[i] * (0.6 + 0.4 * pickup.uniform());
                modes.push_back ({ f + split, decayAt (f), strength, start });
            }
        }
    }
    else
    {
        // The fundamental of the shell, clearly present.
        modes.push_back ({ body.lowestHz, decayAt (body.lowestHz), 1.5 * (pickup.uniform() < 0.5 ? -1.0 : 1.0), start });
    }

    for (int i = 0; i < body.modes; ++i)
    {
        const auto f = body.lowestHz * std::pow (ratio, std::pow (frequencies.uniform(), 0.85));
        const auto sourceCoupling = frequencies.gaussian();
        const auto micCoupling = pickup.gaussian();
        if (f >= 0.45 * model.fs)
            continue;
        modes.push_back ({ f, decayAt (f), sourceCoupling * micCoupling, start });
    }
    return modes;
}

struct Strike
{
    int delay;        // samples after the first strike
    double amplitude; // against the first strike's
};

/** What loose contents do once the body is struck: they go on striking it as they settle, thinning out
    and weakening together, so that the strikes' energy falls 60 dB in the design's rattle time. Both
    microphones hear the same strikes. */
std::vector<Strike> rattleStrikes (const RoomModel& model)
{
    const auto& body = model.design.body;
    Random random (seedFor (model.room, 22, 0));
    // Rate and strength each fall by a factor of 100 in the rattle time: 20 dB and 40 dB of energy.
    const auto fall = [&] (double t) { return std::pow (10.0, -2.0 * t / body.rattleSeconds); };
    constexpr double firstStrength = 0.4, weakest = 1.0e-5;
    std::vector<Strike> strikes { { 0, 1.0 } };
    for (auto t = 0.0;;)
    {
        t += -std::log (1.0 - random.uniform()) / (body.strikesPerSecond * fall (t));
        const auto strength = firstStrength * fall (t);
        const auto delay = (int) std::lround (t * model.fs);
        if (delay >= model.format.frames || strength < weakest)
            break;
        const auto sign = random.uniform() < 0.5 ? -1.0 : 1.0;
        strikes.push_back ({ delay, sign * strength * (0.3 + 0.7 * random.uniform()) });
    }
    return strikes;
}

/** The body's ringing after one strike, repeated at each strike, up to the end of the file. */
std::vector<double> struckRepeatedly (const std::vector<double>& ringing, const std::vector<Strike>& strikes,
                                      int frames)
{
    auto last = ringing.size();
    while (last > 0 && ringing[last - 1] == 0.0)
        --last;
    std::vector<double> out (ringing.size(), 0.0);
    for (const auto& strike : strikes)
        for (size_t i = 0; i < last && i + (size_t) strike.delay < (size_t) frames; ++i)
            out[i + (size_t) strike.delay] += strike.amplitude * ringing[i];
    return out;
}

/** A reverb tank's spring, solved in the frequency domain: each round trip delays, disperses (higher
    frequencies travel slower, so every echo is a chirp) and damps the wave. */
void addSpring (const RoomModel& model, int channel, double directTime, Spectrum& spectrum)
{
    const auto& body = model.design.body;
    const auto n = (int) spectrum.size();
    const auto roundTrip = body.roundTripMs[channel] * 0.001;
    const auto dispersion = 0.35;
    const auto delay = model.sampleAt (directTime);
    for (int k = 1; k < n / 2; ++k)
    {
        const auto f = k * model.fs / n;
        const auto groupDelay = roundTrip * (1.0 + dispersion * (std::sqrt (f / 1000.0) - 1.0));
        const auto phase = twoPi * roundTrip * (f * (1.0 - dispersion) + dispersion * 2.0 / 3.0 * f * std::sqrt (f / 1000.0));
        const auto loopGain = std::pow (10.0, -3.0 * groupDelay / bandValueAt (model.bodyDecay, f));
        const auto trip = std::polar (loopGain, -phase);
        auto band = 1.0;
        if (f < body.lowestHz)
            band = std::pow (f / body.lowestHz, 4.0);
        else if (f > body.highestHz)
            band = std::pow (body.highestHz / f, 4.0);
        const auto response = band * audibleRange (f) * trip / (1.0 - trip) * std::polar (1.0, -twoPi * k * delay / n);
        spectrum[(size_t) k] += response;
        spectrum[(size_t) (n - k)] += std::conj (response);
    }
}

/** Adds two real signals' spectra, each with its own gains, from one complex transform. */
void addRealSignals (const ComplexFft& fft, const std::vector<double>& first, const BinGains& firstGains,
                     const std::vector<double>* second, const BinGains* secondGains, Spectrum& spectrum)
{
    Spectrum buffer (first.size());
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = { first[i], second != nullptr ? (*second)[i] : 0.0 };
    fft.forward (buffer);
    const auto n = buffer.size();
    for (size_t k = 0; k < n; ++k)
    {
        const auto mirrored = std::conj (buffer[(n - k) % n]);
        const auto bin = k <= n / 2 ? k : n - k;
        spectrum[k] += firstGains[bin] * 0.5 * (buffer[k] + mirrored);
        if (second != nullptr)
            spectrum[k] += (*secondGains)[bin] * std::complex<double> (0.0, -0.5) * (buffer[k] - mirrored);
    }
}

void addRealSignal (const ComplexFft& fft, const std::vector<double>& signal, const BinGains& gains, Spectrum& spectrum)
{
    addRealSignals (fft, signal, gains, nullptr, nullptr, spectrum);
}

double energyOf (const Spectrum& spectrum)
{
    double sum = 0.0;
    for (const auto& x : spectrum)
        sum += std::norm (x);
    return sum / (double) spectrum.size();
}

Spectrum synthesiseChannel (const RoomModel& model, const ComplexFft& fft, int channel)
{
    const auto& design = model.design;
    const auto n = (size_t) fft.size();
    const auto& mic = design.mics[channel];
    const auto directTime = distance (design.source, mic) / speedOfSound;

    BandBuffers bands;
    for (auto& band : bands)
        band.assign (n, 0.0);
    addImageSources (model, mic, bands);
    const auto envelope = lateEnvelope (model, directTime);
    addDiffuseField (model, channel, envelope, bands);

    Spectrum spectrum (n);
    for (size_t b = 0; b < numBands; b += 2)
    {
        const auto hasPair = b + 1 < numBands;
        addRealSignals (fft, bands[b], model.bandMasks[b], hasPair ? &bands[b + 1] : nullptr,
                        hasPair ? &model.bandMasks[b + 1] : nullptr, spectrum);
    }

    if (model.modalBands > 0)
    {
        std::vector<double> resonances (n, 0.0);
        renderModes (cavityModes (model, mic, directTime), model, resonances, &envelope);
        addRealSignal (fft, resonances, model.modalMask, spectrum);
    }

    const auto& body = design.body;
    if (body.vibration != Body::Vibration::none)
    {
        Spectrum ringing (n);
        if (body.vibration == Body::Vibration::spring)
            addSpring (model, channel, directTime, ringing);
        else
        {
            std::vector<double> modes (n, 0.0);
            renderModes (bodyModes (model, channel, directTime), model, modes, nullptr);
            if (body.vibration == Body::Vibration::rattle)
                modes = struckRepeatedly (modes, rattleStrikes (model), model.format.frames);
            addRealSignal (fft, modes, model.audibleMask, ringing);
        }
        const auto gain = std::sqrt (std::pow (10.0, body.levelDb / 10.0) * energyOf (spectrum) / energyOf (ringing));
        for (size_t k = 0; k < n; ++k)
            spectrum[k] += gain * ringing[k];
    }

    // A loudspeaker or a can in the path colours everything that reaches the ear.
    for (size_t k = 0; k < n; ++k)
        spectrum[k] *= model.transducer[k <= n / 2 ? k : n - k];
    spectrum[0] = 0.0;
    spectrum[n / 2] = 0.0;
    return spectrum;
}
} // namespace

std::vector<std::vector<float>> synthesiseImpulseResponse (int roomIndex)
{
    const RoomModel model (roomIndex);
    const ComplexFft fft (model.fftOrder);
    const auto channels = model.format.channels;
    const auto frames = model.format.frames;

    // Both channels come back from one inverse transform: left as the real part, right as the imaginary.
    auto combined = synthesiseChannel (model, fft, 0);
    if (channels == 2)
    {
        const auto right = synthesiseChannel (model, fft, 1);
        for (size_t k = 0; k < combined.size(); ++k)
            combined[k] += std::complex<double> (0.0, 1.0) * right[k];
    }
    fft.inverse (combined);

    std::vector<std::vector<double>> out ((size_t) channels, std::vector<double> ((size_t) frames));
    for (int i = 0; i < frames; ++i)
    {
        out[0][(size_t) i] = combined[(size_t) i].real();
        if (channels == 2)
            out[1][(size_t) i] = combined[(size_t) i].imag();
    }

    // Whatever is left at the end of the file fades out smoothly instead of stopping with a click.
    const auto fadeLength = std::max (64, frames / 12);
    double peak = 0.0;
    for (auto& channel : out)
        for (int i = 0; i < frames; ++i)
        {
            const auto fromEnd = frames - 1 - i;
            if (fromEnd < fadeLength)
                channel[(size_t) i] *= std::pow (std::sin (0.5 * M_PI * fromEnd / fadeLength), 2.0);
            peak = std::max (peak, std::abs (channel[(size_t) i]));
        }

    // Whatever offset is left goes, shaped like the file's own fade so the ends stay at zero.
    std::vector<double> window ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto fromEnd = frames - 1 - i;
        window[(size_t) i] = std::pow (std::sin (0.5 * M_PI * std::min (1.0, std::min ((double) i / 16.0, (double) fromEnd / fadeLength))), 2.0);
    }
    const auto windowSum = std::accumulate (window.begin(), window.end(), 0.0);
    peak = 0.0;
    for (auto& channel : out)
    {
        const auto offset = std::accumulate (channel.begin(), channel.end(), 0.0) / windowSum;
        for (size_t i = 0; i < channel.size(); ++i)
        {
            channel[i] -= offset * window[i];
            peak = std::max (peak, std::abs (channel[i]));
        }
    }

    const auto gain = peak > 0.0 ? std::pow (10.0, -1.0 / 20.0) / peak : 0.0; // peaks at -1 dBFS
    std::vector<std::vector<float>> result ((size_t) channels);
    for (size_t c = 0; c < out.size(); ++c)
        for (const auto x : out[c])
            result[c].push_back ((float) (x * gain));
    return result;
}

juce::AudioBuffer<float> leftChannel (const std::vector<std::vector<float>>& response)
{
    juce::AudioBuffer<float> left (1, (int) response.front().size());
    left.copyFrom (0, 0, response.front().data(), left.getNumSamples());
    return left;
}
} // namespace quorl::assets
