#include "dsp/LoFiStage.h"
#include "dsp/NoiseStage.h"
#include "dsp/PreDelayFlutter.h"
#include "dsp/TempoSync.h"
#include "dsp/WetShaping.h"
#include "support/ProcessorHarness.h"
#include <gtest/gtest.h>

using namespace quorl::test;

namespace
{
constexpr int tinCanTelephone = 27;

juce::SmoothedValue<float> unityGain()
{
    juce::SmoothedValue<float> gain (1.0f);
    gain.reset (48000.0, 0.0);
    return gain;
}

// Transposed direct form II, written out here so the stage is checked against the textbook filter.
struct ReferenceBiquad
{
    double b0, b1, b2, a1, a2, s1 = 0, s2 = 0;
    float process (float x)
    {
        const double out = b0 * x + s1;
        s1 = b1 * x - a1 * out + s2;
        s2 = b2 * x - a2 * out;
        return (float) out;
    }
};

ReferenceBiquad butterworth (double sampleRate, double corner)
{
    const double k = 1.0 / std::tan (juce::MathConstants<double>::pi * corner / sampleRate);
    const double c = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
    return { c, 2.0 * c, c, 2.0 * c * (1.0 - k * k), c * (1.0 - std::sqrt (2.0) * k + k * k) };
}
} // namespace

TEST (PreDelay, DelayInSamplesWithAndWithoutFlutter)
{
    EXPECT_EQ (quorl::PreDelayFlutter::delayInSamples (20.0f, 0.0f, 0.3f, 48000.0), 960.00006f);
    EXPECT_EQ (quorl::PreDelayFlutter::delayInSamples (20.0f, 1.0f, -1.0f, 48000.0), 960.00006f);
    EXPECT_NEAR (quorl::PreDelayFlutter::delayInSamples (20.0f, 1.0f, 1.0f, 48000.0), 1920.0f, 0.01f);
}

TEST (PreDelay, ImpulseComesOutAfterThePreDelayAndFlutterSwingsAtItsRate)
{
    quorl::PreDelayFlutter stage;
    stage.prepare ({ 48000.0, 4096, 2 });
    auto gain = unityGain();
    auto block = impulseBlock (2, 4096);
    stage.process (block, 4096, 20.0f, 0.0f, 48000.0, gain);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (block.getSample (c, 960), 1.0f, 1e-4f);
        EXPECT_NEAR (block.getMagnitude (c, 0, 960), 0.0f, 1e-6f);
    }

    // Flutter at 100: 3.5 Hz, so one cycle is 48000 / 3.5 samples, after which the phase is back.
    quorl::PreDelayFlutter flutter;
    flutter.prepare ({ 48000.0, 4096, 1 });
    juce::AudioBuffer<float> silence (1, 13714);
    silence.clear();
    flutter.process (silence, 13714, 20.0f, 1.0f, 48000.0, gain);
    EXPECT_NEAR (flutter.flutterPhase, 0.0f, 0.01f);
}

TEST (PreDelay, FlutterStaysWithinATurnAtRatesBelowItsOwnFrequency)
{
    // Below 3.5 Hz one step of the oscillator is more than a turn; at rates too small for a float the
    // step is infinite.
    for (double sampleRate : { 3.0, 1.0, 0.01, 1.0e-39 })
    {
        SCOPED_TRACE (sampleRate);
        quorl::PreDelayFlutter stage;
        stage.prepare ({ sampleRate, 64, 2 });
        auto gain = unityGain();
        auto block = makeNoise (2, 64, 3);
        stage.process (block, 64, 200.0f, 1.0f, sampleRate, gain);
        EXPECT_GE (stage.flutterPhase, 0.0f);
        EXPECT_LE (stage.flutterPhase, quorl::PreDelayFlutter::twoPi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i)));
    }
}

