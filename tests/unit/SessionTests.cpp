// What a session of many instances relies on: engines that spread their heavy blocks by schedule phase
// without changing what they play, and an instance that does no work on silence yet plays the sound
// after it exactly as if it had never stopped.
#include "OfflinePlayer.h"
#include "dsp/LoFiStage.h"
#include "dsp/PreDelayFlutter.h"
#include "dsp/WetShaping.h"
#include "engine/PartitionedConvolver.h"
#include "engine/SchedulePhases.h"
#include "engine/TickSchedule.h"
#include "player/RoomLoader.h"
#include "rooms/RoomFormats.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include <gtest/gtest.h>
#include <limits>

using quorl::PartitionedConvolver;
using namespace quorl::test;

namespace
{
constexpr int shallowCave = 0; // the default room
constexpr int longestRoom = quorl::assets::longestResponseRoom();
constexpr int tinCanTelephone = 27;
// The largest partition an engine uses (it starts 32768 taps in) and its period in 64-sample ticks.
constexpr int largestPartition = 16384;
constexpr int longestPeriod = largestPartition / quorl::PartitionPlan::headLength;

// Host block sizes, cycling: single samples, sizes that split ticks, a tick, large blocks, empty ones.
std::vector<int> varyingBlocks (int seed)
{
    juce::Random random (seed);
    std::vector<int> sizes;
    for (int i = 0; i < 211; ++i)
        sizes.push_back (random.nextBool() ? random.nextInt (130) : random.nextInt (4097));
    return sizes;
}

// Renders `input` through the engine block by block, asking `afterBlock` after each one; returns
// the output and how often the engine's processing allocated or freed.
struct Rendered
{
    juce::AudioBuffer<float> output;
    long heapCalls = 0;
};
Rendered render (PartitionedConvolver& engine, const juce::AudioBuffer<float>& input, const std::vector<int>& blocks,
                 const std::function<void()>& afterBlock = {})
{
    Rendered rendered{ juce::AudioBuffer<float> (input.getNumChannels(), input.getNumSamples()) };
    rendered.output.clear();
    for (int start = 0, b = 0; start < input.getNumSamples(); ++b)
    {
        const auto length = (size_t) std::min (blocks[(size_t) b % blocks.size()], input.getNumSamples() - start);
        const auto in = juce::dsp::AudioBlock<const float> (input).getSubBlock ((size_t) start, length);
        auto out = juce::dsp::AudioBlock<float> (rendered.output).getSubBlock ((size_t) start, length);
        {
            const AllocationGuard guard;
            engine.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
            rendered.heapCalls += guard.allocations() + guard.deallocations();
        }
        if (afterBlock)
            afterBlock();
        start += (int) length;
    }
    return rendered;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    float largest = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

// The first sample at which two channels differ in value (a zero's sign aside), or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i))
            return i;
    return -1;
}

// An independent reference: one output sample of the convolution in double precision, at the level
// the engine plays (JUCE's normalisation, which sums each channel's energy in single precision).
class DirectConvolution
{
public:
    explicit DirectConvolution (const juce::AudioBuffer<float>& r) : response (r)
    {
        float largestEnergy = 0.0f;
        for (int c = 0; c < response.getNumChannels(); ++c)
        {
            float energy = 0.0f;
            for (int i = 0; i < response.getNumSamples(); ++i)
                energy += response.getSample (c, i) * response.getSample (c, i);
            largestEnergy = std::max (largestEnergy, energy);
        }
        gain = 0.125f / std::sqrt (largestEnergy);
    }

    double at (const juce::AudioBuffer<float>& input, int channel, int t) const
    {
        const int responseChannel = std::min (channel, response.getNumChannels() - 1);
        double sum = 0.0;
        for (int k = 0; k <= std::min (t, response.getNumSamples() - 1); ++k)
            sum += (double) response.getSample (responseChannel, k) * input.getSample (channel, t - k);
        return gain * sum;
    }

private:
    const juce::AudioBuffer<float>& response;
    double gain = 1.0;
};

// Reaches every partition size, the largest from 32768 taps on, and ends in a loud tap: a contribution
// lost to a late schedule or to an engine stopping early shows far above rounding.
juce::AudioBuffer<float> loudToTheEnd()
{
    constexpr int length = 40000;
    auto response = makeNoise (2, length, 11, 1.0f);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < length; ++i)
            response.getWritePointer (c)[i] *= std::exp (-3.0f * (float) i / (float) length);
        response.setSample (c, length - 1, 0.5f);
    }
    return response;
}

