// What each shaping parameter does to the room as the built plug-ins play it: an impulse through the
// hosted VST3 and LV2, all wet, and the room that comes out measured as a listener would: where it
// starts, how its energy runs, its decay in each octave band and when its first reflection comes.
#include "HostedPlugins.h"
#include "rooms/DecayAnalysis.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int glacierCathedral = 1;

struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> (*load)();
};

void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

void setHosted (juce::AudioPluginInstance& instance, const char* id, float value)
{
    const auto* declaration = quorl::findParameterDeclaration (id);
    for (auto* parameter : instance.getParameters())
        if (declaration != nullptr && parameter->getName (64) == declaration->name)
            return parameter->setValueNotifyingHost (quorl::host::normalised (id, value));
    ADD_FAILURE() << "no hosted parameter " << id;
}

// The room as the hosted plug-in plays it: an impulse in, all wet, the shortest pre-delay, `seconds` out.
juce::AudioBuffer<float> playedRoom (const Format& format, const std::vector<std::pair<const char*, float>>& settings,
                                     double seconds)
{
    auto hosted = format.load();
    if (hosted == nullptr)
        return {};
    hosted->setNonRealtime (true); // built at the block where it is asked for
    hosted->setRateAndBufferSizeDetails (sampleRate, blockSize);
    hosted->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    hosted->processBlock (block, midi);
    setHosted (*hosted, "reverb", 100.0f);
    setHosted (*hosted, "predelay", 1.0f);
    setHosted (*hosted, "space", (float) glacierCathedral);
    for (const auto& [id, value] : settings)
        setHosted (*hosted, id, value);
    for (int i = 0; i < 4; ++i) // in place, and silent, before the impulse
    {
        block.clear();
        hosted->processBlock (block, midi);
    }

    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, frames);
    for (int start = 0; start < frames; start += blockSize)
    {
        block.clear();
        if (start == 0)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, 0, 1.0f);
        hosted->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, std::min (blockSize, frames - start));
    }
    hosted->releaseResources();
    return out;
}

// Energy of both channels in 1 ms steps.
std::vector<double> envelope (const juce::AudioBuffer<float>& audio)
{
    const int step = (int) (sampleRate / 1000.0);
    std::vector<double> energy ((size_t) (audio.getNumSamples() / step), 0.0);
    for (size_t k = 0; k < energy.size(); ++k)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < step; ++i)
                energy[k] += std::pow ((double) audio.getSample (c, (int) k * step + i), 2.0);
    return energy;
}

// Milliseconds to the first sample within `belowPeakDb` of the loudest.
double onsetMs (const juce::AudioBuffer<float>& audio, double belowPeakDb)
{
    const float threshold = audio.getMagnitude (0, audio.getNumSamples()) * juce::Decibels::decibelsToGain ((float) belowPeakDb);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) >= threshold)
                return i * 1000.0 / sampleRate;
    return -1.0;
}

// The energy-weighted mean time, in seconds.
double centroidSeconds (const std::vector<double>& energy)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t k = 0; k < energy.size(); ++k)
        sum += energy[k], weighted += energy[k] * (double) k;
    return sum > 0.0 ? weighted / sum / 1000.0 : 0.0;
}

// The lag, in ms from 0 to `largestMs`, at which `later`'s envelope best matches `earlier`'s shifted
// earlier by that much: the least spread of their difference in dB over the first 1.5 s (whatever the
// level between them, which the rooms' equal energy moves).
int bestLagMs (const std::vector<double>& earlier, const std::vector<double>& later, int largestMs)
{
    int best = 0;
    double bestSpread = 1.0e300;
    for (int lag = 0; lag <= largestMs; ++lag)
    {
        double sum = 0.0, squares = 0.0;
        int n = 0;
        for (size_t k = 5; k + (size_t) lag < earlier.size() && k < later.size() && k < 1500; ++k, ++n)
        {
            const double difference =
                10.0 * std::log10 (later[k] + 1.0e-30) - 10.0 * std::log10 (earlier[k + (size_t) lag] + 1.0e-30);
            sum += difference;
            squares += difference * difference;
        }
        const double spread = squares / n - (sum / n) * (sum / n);
        if (spread < bestSpread)
            bestSpread = spread, best = lag;
    }
    return best;
}

std::array<double, quorl::numOctaveBands> t30ByOctave (const juce::AudioBuffer<float>& audio)
{
    std::array<double, quorl::numOctaveBands> t30{};
    for (int band = 0; band < quorl::numOctaveBands; ++band)
        t30[(size_t) band] = quorl::t30 (quorl::energyDecayCurve (audio, sampleRate, band));
    return t30;
}

std::string octaves (const std::array<double, quorl::numOctaveBands>& t30)
{
    std::string text;
    for (const auto seconds : t30)
        text += juce::String (seconds, 2).toStdString() + " ";
    return text;
}