TEST (PreDelay, WithoutFlutterPlaysExactlyAsADelaySetAtEverySample)
{
    // The stage sets its delay once a block when flutter is off; the reference sets it every sample
    // from the oscillator, as flutter does, under a moving input gain and blocks of several sizes.
    constexpr double rate = 48000.0;
    constexpr float preDelayMs = 37.3f;
    const auto input = makeNoise (2, 20000, 41);

    quorl::PreDelayFlutter stage;
    stage.prepare ({ rate, 4096, 2 });
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference (
        quorl::PreDelayFlutter::maximumDelayAtConstruction);
    reference.setMaximumDelayInSamples ((int) (0.5 * rate + 0.5));
    reference.prepare ({ rate, 4096, 2 });
    juce::SmoothedValue<float> stageGain (1.0f), referenceGain (1.0f);
    stageGain.reset (rate, 0.05);
    referenceGain.reset (rate, 0.05);
    stageGain.setTargetValue (0.25f);
    referenceGain.setTargetValue (0.25f);

    auto played = input;
    float phase = 0.0f;
    const float phaseIncrement = quorl::PreDelayFlutter::twoPi * 0.1f / (float) rate;
    const int blocks[] = { 1, 64, 333, 4096, 7 };
    for (int start = 0, b = 0; start < input.getNumSamples(); ++b)
    {
        const int length = std::min (blocks[b % 5], input.getNumSamples() - start);
        juce::AudioBuffer<float> block (played.getArrayOfWritePointers(), 2, start, length);
        stage.process (block, length, preDelayMs, 0.0f, rate, stageGain);
        for (int i = start; i < start + length; ++i)
        {
            const float gain = referenceGain.getNextValue();
            reference.setDelay (quorl::PreDelayFlutter::delayInSamples (preDelayMs, 0.0f, std::sin (phase), rate));
            phase += phaseIncrement;
            if (phase > quorl::PreDelayFlutter::twoPi)
                phase -= quorl::PreDelayFlutter::twoPi;
            for (int c = 0; c < 2; ++c)
            {
                const float delayed = reference.popSample (c);
                reference.pushSample (c, gain * input.getSample (c, i));
                ASSERT_EQ (played.getSample (c, i), delayed) << "sample " << i << ", channel " << c;
            }
        }
        start += length;
    }
    EXPECT_EQ (stage.flutterPhase, phase) << "the oscillator runs on, for when flutter is turned up";
}

// A pre-delay asked to glide moves to its new length evenly, no faster than half a second a second, so
// a tone through it bends in pitch, never steps and never runs backwards; the first block after prepare
// starts at its length, and without a glide the length is taken at once.
TEST (PreDelay, GlidesEvenlyToANewLengthWhenAskedTo)
{
    constexpr double rate = 48000.0;
    const int glideSamples = (int) std::ceil (quorl::PreDelayFlutter::glideSecondsBetween (125.0f, 375.0f) * rate);
    ASSERT_EQ (glideSamples, 24000) << "250 ms more at half a second a second";
    EXPECT_EQ (quorl::PreDelayFlutter::glideSecondsBetween (250.0f, 300.0f), 0.25) << "a quarter of a second at least";
    const auto delayAt = [] (float ms) { return quorl::PreDelayFlutter::delayInSamples (ms, 0.0f, 0.0f, rate); };
    for (const float flutter : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (flutter);
        quorl::PreDelayFlutter stage;
        stage.prepare ({ rate, 512, 2 });
        auto gain = unityGain();
        juce::AudioBuffer<float> tone (2, 512 + 2 * glideSamples);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f));

        // 125 ms, then 375 ms: the read position slows to half the tone's pace, so the tone comes out no
        // faster than it went in.
        float largestStep = 0.0f, previous = 0.0f;
        for (int start = 0; start < tone.getNumSamples(); start += 512)
        {
            const int length = std::min (512, tone.getNumSamples() - start);
            juce::AudioBuffer<float> part (tone.getArrayOfWritePointers(), 2, start, length);
            stage.process (part, length, start == 0 ? 125.0f : 375.0f, flutter, rate, gain, true);
            if (start == 0)
            {
                EXPECT_FALSE (stage.isGliding()) << "the first block starts at its length";
                if (flutter == 0.0f)
                {
                    EXPECT_EQ (stage.preDelayLine.getDelay(), delayAt (125.0f));
                }
            }
            if (flutter == 0.0f && start > 0)
            {
                const float along = std::min (1.0f, (float) start / (float) glideSamples);
                EXPECT_NEAR (stage.preDelayLine.getDelay(), delayAt (125.0f + 250.0f * along), 0.05f) << start;
            }
            for (int i = 0; i < length; ++i)
            {
                if (start + i > 0)
                    largestStep = std::max (largestStep, std::abs (part.getSample (0, i) - previous));
                previous = part.getSample (0, i);
            }
        }
        EXPECT_FALSE (stage.isGliding());
        EXPECT_LT (largestStep, 0.5f * 0.05f * 1.1f); // flutter on its own bends the pitch by a few percent
        if (flutter == 0.0f)
        {
            EXPECT_EQ (stage.preDelayLine.getDelay(), delayAt (375.0f));
        }

        // Without a glide the new length comes at once.
        auto block = makeNoise (2, 512, 6);
        stage.process (block, 512, 20.0f, flutter, rate, gain);
        EXPECT_FALSE (stage.isGliding());
        if (flutter == 0.0f)
        {
            EXPECT_EQ (stage.preDelayLine.getDelay(), delayAt (20.0f));
        }
    }
}