struct Checked
{
    float largestDifference = 0.0f;
    float peak = 0.0f;
};

// Compares an output with the direct convolution at every `step`-th sample from `from` to `to`.
Checked compareWithDirect (const DirectConvolution& direct, const juce::AudioBuffer<float>& input,
                           const juce::AudioBuffer<float>& output, int channel, int from, int to, int step)
{
    Checked checked{ 0.0f, output.getMagnitude (channel, 0, output.getNumSamples()) };
    for (int t = from; t < std::min (to, output.getNumSamples()); t += step)
        checked.largestDifference =
            std::max (checked.largestDifference,
                      (float) std::abs (direct.at (input, channel, t) - output.getSample (channel, t)));
    return checked;
}
} // namespace

TEST (ConvolverPhase, EveryPhaseKeepsEveryDeadlineAndPlaysTheSameWithinAMillionthOfThePeak)
{
    // Each of the 256 phases of the longest period, each with other host block sizes: a deadline missed
    // anywhere would drop a partition's contribution, far more than the rounding that phases change.
    const auto response = loudToTheEnd();
    const auto input = makeNoise (2, response.getNumSamples() + 8192, 21);
    const DirectConvolution direct (response);

    PartitionedConvolver atPhaseZero (response);
    const auto reference = render (atPhaseZero, input, { 64 }).output;
    for (int c = 0; c < 2; ++c)
    {
        const auto checked = compareWithDirect (direct, input, reference, c, 0, input.getNumSamples(), 31);
        EXPECT_LE (checked.largestDifference, 1.0e-6f * checked.peak) << "phase 0, channel " << c;
    }

    for (int phase = 1; phase < longestPeriod; ++phase)
    {
        PartitionedConvolver engine (response, phase);
        const auto output =
            render (engine, input, phase % 2 == 0 ? std::vector<int>{ 64 } : varyingBlocks (phase)).output;
        for (int c = 0; c < 2; ++c)
            EXPECT_LE (largestDifference (output, reference, c),
                       1.0e-6f * reference.getMagnitude (c, 0, input.getNumSamples()))
                << "phase " << phase << ", channel " << c;
    }

    // Phases a whole period apart are one schedule.
    const std::pair<int, int> samePhases[] = { { 37, 37 + longestPeriod }, { longestPeriod - 1, -1 } };
    for (const auto& [phase, equivalent] : samePhases)
    {
        PartitionedConvolver a (response, phase), b (response, equivalent);
        EXPECT_EQ (firstDifference (render (a, input, { 64 }).output, render (b, input, { 64 }).output, 0), -1)
            << phase << " and " << equivalent;
    }
}

TEST (ConvolverPhase, TheLongestRoomPlaysTheSameAtThePhasesSuccessiveEnginesTake)
{
    const auto response = shapedRoomResponse (longestRoom);
    const auto input = makeNoise (2, response.getNumSamples() + 8192, 22);
    const DirectConvolution direct (response);

    PartitionedConvolver atPhaseZero (response);
    const auto reference = render (atPhaseZero, input, { 64 }).output;
    const auto checked = compareWithDirect (direct, input, reference, 1, 0, input.getNumSamples(), 1499);
    EXPECT_LE (checked.largestDifference, 1.0e-6f * checked.peak);

    quorl::SchedulePhases phases;
    phases.next(); // phase 0, the reference's
    for (const int phase : { phases.next(), phases.next() })
    {
        PartitionedConvolver engine (response, phase);
        const auto output = render (engine, input, varyingBlocks (phase)).output;
        for (int c = 0; c < 2; ++c)
            EXPECT_LE (largestDifference (output, reference, c),
                       1.0e-6f * reference.getMagnitude (c, 0, input.getNumSamples()))
                << "phase " << phase << ", channel " << c;
    }
}

