#include "dsp/CutFilter.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include <gtest/gtest.h>

using namespace quorl::test;

namespace
{
using Response = quorl::CutFilter::Response;
using Setting = quorl::CutFilter::Setting;

double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

// The filter settled at `setting`, then an impulse into both channels: what came out of each.
std::vector<std::vector<double>> impulseResponses (Response response, const Setting& setting, double sampleRate,
                                                   int length)
{
    quorl::CutFilter filter (response);
    filter.prepare (sampleRate);
    juce::AudioBuffer<float> block (2, (int) (sampleRate * quorl::CutFilter::glideSeconds * 2));
    block.clear();
    filter.process (block, block.getNumSamples(), setting); // fades in on silence

    juce::AudioBuffer<float> impulse (2, length);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    filter.process (impulse, length, setting);
    std::vector<std::vector<double>> out (2);
    for (int c = 0; c < 2; ++c)
        out[(size_t) c].assign (impulse.getReadPointer (c), impulse.getReadPointer (c) + length);
    return out;
}

juce::AudioBuffer<float> sine (double frequency, double sampleRate, int length, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> block (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        block.setSample (0, i, x);
        block.setSample (1, i, x);
    }
    return block;
}

// Plays `input` through the filter in blocks of `blockSize`, each block asking for what `settingAt`
// gives for its first sample.
juce::AudioBuffer<float> play (quorl::CutFilter& filter, juce::AudioBuffer<float> input, int blockSize,
                               const std::function<Setting (int)>& settingAt)
{
    for (int position = 0; position < input.getNumSamples(); position += blockSize)
    {
        const int length = std::min (blockSize, input.getNumSamples() - position);
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, position, length);
        filter.process (block, length, settingAt (position));
    }
    return input;
}

// The energy of the first channel above `frequency` (an eighth-order Butterworth high-pass of JUCE's)
// from the sample `from` on, the band where steps in a filter's coefficients are heard as zipper noise
// and clicks.
double energyAbove (const juce::AudioBuffer<float>& block, double frequency, double sampleRate, int from)
{
    juce::IIRFilter stages[4];
    for (int s = 0; s < 4; ++s)
    {
        const double q = 1.0 / (2.0 * std::cos (juce::MathConstants<double>::pi * (2 * s + 1) / 16.0));
        stages[s].setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, frequency, q));
    }
    double energy = 0.0;
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        float x = block.getSample (0, i);
        for (auto& stage : stages)
            x = stage.processSingleSampleRaw (x);
        if (i >= from)
            energy += (double) x * x;
    }
    return energy;
}

float largestStep (const juce::AudioBuffer<float>& block, int from, int to)
{
    float largest = 0.0f;
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = std::max (from, 1); i < to; ++i)
            largest = std::max (largest, std::abs (block.getSample (c, i) - block.getSample (c, i - 1)));
    return largest;
}
} // namespace

// The cutoff is 3 dB down and each octave beyond it falls by the slope, at every rate: measured
// against the Butterworth design, and against the textbook figures where the rate's warping is small.
TEST (CutFilter, MatchesItsButterworthDesignAtEveryRateAndSlope)
{
    struct Case
    {
        Response response;
        float cutoff;
    };
    const Case cases[] = { { Response::highPass, 20.0f },   { Response::highPass, 150.0f },
                           { Response::highPass, 1000.0f }, { Response::lowPass, 1000.0f },
                           { Response::lowPass, 4000.0f },  { Response::lowPass, 20000.0f } };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
            for (const bool steep : { false, true })
            {
                SCOPED_TRACE (juce::String (c.response == Response::highPass ? "low cut " : "high cut ") +
                              juce::String (c.cutoff) + " Hz, " + (steep ? "24" : "12") + " dB/oct at " +
                              juce::String (rate));
                const auto responses = impulseResponses (c.response, { true, c.cutoff, steep }, rate, (int) rate);
                EXPECT_EQ (responses[0], responses[1]) << "both channels alike";
                const auto& h = responses[0];

                for (int halfOctave = -8; halfOctave <= 8; ++halfOctave)
                {
                    const double f = c.cutoff * std::pow (2.0, halfOctave * 0.5);
                    if (f > 0.45 * rate)
                        continue;
                    const double design = quorl::CutFilter::designGain (c.response, steep, c.cutoff, f, rate);
                    if (decibels (design) > -80.0) // above the float output's rounding
                    {
                        EXPECT_NEAR (decibels (gainAt (h, f, rate)), decibels (design), 0.01) << f << " Hz";
                    }
                }

                if (c.cutoff < 0.45 * rate)
                {
                    EXPECT_NEAR (decibels (gainAt (h, c.cutoff, rate)), -3.0103, 0.01);
                }
                // From one octave into the stopband to the next, the slope, where the rate's warping
                // leaves the textbook figures as they are (11.8 and 24.06 dB there).
                const double octave = c.response == Response::highPass ? 0.5 : 2.0;
                if (c.cutoff * octave * octave < 0.05 * rate)
                {
                    const double slope = decibels (gainAt (h, c.cutoff * octave, rate)) -
                                         decibels (gainAt (h, c.cutoff * octave * octave, rate));
                    EXPECT_NEAR (slope, steep ? 24.0 : 12.0, 0.5);
                }
            }
}