TEST (PreDelay, TheLineHoldsTheLongestPreDelayInTimeWithTheSongAndFlutterOnTop)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        quorl::PreDelayFlutter stage;
        stage.prepare ({ rate, 512, 2 });
        const float longest = quorl::PreDelayFlutter::delayInSamples (
            (float) quorl::longestSyncedPreDelaySeconds * 1000.0f, 1.0f, 1.0f, rate);
        EXPECT_GE ((float) stage.preDelayLine.getMaximumDelayInSamples(), longest) << rate;
        EXPECT_LT ((float) stage.preDelayLine.getMaximumDelayInSamples(), longest + 2.0f) << rate;
    }
}

TEST (LoFi, QuantiserRoundsToNearestStepHalvesAwayFromZero)
{
    const std::pair<float, float> cases[] = { { 0.5f, 0.5f },
                                              { 0.3f, 0.296875f },
                                              { -0.3f, -0.296875f },
                                              { 1.0f / 256, 1.0f / 128 },
                                              { -1.0f / 256, -1.0f / 128 },
                                              { 1.5f, 1.5f },
                                              { 0.0f, 0.0f } };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (quorl::LoFiStage::quantise (in), out) << in;
}

TEST (LoFi, HoldsEveryEighthSampleAcrossBlocks)
{
    // Blocks of three samples straddle the holds; the stream 1, 2, 3, ... is held at 1, 9, 17.
    quorl::LoFiStage stage;
    stage.prepare (48000.0);
    juce::AudioBuffer<float> crushed (2, 3);
    for (int first = 0; first < 24; first += 3)
    {
        juce::AudioBuffer<float> block (2, 3);
        block.clear();
        for (int i = 0; i < 3; ++i)
            block.setSample (0, i, (float) (first + i + 1));
        stage.process (block, crushed, 3, 0.0f);
        const int last = first + 2;
        EXPECT_EQ (stage.holdValue[0], (float) (1 + 8 * (last / 8))) << "after sample " << last;
        EXPECT_EQ (stage.holdCounter[0], 8 - last % 8) << "after sample " << last;
    }

    // One channel (a second would share the filter state at block ends) comes out the same whether the
    // stream arrives in one block or in blocks of three.
    quorl::LoFiStage whole, inThrees;
    whole.prepare (48000.0);
    inThrees.prepare (48000.0);
    const auto input = makeNoise (1, 24, 12);
    auto wholeBlock = input;
    juce::AudioBuffer<float> wholeCrushed (2, 24);
    whole.process (wholeBlock, wholeCrushed, 24, 1.0f);
    for (int first = 0; first < 24; first += 3)
    {
        juce::AudioBuffer<float> block (1, 3);
        block.copyFrom (0, 0, input, 0, first, 3);
        inThrees.process (block, crushed, 3, 1.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (block.getSample (0, i), wholeBlock.getSample (0, first + i)) << first + i;
    }
}

TEST (LoFi, FilterIsAStableButterworthAtEveryRate)
{
    struct Case
    {
        double sampleRate, corner;
    };
    const Case cases[] = { { 48000.0, 8000.0 }, { 44100.0, 8000.0 },  { 96000.0, 8000.0 },
                           { 16000.0, 7200.0 }, { 11025.0, 4961.25 }, { 8000.0, 3600.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        quorl::LoFiStage stage;
        stage.prepare (c.sampleRate);
        EXPECT_DOUBLE_EQ (quorl::LoFiStage::cornerFrequency (c.sampleRate), c.corner);
        const auto expected = butterworth (c.sampleRate, c.corner);
        const auto coefficients = stage.loFiFilter.getCoefficients();
        const float* k = coefficients.coefficients;
        EXPECT_NEAR (k[0], expected.b0, 1e-6);
        EXPECT_NEAR (k[1], expected.b1, 1e-6);
        EXPECT_NEAR (k[2], expected.b2, 1e-6);
        EXPECT_NEAR (k[3], expected.a1, 1e-6);
        EXPECT_NEAR (k[4], expected.a2, 1e-6);
        EXPECT_LT (std::abs (k[4]), 1.0f);
        EXPECT_LT (std::abs (k[3]), 1.0f + k[4]);

        auto block = makeNoise (2, 8192, 5, 1.0f);
        juce::AudioBuffer<float> crushed (2, 8192);
        stage.process (block, crushed, 8192, 1.0f);
        EXPECT_LT (block.getMagnitude (0, 8192), 4.0f);
    }
}

TEST (LoFi, MixZeroLeavesTheBlockAndMixOneMatchesTheReferenceSampler)
{
    quorl::LoFiStage dryStage;
    dryStage.prepare (48000.0);
    const auto input = makeNoise (2, 500, 8);
    auto untouched = input;
    juce::AudioBuffer<float> crushed (2, 500);
    dryStage.process (untouched, crushed, 500, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ (untouched.getSample (c, i), input.getSample (c, i));
    EXPECT_NE (dryStage.holdValue[0], 0.0f) << "the stage keeps running at mix 0";

    quorl::LoFiStage stage;
    stage.prepare (48000.0);
    auto wet = input;
    stage.process (wet, crushed, 500, 1.0f);

    // One filter state shared by both channels, channel 0 first.
    auto reference = butterworth (48000.0, 8000.0);
    for (int c = 0; c < 2; ++c)
    {
        float hold = 0.0f;
        for (int i = 0; i < 500; ++i)
        {
            if (i % 8 == 0)
                hold = input.getSample (c, i);
            const float expected = reference.process (std::round (hold * 128.0f) / 128.0f);
            ASSERT_NEAR (wet.getSample (c, i), expected, 1e-5f) << c << ", " << i;
        }
    }
}

TEST (Preamp, ThresholdAndDrive)
{
    struct Case
    {
        float decibels, drive;
        bool applied;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, false }, { 0.01f, 1.0f, false }, { 0.02f, 1.0011520f, true }, { 24.0f, 3.9810717f, true }
    };
    for (const auto& c : cases)
    {
        auto block = makeNoise (2, 64, 2, 0.9f);
        const auto input = block;
        quorl::applyPreamp (block, 64, c.decibels);
        for (int i = 0; i < 64; ++i)
        {
            const float x = input.getSample (1, i);
            EXPECT_FLOAT_EQ (block.getSample (1, i), c.applied ? std::tanh (c.drive * x) : x) << c.decibels;
        }
    }
}

TEST (Noise, AmountThresholdAmplitudeAndCentredImage)
{
    struct Case
    {
        float amount, amplitude;
    };
    for (const auto& c : { Case{ 0.0001f, 0.0f }, Case{ 0.0002f, 0.000004f }, Case{ 1.0f, 0.02f } })
    {
        quorl::NoiseStage stage;
        stage.prepare();
        juce::AudioBuffer<float> block (2, 4096);
        block.clear();
        stage.process (block, 4096, c.amount);
        EXPECT_LE (block.getMagnitude (0, 4096), c.amplitude) << c.amount;
        if (c.amplitude > 0.0f)
        {
            EXPECT_GT (block.getMagnitude (0, 4096), 0.9f * c.amplitude);
        }
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (block.getSample (0, i), block.getSample (1, i));
    }
}

TEST (Width, ZeroFoldsToTheMeanAndOneLeavesItAlone)
{
    auto block = makeNoise (2, 64, 3);
    const auto input = block;
    quorl::applyWidth (block, 64, 0.0f);
    for (int i = 0; i < 64; ++i)
    {
        const float mean = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
        EXPECT_FLOAT_EQ (block.getSample (0, i), mean);
        EXPECT_FLOAT_EQ (block.getSample (1, i), mean);
    }
    auto unchanged = input;
    quorl::applyWidth (unchanged, 64, 1.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (unchanged.getSample (0, i), input.getSample (0, i), 1e-7f);
}

TEST (Chain, ReverbZeroIsInputTimesInputGainTimesRampedOutputGain)
{
    QuorlAudioProcessor processor;
    const std::pair<const char*, float> settings[] = { { "reverb", 0.0f },    { "noise", 0.0f },  { "input", 6.0f },
                                                       { "output", -12.0f },  { "lofi", 100.0f }, { "preamp", 24.0f },
                                                       { "flutter", 100.0f }, { "width", 0.0f } };
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);
    prepareLikeHost (processor, 48000.0, 480);

    const float inputGain = std::pow (10.0f, 6.0f / 20.0f);
    const float outputTarget = std::pow (10.0f, -12.0f / 20.0f);
    juce::int64 seed = 1;
    for (int blockIndex = 0; blockIndex < 4; ++blockIndex)
    {
        auto block = makeNoise (2, 480, seed++);
        const auto input = block;
        process (processor, block);
        for (int i = 0; i < 480; ++i)
        {
            const int n = blockIndex * 480 + i + 1; // ramps reach their target after 960 samples
            const float outputGain = n >= 960 ? outputTarget : 1.0f + (outputTarget - 1.0f) * (float) n / 960.0f;
            for (int c = 0; c < 2; ++c)
            {
                const float expected = input.getSample (c, i) * inputGain * outputGain;
                ASSERT_NEAR (block.getSample (c, i), expected, 1e-6f + 1e-4f * std::abs (expected))
                    << "block " << blockIndex << " sample " << i;
            }
        }
    }
}

TEST (Chain, ReverbHundredRemovesTheDryPath)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "reverb", 100.0f);
    setParameter (processor, "predelay", 20.0f);
    prepareLikeHost (processor, 48000.0, 512);
    auto block = impulseBlock (2, 512);
    process (processor, block);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f); // the wet path is still inside the pre-delay
}