TEST (ConvolverPhase, SixteenEnginesMadeInARowShareOutTheirTransformsEvenly)
{
    // Counted rather than timed. Whole, the largest transform of the longest room (32768 points) costs
    // several times an ordinary block's work; in pieces, no step is larger than 8192 points, and the
    // transforms of sixteen engines made in a row come to no block much above their average one. Two
    // instances take turns making engines, at the phases their room loaders hand out.
    const quorl::TickSchedule schedule (quorl::PartitionPlan (shapedRoomResponse (longestRoom).getNumSamples()));
    quorl::RoomLoader first ([] { return false; }), second ([] { return false; });
    std::vector<int> phases;
    for (int i = 0; i < 16; ++i)
        phases.push_back ((i % 2 == 0 ? first : second).nextSchedulePhase());

    double total = 0.0;
    int most = 0, largestStep = 0;
    for (int block = 0; block < longestPeriod; ++block)
    {
        int points = 0;
        for (const int phase : phases)
        {
            const auto work = schedule.getTickWork (block + phase);
            largestStep = std::max (largestStep, work.largestStep);
            points += work.transformPoints;
        }
        total += points;
        most = std::max (most, points);
    }
    EXPECT_EQ (largestStep, 8192);
    // Whole transforms come to 1.8 times the average; in pieces, 1.17.
    EXPECT_LE (most, 1.25 * total / longestPeriod);
}

TEST (ConvolverPhase, OfflineRendersPlayTheSameSamplesWhateverTheProcessBuiltBefore)
{
    // The renderer plays many files in one process, each as it would alone; a live instance made in
    // between takes the next phase of the sequence, which would change the offline render's rounding.
    const auto input = quorl::makeNoise (2, 48000, 5);
    const auto renderOffline = [&input]
    {
        quorl::OfflinePlayer player ({ 48000.0, 512, 2, true });
        return player.play (input, 24000);
    };
    const auto first = renderOffline();
    const quorl::OfflinePlayer live ({ 48000.0, 512, 2, false });
    const auto second = renderOffline();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < first.getNumSamples(); ++i)
            ASSERT_EQ (first.getSample (c, i), second.getSample (c, i)) << c << ", " << i;
}

TEST (ConvolverIdle, SoundAfterSilenceComesOutExactlyAsIfTheEngineHadNeverStopped)
{
    // The reference engine hears the same left side, but its right side never falls silent, so it
    // never stops; each side is convolved on its own, so its left output is what never stopping gives.
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> response;
        bool checkAgainstDirect;
    };
    Case cases[] = { { "longest room", shapedRoomResponse (longestRoom), true },
                     { "Tin Can Telephone", shapedRoomResponse (tinCanTelephone), false },
                     { "loud to the end", loudToTheEnd(), true } };

    for (auto& responseCase : cases)
    {
        const auto& response = responseCase.response;
        constexpr int before = 97 * 64, after = 3 * largestPartition + 1000;

        // The shortest silence after which the engine reports idle, to a block of 64.
        int shortestIdling = 0;
        {
            PartitionedConvolver probe (response);
            auto input = makeNoise (2, before + response.getNumSamples() + 4 * largestPartition, 30);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::clear (input.getWritePointer (c, before), input.getNumSamples() - before);
            int processed = 0;
            render (probe, input, { 64 },
                    [&]
                    {
                        processed += 64;
                        if (shortestIdling == 0 && probe.isIdle())
                            shortestIdling = processed - before;
                    });
            ASSERT_GT (shortestIdling, response.getNumSamples()) << responseCase.name;
        }

        struct Gap
        {
            int length;
            std::vector<int> blocks;
            int phase;
        };
        const Gap gaps[] = { { shortestIdling - 64, { 64 }, 0 },
                             { shortestIdling, { 64 }, 77 },
                             { shortestIdling + 5013, varyingBlocks (3), 200 },
                             { shortestIdling + 3 * largestPartition + 777, varyingBlocks (4), 0 } };
        for (const auto& gap : gaps)
        {
            const int total = before + gap.length + after;
            auto falling = makeNoise (2, total, 31);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::clear (falling.getWritePointer (c, before), gap.length);
            auto neverSilent = falling;
            neverSilent.copyFrom (1, 0, makeNoise (1, total, 32), 0, 0, total);

            PartitionedConvolver stopping (response, gap.phase), continuing (response, gap.phase);
            EXPECT_TRUE (stopping.isIdle()) << "an engine that has heard nothing has nothing to do";
            bool stopped = false, continuingStopped = false;
            const auto stoppingOut =
                render (stopping, falling, gap.blocks, [&] { stopped = stopped || stopping.isIdle(); });
            const auto continuingOut = render (continuing, neverSilent, gap.blocks,
                                               [&] { continuingStopped = continuingStopped || continuing.isIdle(); });

            const auto where = std::string (responseCase.name) + ", silence of " + std::to_string (gap.length);
            EXPECT_EQ (stopped, gap.length >= shortestIdling) << where;
            EXPECT_FALSE (stopping.isIdle()) << where;
            EXPECT_FALSE (continuingStopped) << where;
            EXPECT_EQ (firstDifference (stoppingOut.output, continuingOut.output, 0), -1) << where;
            EXPECT_EQ (stoppingOut.heapCalls, 0) << where;

            // Against the independent reference: around the shortest silence that idles, and every
            // sample as sound returns.
            if (responseCase.checkAgainstDirect && gap.length == shortestIdling)
            {
                const DirectConvolution direct (response);
                const int returns = before + gap.length;
                for (const auto& [from, to, step] :
                     { std::tuple{ 0, returns, 997 }, std::tuple{ returns, returns + 512, 1 },
                       std::tuple{ returns + 512, total, 211 } })
                {
                    const auto checked = compareWithDirect (direct, falling, stoppingOut.output, 0, from, to, step);
                    EXPECT_LE (checked.largestDifference, 1.0e-6f * checked.peak) << where << ", from " << from;
                }
            }
        }

        PartitionedConvolver engine (response);
        render (engine, makeNoise (2, 1000, 33), { 64 });
        EXPECT_FALSE (engine.isIdle());
        engine.reset();
        EXPECT_TRUE (engine.isIdle()) << "reset forgets everything, so nothing is left to play";
    }
}

