// The wet low and high cuts through the built VST3 and LV2 plug-ins, as hosts run them: against the same
// plug-in with the cuts off, the room's answer to an impulse comes out through each cut's design.
#include "HostedPlugins.h"
#include "dsp/CutFilter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int answerLength = 48000;
constexpr int matchboxChamber = 29;

struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> (*load)();
};

void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

using Settings = std::vector<std::pair<const char*, float>>;

// All wet, the shortest pre-delay and the smallest room at its shortest, so that the whole answer fits in
// a second.
const Settings wetOnly{
    { "reverb", 100.0f }, { "predelay", 1.0f }, { "length", 10.0f }, { "space", (float) matchboxChamber }
};

// Rendered offline, as an export is: prepared, a first cycle (after which an LV2 plug-in takes what the
// host sets, as JUCE's LV2 hosting restores its state into a new instance as it prepares), the settings
// set as a host's automation would, half a second of silence to build the room, then an impulse: the
// first channel's answer.
std::vector<double> impulseAnswer (juce::AudioProcessor& processor, const Settings& settings,
                                   const std::function<void (const char*, float)>& set)
{
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    processor.processBlock (block, midi);
    for (const auto& [id, value] : settings)
        set (id, value);
    for (int b = 0; b < (int) (0.5 * rate / blockSize); ++b)
    {
        block.clear();
        processor.processBlock (block, midi);
    }
    std::vector<double> answer;
    for (int position = 0; position < answerLength; position += blockSize)
    {
        block.clear();
        if (position == 0)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, 0, 0.5f);
        processor.processBlock (block, midi);
        answer.insert (answer.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    processor.releaseResources();
    return answer;
}

std::vector<double> hostedAnswer (juce::AudioPluginInstance& instance, const Settings& settings)
{
    return impulseAnswer (instance, settings,
                          [&] (const char* id, float value) { quorl::host::setHosted (instance, id, value); });
}

class WetCutsInHost : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (WetCutsInHost, EachCutIsThreeDecibelsDownAtItsCutoffAndFallsByItsSlope)
{
    auto plain = GetParam().load();
    ASSERT_NE (plain, nullptr);
    const auto reference = hostedAnswer (*plain, wetOnly);

    // The hosted plug-in plays the room the processor plays: the ratios below are the cuts' alone.
    QuorlAudioProcessor processor;
    const auto expected = impulseAnswer (
        processor, wetOnly, [&] (const char* id, float value) { quorl::test::setParameter (processor, id, value); });
    double largest = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
        largest = std::max (largest, std::abs (expected[i] - reference[i]));
    ASSERT_LT (largest, 1.0e-5);

    struct Case
    {
        const char* id;
        float cutoff;
        bool steep;
    };
    for (const auto& c : { Case{ "lowcut", 120.0f, false }, Case{ "lowcut", 500.0f, true },
                           Case{ "highcut", 2500.0f, false }, Case{ "highcut", 3000.0f, true } })
    {
        const auto response = juce::String (c.id) == "lowcut" ? quorl::CutFilter::Response::highPass
                                                              : quorl::CutFilter::Response::lowPass;
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.cutoff) + (c.steep ? " Hz, 24" : " Hz, 12"));
        auto cut = GetParam().load();
        ASSERT_NE (cut, nullptr);
        const auto slope = juce::String (c.id) + "slope";
        auto settings = wetOnly;
        settings.insert (settings.end(), { { c.id, c.cutoff }, { slope.toRawUTF8(), c.steep ? 1.0f : 0.0f } });
        const auto answer = hostedAnswer (*cut, settings);

        const auto measured = [&] (double f)
        { return decibels (quorl::test::gainAt (answer, f, rate) / quorl::test::gainAt (reference, f, rate)); };
        const auto design = [&] (double f)
        { return decibels (quorl::CutFilter::designGain (response, c.steep, c.cutoff, f, rate)); };
        // At the cutoff, and from one octave beyond it to the next. The design is the Butterworth filter
        // prewarped to the rate, 3 dB down at the cutoff at any rate; a high cut's octaves fall faster than
        // the textbook's towards the Nyquist frequency (13.9 dB from 5 to 10 kHz at 48 kHz, not 11.8).
        const bool lowCut = response == quorl::CutFilter::Response::highPass;
        const double octave = lowCut ? 0.5 : 2.0;
        const double atCutoff = measured (c.cutoff);
        const double fall = measured (c.cutoff * octave) - measured (c.cutoff * octave * octave);
        EXPECT_NEAR (atCutoff, -3.0103, 0.5);
        EXPECT_NEAR (atCutoff, design (c.cutoff), 0.05);
        EXPECT_NEAR (fall, design (c.cutoff * octave) - design (c.cutoff * octave * octave), 0.05);
        if (lowCut)
        {
            EXPECT_NEAR (fall, c.steep ? 24.0 : 12.0, 0.5);
        }
        std::cout << GetParam().name << " " << c.id << " " << c.cutoff << " Hz " << (c.steep ? 24 : 12)
                  << " dB/oct: " << atCutoff << " dB at the cutoff, " << fall
                  << " dB from one octave beyond to the next"
                  << " (design " << design (c.cutoff) << ", "
                  << design (c.cutoff * octave) - design (c.cutoff * octave * octave) << ")\n";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, WetCutsInHost,
                          ::testing::Values (Format{ "VST3", &quorl::host::loadVst3 },
                                             Format{ "LV2", &quorl::host::loadLv2 }),
                          [] (const auto& info) { return std::string (info.param.name); });