TEST (Chain, MonoInputFeedsBothChannels)
{
    const auto render = [] (bool monoInput)
    {
        QuorlAudioProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.setBusesLayout (layout));
        setParameter (processor, "predelay", 1.0f);
        prepareLikeHost (processor, 48000.0, 256);
        juce::AudioBuffer<float> out (2, 1024);
        for (int b = 0; b < 4; ++b)
        {
            auto block = makeNoise (2, 256, 40 + b);
            if (monoInput)
                block.applyGain (1, 0, 256, -3.0f); // whatever sits there is not input
            else
                block.copyFrom (1, 0, block, 0, 0, 256);
            process (processor, block);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * 256, block, c, 0, 256);
        }
        return out;
    };

    const auto mono = render (true);
    const auto dualMono = render (false);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR (mono.getSample (c, i), dualMono.getSample (c, i), 1e-6f) << c << ", " << i;
}

TEST (Chain, EmptyBlockChangesNothing)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "flutter", 50.0f);
    setParameter (processor, "output", -6.0f);
    prepareLikeHost (processor, 48000.0, 512);
    auto block = makeNoise (2, 100, 1);
    process (processor, block);
    const float phase = processor.getSignalChain().getPreDelay().flutterPhase;
    const float gain = processor.getSignalChain().getOutputGain().getCurrentValue();
    juce::AudioBuffer<float> empty (2, 0);
    process (processor, empty);
    EXPECT_EQ (processor.getSignalChain().getPreDelay().flutterPhase, phase);
    EXPECT_EQ (processor.getSignalChain().getOutputGain().getCurrentValue(), gain);
}