TEST (CutFilter, OffLeavesEveryBlockUntouchedAndTheFilterOutOfThePath)
{
    for (const auto response : { Response::highPass, Response::lowPass })
    {
        quorl::CutFilter filter (response);
        filter.prepare (48000.0);
        const auto noise = quorl::makeNoise (2, 4096, 7);
        auto block = noise;
        filter.process (block, 4096, { false, 500.0f, true });
        EXPECT_FALSE (filter.isInPath());
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (block.getReadPointer (c), noise.getReadPointer (c), 4096 * sizeof (float)), 0);

        // In, then out again: once faded out the block is untouched again, to the bit.
        filter.process (block, 4096, { true, 500.0f, true });
        EXPECT_TRUE (filter.isInPath());
        block = noise;
        filter.process (block, 4096, { false, 500.0f, true });
        EXPECT_FALSE (filter.isInPath());
        block = noise;
        filter.process (block, 4096, { false, 500.0f, true });
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (block.getReadPointer (c), noise.getReadPointer (c), 4096 * sizeof (float)), 0);
    }
}

// Automation asked for once per 512-sample block, as hosts give it: a sweep over the whole range
// within a quarter of a second, and jumps from end to end every 2048 samples. What the filter puts
// above 8 kHz, where the tone has nothing, is measured against the tone; a biquad whose coefficients
// step at each block (JUCE's IIRFilter) shows what zipper noise measures here.
TEST (CutFilter, AutomationGlidesWithoutZipperNoise)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24000;
    constexpr int blockSize = 512;
    constexpr int from = 2400; // once the tone's own start has rung out
    struct Case
    {
        Response response;
        float from, to;
        double tone;
    };
    struct Motion
    {
        const char* name;
        std::function<double (int)> along; // 0 at `from`, 1 at `to`
        double bound;                      // in decibels against the tone
    };
    const Motion motions[] = {
        { "sweep", [] (int position) { return juce::jmin (1.0, position / (0.25 * rate)); }, -120.0 },
        { "jumps", [] (int position) { return (double) ((position / 2048) % 2); }, -95.0 },
    };
    for (const auto& c :
         { Case{ Response::highPass, 20.0f, 1000.0f, 200.0 }, Case{ Response::lowPass, 20000.0f, 1000.0f, 1000.0 } })
        for (const auto& motion : motions)
            for (const bool steep : { false, true })
            {
                SCOPED_TRACE (juce::String (c.response == Response::highPass ? "low cut " : "high cut ") + motion.name +
                              (steep ? " 24" : " 12"));
                const auto cutoffAt = [&] (int position)
                { return (float) (c.from * std::pow ((double) c.to / c.from, motion.along (position))); };
                const auto settingAt = [&] (int position) { return Setting{ true, cutoffAt (position), steep }; };
                const auto input = sine (c.tone, rate, length);
                const auto level = [&] (const juce::AudioBuffer<float>& output)
                { return decibels (std::sqrt (energyAbove (output, 8000.0, rate, from) / (0.125 * (length - from)))); };

                quorl::CutFilter gliding (c.response), stepped (c.response);
                gliding.prepare (rate);
                stepped.prepare (rate, 0.0);
                const auto glided = play (gliding, input, blockSize, settingAt);
                auto difference = play (stepped, input, blockSize, settingAt);
                difference.addFrom (0, 0, glided, 0, 0, length, -1.0f);
                EXPECT_LT (level (glided), motion.bound);
                EXPECT_LT (level (difference), motion.bound) << "the glide adds nothing up there";

                auto biquadOutput = input;
                juce::IIRFilter biquad;
                for (int position = 0; position < length; position += blockSize)
                {
                    biquad.setCoefficients (c.response == Response::highPass
                                                ? juce::IIRCoefficients::makeHighPass (rate, cutoffAt (position))
                                                : juce::IIRCoefficients::makeLowPass (rate, cutoffAt (position)));
                    biquad.processSamples (biquadOutput.getWritePointer (0, position), blockSize);
                }
                EXPECT_GT (level (biquadOutput), motion.bound + 20.0);
                std::cout << (c.response == Response::highPass ? "low cut " : "high cut ") << motion.name
                          << (steep ? " 24: " : " 12: ") << level (glided) << " dB above 8 kHz (a stepped biquad "
                          << level (biquadOutput) << " dB)\n";
            }
}