class ShapingInHost : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (ShapingInHost, EachControlDoesWhatItSaysAsMeasured)
{
    const auto plain = playedRoom (GetParam(), {}, 4.0);
    ASSERT_GT (plain.getNumSamples(), 0);
    const auto plainEnvelope = envelope (plain);
    const auto plainT30 = t30ByOctave (plain);
    std::printf ("%s, Glacier Cathedral, all wet: T30 by octave 125 Hz to 8 kHz %s s; onset %.2f ms\n",
                 GetParam().name, octaves (plainT30).c_str(), onsetMs (plain, -40.0));

    // "start": the room's first 100 ms are gone, the rest plays 100 ms earlier.
    const auto cut = playedRoom (GetParam(), { { "start", 100.0f } }, 4.0);
    const int lag = bestLagMs (plainEnvelope, envelope (cut), 200);
    std::printf ("start 100 ms: the rest of the room comes %d ms earlier; onset %.2f ms\n", lag, onsetMs (cut, -40.0));
    EXPECT_NEAR (lag, 100, 2);

    // "reverse": the energy that came first comes last.
    const auto reversed = playedRoom (GetParam(), { { "reverse", 1.0f } }, 4.0);
    const double length = plain.getNumSamples() / sampleRate;
    const double roomSeconds = 3.616;
    std::printf ("reverse: energy centroid %.3f s -> %.3f s (room %.3f s long); loudest at %.3f s\n",
                 centroidSeconds (plainEnvelope), centroidSeconds (envelope (reversed)), roomSeconds,
                 onsetMs (reversed, -0.01) / 1000.0);
    EXPECT_NEAR (centroidSeconds (envelope (reversed)), roomSeconds - centroidSeconds (plainEnvelope), 0.05);
    EXPECT_LT (length, 5.0);

    // "decay" and "damping": T30 by octave.
    for (const auto& [id, value] : { std::pair{ "decay", 50.0f }, std::pair{ "decay", 200.0f }, std::pair{ "damping", 100.0f },
                                     std::pair{ "damping", -100.0f } })
    {
        const auto shaped = playedRoom (GetParam(), { { id, value } }, 8.0);
        const auto t30 = t30ByOctave (shaped);
        std::string ratios;
        for (int band = 0; band < quorl::numOctaveBands; ++band)
            ratios += juce::String (t30[(size_t) band] / plainT30[(size_t) band], 2).toStdString() + " ";
        std::printf ("%s %g: T30 by octave %s s, x %s\n", id, value, octaves (t30).c_str(), ratios.c_str());
        if (juce::String (id) == "decay" && value < 100.0f)
            for (int band = 0; band < quorl::numOctaveBands; ++band)
                EXPECT_NEAR (t30[(size_t) band] / plainT30[(size_t) band], 0.5, 0.1) << band;
        if (juce::String (id) == "damping")
        {
            // The lows barely move, the highs die in about half the time, or twice.
            EXPECT_NEAR (t30[0] / plainT30[0], 1.0, 0.15);
            EXPECT_NEAR (t30[6] / plainT30[6], value > 0.0f ? 0.5 : 2.0, value > 0.0f ? 0.1 : 0.4);
        }
        if (juce::String (id) == "decay" && value > 100.0f)
            EXPECT_GT (t30[3] / plainT30[3], 1.6);
    }

    // "size": T30 and the first reflection scale with it.
    const double plainReflection = onsetMs (plain, -6.0);
    for (const float size : { 50.0f, 200.0f })
    {
        const auto sized = playedRoom (GetParam(), { { "size", size } }, 8.0);
        const auto t30 = t30ByOctave (sized);
        // Scaled in time, the room's 2 kHz rings at 1 kHz at twice the size, and its 500 Hz at half.
        const int from = size > 100.0f ? 4 : 2;
        std::printf ("size %g: T30 at 1 kHz %.2f s, x %.2f the room's at %d Hz; broadband x %.2f; first sample "
                     "within 6 dB of the peak %.2f ms (plain %.2f, 1 of them the pre-delay)\n",
                     size, t30[3], t30[3] / plainT30[(size_t) from], (int) quorl::octaveBandCentres[(size_t) from],
                     quorl::t30 (quorl::energyDecayCurve (sized, sampleRate, quorl::broadband)) /
                         quorl::t30 (quorl::energyDecayCurve (plain, sampleRate, quorl::broadband)),
                     onsetMs (sized, -6.0), plainReflection);
        EXPECT_NEAR (t30[3] / plainT30[(size_t) from], size / 100.0f, 0.1 * size / 100.0f);
        EXPECT_NEAR ((onsetMs (sized, -6.0) - 1.0) / (plainReflection - 1.0), size / 100.0f, 0.1 * size / 100.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ShapingInHost,
                          ::testing::Values (Format{ "VST3", quorl::host::loadVst3 }, Format{ "LV2", quorl::host::loadLv2 }),
                          [] (const auto& format) { return std::string (format.param.name); });