namespace
{
// Runs `process (block, firstSample)` over the signal in place, in blocks of varying sizes.
template <typename Process> juce::AudioBuffer<float> runInBlocks (juce::AudioBuffer<float> signal, Process&& process)
{
    const auto blocks = varyingBlocks (5);
    for (int start = 0, b = 0; start < signal.getNumSamples(); ++b)
    {
        const int length = std::min (blocks[(size_t) b % blocks.size()], signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        process (block, start);
        start += length;
    }
    return signal;
}
} // namespace

TEST (ChainSilence, PreDelayLoFiPreampWidthAndMixPassSilenceOnExactlyAsSampleBySample)
{
    // The working copy of each stage hears the smallest denormal where the skipping one hears zeros:
    // the audio thread's denormal flags make arithmetic read it as zero, but a silence check does
    // not, so the working copy does every sample's work on what amounts to the same input.
    const juce::ScopedNoDenormals noDenormals;
    constexpr int sound = 6000, silence = 120000; // sound longer than the pre-delay, silence than its line
    const auto input = makeNoise (2, sound + silence + sound, 40);
    auto zeros = input, denormals = input;
    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::clear (zeros.getWritePointer (c, sound), silence);
        juce::FloatVectorOperations::fill (denormals.getWritePointer (c, sound),
                                           std::numeric_limits<float>::denorm_min(), silence);
    }
    const auto expectSame = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const char* stage)
    {
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (a, b, c), -1) << stage << ", channel " << c;
    };

    struct PreDelayRun
    {
        quorl::PreDelayFlutter stage;
        juce::SmoothedValue<float> gain{ 1.0f };
        bool wentQuiet = false; // so that the next silent block is skipped

        juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& signal)
        {
            stage.prepare ({ 48000.0, 4096, 2 });
            gain.reset (48000.0, 0.05);
            return runInBlocks (signal,
                                [this] (juce::AudioBuffer<float>& block, int start)
                                {
                                    // A gain ramp that starts once the line has fallen silent.
                                    if (start >= sound + 100000 && gain.getTargetValue() == 1.0f)
                                        gain.setTargetValue (0.5f);
                                    stage.process (block, block.getNumSamples(), 80.0f, 0.6f, 48000.0, gain);
                                    wentQuiet = wentQuiet || stage.lineIsSilent();
                                });
        }
    } preDelaySkipping, preDelayWorking;
    expectSame (preDelaySkipping.play (zeros), preDelayWorking.play (denormals), "pre-delay");
    EXPECT_EQ (preDelaySkipping.stage.flutterPhase, preDelayWorking.stage.flutterPhase);
    EXPECT_TRUE (preDelaySkipping.wentQuiet);
    EXPECT_FALSE (preDelayWorking.wentQuiet);

    struct LoFiRun
    {
        quorl::LoFiStage stage;
        juce::AudioBuffer<float> crushed{ 2, 4096 };
        bool wentQuiet = false; // so that the next silent block is skipped

        juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& signal)
        {
            stage.prepare (48000.0);
            return runInBlocks (signal,
                                [this] (juce::AudioBuffer<float>& block, int)
                                {
                                    stage.process (block, crushed, block.getNumSamples(), 0.7f);
                                    wentQuiet = wentQuiet || stage.isSettled();
                                });
        }
    } loFiSkipping, loFiWorking;
    expectSame (loFiSkipping.play (zeros), loFiWorking.play (denormals), "lo-fi");
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (loFiSkipping.stage.holdCounter[c], loFiWorking.stage.holdCounter[c]);
        EXPECT_EQ (loFiSkipping.stage.holdValue[c], loFiWorking.stage.holdValue[c]);
    }
    EXPECT_TRUE (loFiSkipping.wentQuiet);
    EXPECT_FALSE (loFiWorking.wentQuiet);

    const auto preamp = [] (juce::AudioBuffer<float>& block, int)
    { quorl::applyPreamp (block, block.getNumSamples(), 12.0f); };
    expectSame (runInBlocks (zeros, preamp), runInBlocks (denormals, preamp), "preamp");

    const auto width = [] (juce::AudioBuffer<float>& block, int)
    { quorl::applyWidth (block, block.getNumSamples(), 0.4f); };
    expectSame (runInBlocks (zeros, width), runInBlocks (denormals, width), "width");

    // The mix, with the same signal on both inputs and with a dry signal that never falls silent.
    for (const bool drySounds : { false, true })
    {
        const auto mix = [drySounds] (juce::AudioBuffer<float>& block, int start)
        {
            auto dry = drySounds ? makeNoise (2, block.getNumSamples(), start) : block;
            quorl::mixDryWet (block, dry, block.getNumSamples(), 0.3f);
        };
        expectSame (runInBlocks (zeros, mix), runInBlocks (denormals, mix), drySounds ? "mix, dry sounding" : "mix");
    }
}