// Into the path, out of it and from one slope to the other, each while a tone plays: the output
// moves no faster than the tone itself does.
TEST (CutFilter, SwitchingFadesWithoutAClick)
{
    constexpr double rate = 48000.0;
    for (const auto response : { Response::highPass, Response::lowPass })
    {
        const float cutoff = response == Response::highPass ? 300.0f : 3000.0f;
        const auto input = sine (1000.0, rate, 7 * 6720);
        const float toneStep = largestStep (input, 0, input.getNumSamples());
        const Setting settings[] = { { false, cutoff, false }, { true, cutoff, false }, { true, cutoff, true },
                                     { true, cutoff, false },  { false, cutoff, true }, { true, cutoff, true },
                                     { false, cutoff, true } };
        quorl::CutFilter filter (response);
        filter.prepare (rate);
        const auto output = play (filter, input, 480, [&] (int position) { return settings[position / 6720]; });
        EXPECT_LT (largestStep (output, 0, output.getNumSamples()), 1.05f * toneStep);
        EXPECT_FALSE (filter.isInPath());
    }
}

TEST (CutFilter, RingingDiesAwayToZeroInSilence)
{
    for (const auto response : { Response::highPass, Response::lowPass })
    {
        quorl::CutFilter filter (response);
        filter.prepare (48000.0);
        juce::ScopedNoDenormals noDenormals;
        auto block = quorl::makeNoise (2, 4800, 3);
        filter.process (block, 4800, { true, 20.0f, true });
        bool reachedZero = false;
        for (int b = 0; b < 100 && ! reachedZero; ++b)
        {
            block.clear();
            filter.process (block, 4800, { true, 20.0f, true });
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 4800; ++i)
                    EXPECT_TRUE (std::isfinite (block.getSample (c, i)));
            reachedZero = block.getMagnitude (0, 4800) == 0.0f;
        }
        EXPECT_TRUE (reachedZero) << "within ten seconds";
    }
}

TEST (CutFilter, TheFirstBlockAfterPrepareIsFilteredFromItsFirstSample)
{
    for (const auto response : { Response::highPass, Response::lowPass })
    {
        const Setting setting{ true, 2000.0f, true };
        const auto settled = impulseResponses (response, setting, 48000.0, 4800);
        quorl::CutFilter filter (response);
        filter.prepare (48000.0);
        auto impulse = impulseBlock (2, 4800);
        filter.process (impulse, 4800, setting);
        for (int i = 0; i < 4800; ++i)
            ASSERT_EQ (impulse.getSample (0, i), (float) settled[0][(size_t) i]) << i;
    }
}

namespace
{
constexpr int matchboxChamber = 29;

// The processor with only its room on the wet path: all wet, the shortest pre-delay, the smallest room
// cut to its shortest, so that an impulse's whole answer fits in a second.
QuorlAudioProcessor& wetOnly (QuorlAudioProcessor& processor, double rate)
{
    for (const auto& [id, value] : { std::pair{ "reverb", 100.0f },
                                     { "predelay", 1.0f },
                                     { "length", 10.0f },
                                     { "space", (float) matchboxChamber } })
        setParameter (processor, id, value);
    processor.setNonRealtime (true); // as a render: the same answer from every instance, to the bit
    prepareLikeHost (processor, rate, 512);
    return processor;
}

// The processor's answer to an impulse, in 512-sample blocks.
juce::AudioBuffer<float> impulseAnswer (QuorlAudioProcessor& processor, int length)
{
    auto signal = impulseBlock (2, length, 0.5f);
    for (int position = 0; position < length; position += 512)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, position,
                                        std::min (512, length - position));
        process (processor, block);
    }
    return signal;
}
} // namespace