TEST (Chain, OutputStaysFiniteAndBoundedAtEveryExtreme)
{
    const std::vector<std::pair<const char*, float>> lows = { { "reverb", 0 },   { "lofi", 0 },   { "input", -24 },
                                                              { "predelay", 1 }, { "length", 1 }, { "width", 0 },
                                                              { "preamp", 0 },   { "noise", 0 },  { "flutter", 0 },
                                                              { "output", -24 } };
    const std::vector<std::pair<const char*, float>> highs = {
        { "reverb", 100 }, { "lofi", 100 },  { "input", 24 },  { "predelay", 200 }, { "length", 100 },
        { "width", 100 },  { "preamp", 24 }, { "noise", 100 }, { "flutter", 100 },  { "output", 24 }
    };
    for (const auto* settings : { &lows, &highs })
        for (double sampleRate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (int blockSize : { 1, 32, 64, 512, 4096 })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");
                QuorlAudioProcessor processor;
                setParameter (processor, "space", (float) tinCanTelephone);
                for (const auto& [id, value] : *settings)
                    setParameter (processor, id, value);
                prepareLikeHost (processor, sampleRate, blockSize);
                float peak = 0.0f;
                for (int done = 0; done < 8192; done += blockSize)
                {
                    auto block = makeNoise (2, blockSize, done, 1.0f);
                    process (processor, block);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float v = block.getSample (c, i);
                            ASSERT_TRUE (std::isfinite (v));
                            peak = std::max (peak, std::abs (v));
                        }
                }
                EXPECT_LT (peak, 1000.0f);
            }
}