TEST (ChainSilence, AnInstanceFedSilenceLeavesEveryStageIdleAndPlaysOnWhenSoundReturns)
{
    // Every stage engaged but the hiss, which would sound through silence.
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, 64);
    for (const auto& [id, value] : { std::pair{ "reverb", 100.0f },
                                     { "lofi", 50.0f },
                                     { "preamp", 6.0f },
                                     { "flutter", 50.0f },
                                     { "width", 80.0f } })
        setParameter (processor, id, value);
    ASSERT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), shallowCave);
    const auto* engine = processor.getRoomPlayer().getEngineHandover().getCurrentEngine();
    ASSERT_NE (engine, nullptr);

    const auto everyStageIdle = [&]
    { return processor.getSignalChain().getPreDelay().lineIsSilent() && processor.getSignalChain().getLoFi().isSettled() && engine->isIdle(); };
    juce::AudioBuffer<float> block (2, 64);
    const auto playSilence = [&] (int numBlocks)
    {
        float loudest = 0.0f;
        long heapCalls = 0;
        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            const AllocationGuard guard;
            process (processor, block);
            heapCalls += guard.allocations() + guard.deallocations();
            loudest = std::max (loudest, block.getMagnitude (0, 64));
        }
        EXPECT_EQ (heapCalls, 0);
        return loudest;
    };

    EXPECT_EQ (playSilence (10), 0.0f);
    EXPECT_TRUE (everyStageIdle()) << "an instance that has heard nothing has nothing to do";

    for (int b = 0; b < 100; ++b)
    {
        block = makeNoise (2, 64, b);
        process (processor, block);
    }
    EXPECT_FALSE (everyStageIdle());

    // The room's tail with the pre-delay's line and the engine's pipeline last under three seconds.
    EXPECT_GT (playSilence (3 * 48000 / 64), 0.0f) << "the room's tail plays out";
    EXPECT_TRUE (everyStageIdle());
    EXPECT_EQ (playSilence (10), 0.0f);

    float loudest = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        block = makeNoise (2, 64, 1000 + b);
        process (processor, block);
        loudest = std::max (loudest, block.getMagnitude (0, 64));
    }
    EXPECT_FALSE (engine->isIdle());
    EXPECT_GT (loudest, 0.01f);
}