// Through the processor the cuts act on the room's sound alone: the wet answer with a cut, against the
// same answer without, is the cut's design, and the dry signal passes as it did.
TEST (WetCuts, TheWetAnswerIsTheRoomsThroughTheDesignAndTheDryOneUntouched)
{
    constexpr double rate = 48000.0;
    constexpr int length = 48000;
    QuorlAudioProcessor plain;
    const auto reference = impulseAnswer (wetOnly (plain, rate), length);
    std::vector<double> referenceAnswer (reference.getReadPointer (0), reference.getReadPointer (0) + length);

    struct Case
    {
        const char* id;
        float cutoff;
        bool steep;
    };
    for (const auto& c : { Case{ "lowcut", 150.0f, false }, Case{ "lowcut", 400.0f, true },
                           Case{ "highcut", 2000.0f, false }, Case{ "highcut", 6000.0f, true } })
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.cutoff) + (c.steep ? " 24" : " 12"));
        const auto response = juce::String (c.id) == "lowcut" ? Response::highPass : Response::lowPass;
        QuorlAudioProcessor processor;
        setParameter (processor, c.id, c.cutoff);
        setParameter (processor, (juce::String (c.id) + "slope").toRawUTF8(), c.steep ? 1.0f : 0.0f);
        const auto cut = impulseAnswer (wetOnly (processor, rate), length);
        const std::vector<double> cutAnswer (cut.getReadPointer (0), cut.getReadPointer (0) + length);
        for (int halfOctave = -4; halfOctave <= 4; ++halfOctave)
        {
            const double f = c.cutoff * std::pow (2.0, halfOctave * 0.5);
            const double design = quorl::CutFilter::designGain (response, c.steep, c.cutoff, f, rate);
            if (f < 0.45 * rate && decibels (design) > -60.0)
            {
                const double measured = gainAt (cutAnswer, f, rate) / gainAt (referenceAnswer, f, rate);
                EXPECT_NEAR (decibels (measured), decibels (design), 0.05) << f << " Hz";
            }
        }
    }

    // All dry: the cuts change nothing, to the bit.
    QuorlAudioProcessor dryPlain, dryCut;
    for (auto* processor : { &dryPlain, &dryCut })
    {
        setParameter (*processor, "reverb", 0.0f);
        prepareLikeHost (*processor, rate, 512);
    }
    for (const auto& [id, value] : { std::pair{ "lowcut", 800.0f }, { "highcut", 1500.0f }, { "lowcutslope", 1.0f } })
        setParameter (dryCut, id, value);
    auto a = makeNoise (2, 512, 9), b = a;
    process (dryPlain, a);
    process (dryCut, b);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), 512 * sizeof (float)), 0);
}

// The host's automation moving both cuts across their ranges, block by block, and the switches that
// turn them on and off and change their slopes, on the audio thread: nothing allocates, nothing above
// 8 kHz comes out of a low tone through the room, and once both are back off the output is the plain
// processor's, to the bit.
TEST (WetCuts, AutomationAllocatesNothingAddsNoZipperAndOffIsThePlainSoundAgain)
{
    constexpr double rate = 48000.0;
    constexpr int length = 282 * 512; // three seconds, in whole blocks
    QuorlAudioProcessor plain, automated;
    wetOnly (plain, rate);
    wetOnly (automated, rate);
    juce::AudioBuffer<float> tone (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / rate));

    auto plainOutput = tone, automatedOutput = tone;
    long heapCalls = 0;
    for (int position = 0, b = 0; position < length; position += 512, ++b)
    {
        const double along = juce::jlimit (0.0, 1.0, position / rate); // a second of sweep, then off
        const bool on = position < 2 * 48000;
        setParameter (automated, "lowcut", on ? (float) (20.0 * std::pow (10.0, along)) : 20.0f);
        setParameter (automated, "highcut", on ? (float) (20000.0 * std::pow (0.25, along)) : 20000.0f);
        setParameter (automated, "lowcutslope", (float) ((b / 40) % 2));
        setParameter (automated, "highcutslope", (float) ((b / 30) % 2));
        juce::AudioBuffer<float> p (plainOutput.getArrayOfWritePointers(), 2, position, 512);
        juce::AudioBuffer<float> a (automatedOutput.getArrayOfWritePointers(), 2, position, 512);
        process (plain, p);
        const quorl::test::AllocationGuard guard;
        process (automated, a);
        heapCalls += guard.allocations() + guard.deallocations();
    }
    EXPECT_EQ (heapCalls, 0);
    const double toneEnergy = 0.125 * (2 * 48000 - 4800);
    juce::AudioBuffer<float> swept (automatedOutput.getArrayOfWritePointers(), 2, 0, 2 * 48000);
    EXPECT_LT (decibels (std::sqrt (energyAbove (swept, 8000.0, rate, 4800) / toneEnergy)), -100.0);
    // Off for longer than the fade, the output is the plain processor's.
    const int from = 2 * 48000 + 4800;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (plainOutput.getReadPointer (ch, from), automatedOutput.getReadPointer (ch, from),
                                (size_t) (length - from) * sizeof (float)),
                   0);
}