TEST (Chain, ValuesThatAreNotFiniteNumbersNeverReachTheMix)
{
    // NaN for the pre-delay once made its read index INT_MIN, and NaN for a gain or mix made every sample
    // NaN. Each parameter in turn gets NaN, +inf and -inf, normalised as VST3 hosts send them and plain
    // as the LV2 wrapper converts them, between blocks of noise at full scale.
    const char* const ids[] = { "reverb", "lofi",  "input",   "predelay", "length", "width",
                                "preamp", "noise", "flutter", "space",    "output" };
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (double sampleRate : { 8000.0, 48000.0, 192000.0 })
        for (int blockSize : { 1, 480, 4096 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");
            QuorlAudioProcessor processor;
            setParameter (processor, "space", (float) tinCanTelephone);
            for (const auto* id : { "lofi", "preamp", "noise", "flutter" })
                setParameter (processor, id, 50.0f);
            setParameter (processor, "predelay", std::numeric_limits<float>::quiet_NaN()); // before prepare, too
            prepareLikeHost (processor, sampleRate, blockSize);

            juce::int64 seed = 0;
            for (const auto* id : ids)
                for (const float value : hostile)
                    for (const bool plain : { false, true })
                    {
                        auto* parameter = processor.apvts.getParameter (id);
                        const float before = getParameter (processor, id);
                        parameter->setValueNotifyingHost (plain ? parameter->convertTo0to1 (value) : value);
                        ASSERT_EQ (getParameter (processor, id), before) << id << " = " << value;

                        for (int done = 0; done < 1024; done += blockSize)
                        {
                            auto block = makeNoise (2, blockSize, ++seed, 1.0f);
                            process (processor, block);
                            for (int c = 0; c < 2; ++c)
                                for (int i = 0; i < blockSize; ++i)
                                    ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << id << " = " << value;
                        }
                    }
        }
}
