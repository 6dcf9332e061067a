#include "engine/AlignedMemory.h"
#include "engine/PartitionedConvolver.h"
#include "engine/RealFft.h"
#include "processor/PluginProcessor.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomTable.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/SystemCallGuard.h"
#include <fftw3.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using quorl::PartitionedConvolver;
using quorl::PartitionPlan;
using quorl::test::shapedRoomResponse;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int longestRoom = quorl::assets::longestResponseRoom();

juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Noise under an exponential decay, like a small room's tail.
juce::AudioBuffer<float> decayingNoise (int numChannels, int numSamples, float amplitude = 1.0f)
{
    auto buffer = noise (numChannels, numSamples, 11, amplitude);
    // The envelope falls from 1 at the first sample through exp(-2), about 0.135, halfway, to
    // nearly exp(-4), about 0.018, at the end. It depends on the length, so responses of different
    // sizes have the same shape.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.getWritePointer (c)[i] *= std::exp (-4.0f * (float) i / (float) numSamples);
    return buffer;
}

// The name ends up in the test's name. The response is built only when its test calls make, so
// listing the cases decodes no audio.
struct ResponseCase
{
    std::string name;
    std::function<juce::AudioBuffer<float>()> make;
};

// GoogleTest rejects spaces and punctuation in parameter names, so only letters and digits are
// kept: "Shallow Cave" becomes "ShallowCave". The cast matters because isalnum is undefined for
// negative char values. Names that differ only in dropped characters would collide.
std::string identifier (const std::string& text)
{
    std::string result;
    for (const char c : text)
        if (std::isalnum ((unsigned char) c))
            result += c;
    return result;
}

std::vector<ResponseCase> responseCases()
{
    std::vector<ResponseCase> cases;
    for (int room = 0; room < numRooms; ++room)
        cases.push_back ({ identifier (roomTable[room].name), [room] { return shapedRoomResponse (room); } });

    // Shapes the rooms do not have: one channel for both sides, sizes around the directly applied
    // head, a third channel to ignore, nothing at all, and too little energy to normalise.
    cases.push_back ({ "MonoResponse", [] { return decayingNoise (1, 20000); } });
    cases.push_back ({ "ShorterThanHead", [] { return decayingNoise (2, 10); } });
    cases.push_back ({ "ExactlyHead", [] { return decayingNoise (2, PartitionPlan::headLength); } });
    cases.push_back ({ "OneBeyondHead", [] { return decayingNoise (2, PartitionPlan::headLength + 1); } });
    cases.push_back ({ "ThreeChannels", [] { return decayingNoise (3, 5000); } });
    cases.push_back ({ "Empty", [] { return juce::AudioBuffer<float> (2, 0); } });
    cases.push_back ({ "BelowNormalisationThreshold", [] { return decayingNoise (2, 300, 1.0e-6f); } });
    return cases;
}

// The function maps a block's index to its length. It may return 0, but a pattern returning
// nothing else would keep render from ever ending, since an empty block does not advance the
// position.
struct BlockPattern
{
    std::string name;
    std::function<int (int blockIndex)> size;
};

BlockPattern fixedBlocks (int size)
{
    return { std::to_string (size), [size] (int) { return size; } };
}

// The varying pattern must stay last: several tests take it with back().
std::vector<BlockPattern> blockPatterns()
{
    // Sizes change every block: mostly small, some up to the largest a host sends, some empty.
    auto sizes = std::make_shared<std::vector<int>>();
    // The seed is fixed, so a failure repeats with the same sizes. Half the draws on average give
    // 0 to 129 and the others 0 to 8192.
    juce::Random random (42);
    for (int i = 0; i < 997; ++i)
        sizes->push_back (random.nextBool() ? random.nextInt (130) : random.nextInt (8193));

    // The lambda shares ownership of the table, so it stays valid after this function returns and
    // when the pattern is copied. The sequence starts over after 997 blocks: block 997 gets the
    // size of block 0.
    return { fixedBlocks (1),    fixedBlocks (7),
             fixedBlocks (64),   fixedBlocks (480),
             fixedBlocks (4096), { "Varying", [sizes] (int i) { return (*sizes)[(size_t) i % sizes->size()]; } } };
}

// Works on views into both buffers and copies no samples, which lets the guarded tests call it.
// The range from start to start + length must lie within both buffers.
void processBlock (PartitionedConvolver& engine, const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out,
                   int start, int length)
{
    const auto input = juce::dsp::AudioBlock<const float> (in).getSubBlock ((size_t) start, (size_t) length);
    auto output = juce::dsp::AudioBlock<float> (out).getSubBlock ((size_t) start, (size_t) length);
    engine.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
}

juce::AudioBuffer<float> render (PartitionedConvolver& engine, const juce::AudioBuffer<float>& input,
                                 const BlockPattern& pattern)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    // A new JUCE buffer holds undefined samples, so clearing makes anything the engine fails to
    // write show up as silence rather than as random data.
    output.clear();
    // The block index advances even when a block is empty, so the next pass asks for the next size
    // at the same position.
    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        // The last block is cut to what is left: with 100 samples to go, a pattern size of 480
        // becomes 100.
        const int length = std::min (pattern.size (block), input.getNumSamples() - start);
        processBlock (engine, input, output, start, length);
        start += length;
    }
    return output;
}

// JUCE's engine with the same response, settled: loaded before it is prepared, so the response is in
// place at once, then reset so that no fade-in from a placeholder is left.
juce::AudioBuffer<float> renderReference (const juce::AudioBuffer<float>& response,
                                          const juce::AudioBuffer<float>& input)
{
    constexpr int blockSize = 4096;
    juce::dsp::Convolution reference;
    // Loading takes the buffer by move, while the caller still needs its response.
    auto copy = response;
    // Trimming is off so that the response keeps its full length, which the size check below
    // relies on. The response's rate equals the processing rate, so it is not resampled either.
    reference.loadImpulseResponse (std::move (copy), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                   juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
    reference.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) input.getNumChannels() });

    const int expectedSize = std::max (1, response.getNumSamples());
    juce::AudioBuffer<float> scratch (input.getNumChannels(), blockSize);
    // JUCE builds the response on a background thread and picks it up while processing, so blocks
    // are run until the size matches. After 10000 tries of at least 1 ms each the loop gives up
    // and the check below reports the size it found.
    for (int waited = 0; reference.getCurrentIRSize() != expectedSize && waited < 10000; ++waited)
    {
        juce::dsp::AudioBlock<float> block (scratch);
        reference.process (juce::dsp::ProcessContextReplacing<float> (block));
        juce::Thread::sleep (1);
    }
    EXPECT_EQ (reference.getCurrentIRSize(), expectedSize);
    reference.reset();

    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto length = (size_t) std::min (blockSize, input.getNumSamples() - start);
        const auto in = juce::dsp::AudioBlock<const float> (input).getSubBlock ((size_t) start, length);
        auto out = juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, length);
        reference.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
    }
    return output;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

// The first buffer sets the range, so the second must have at least as many channels and samples.
// A result of exactly 0 means the samples compare equal.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// Input long enough for every tap of the response to meet it, different on each side.
juce::AudioBuffer<float> inputFor (const juce::AudioBuffer<float>& response)
{
    // For a response of 20000 taps this gives 28192 frames, so the last 8192 or so are computed
    // with the whole response in play.
    return noise (2, response.getNumSamples() + 8192, 5);
}

// Failures name the case rather than dumping its bytes.
void PrintTo (const ResponseCase& responseCase, std::ostream* os)
{
    *os << responseCase.name;
}

class ConvolverAgreement : public testing::TestWithParam<ResponseCase>
{
};
} // namespace

// One test per response: its reference is rendered once and every block pattern is held against it.
TEST_P (ConvolverAgreement, MatchesJuceConvolutionWithinAThousandthOfAPercentOfItsPeak)
{
    const auto response = GetParam().make();
    const auto input = inputFor (response);
    const auto reference = renderReference (response, input);
    const float referencePeak = peak (reference);
    ASSERT_GT (referencePeak, 0.0f);

    for (const auto& pattern : blockPatterns())
    {
        SCOPED_TRACE ("blocks " + pattern.name);
        PartitionedConvolver engine (response);
        EXPECT_EQ (engine.getCurrentIRSize(), std::max (1, response.getNumSamples()));
        EXPECT_LE (largestDifference (render (engine, input, pattern), reference), 1.0e-5f * referencePeak);
    }
}

INSTANTIATE_TEST_SUITE_P (RoomsAndShapes, ConvolverAgreement, testing::ValuesIn (responseCases()),
                          [] (const testing::TestParamInfo<ResponseCase>& testCase) { return testCase.param.name; });

TEST (Convolver, MatchesADirectConvolutionAroundEveryPartitionEdge)
{
    // An independent reference in double precision. The normalisation is JUCE's, written out here: it
    // sums each channel's energy sample by sample in single precision, which for the longest room
    // lands 0.07 % away from the exact sum, so an exact sum would not be the same level.
    const auto response = shapedRoomResponse (longestRoom);
    const auto input = noise (2, response.getNumSamples() + 4096, 9);
    float largestEnergy = 0.0f;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        float energy = 0.0f;
        for (int i = 0; i < response.getNumSamples(); ++i)
            energy += response.getSample (c, i) * response.getSample (c, i);
        largestEnergy = std::max (largestEnergy, energy);
    }
    const double gain = 0.125f / std::sqrt (largestEnergy);

    PartitionedConvolver engine (response);
    const auto output = render (engine, input, blockPatterns().back());

    std::vector<int> times{ 0, 1, response.getNumSamples() - 1, response.getNumSamples(), input.getNumSamples() - 1 };
    for (const auto& size : engine.getPlan().getLevels())
        for (int k = 0; k < size.count; ++k)
            for (const int offset : { -1, 0, 1 })
                times.push_back (size.firstTap + k * size.length + offset);

    const float outputPeak = peak (output);
    for (const int t : times)
    {
        if (t < 0 || t >= input.getNumSamples())
            continue;
        for (int c = 0; c < 2; ++c)
        {
            double expected = 0.0;
            for (int k = 0; k <= std::min (t, response.getNumSamples() - 1); ++k)
                expected += (double) response.getSample (c, k) * input.getSample (c, t - k);
            EXPECT_NEAR (output.getSample (c, t), gain * expected, 1.0e-5 * outputPeak)
                << "channel " << c << ", sample " << t;
        }
    }
}

TEST (Convolver, ResetForgetsEverythingHeardBefore)
{
    const auto response = shapedRoomResponse (14);
    const auto before = noise (2, 50000, 1);
    const auto after = noise (2, 70000, 2);
    const auto pattern = blockPatterns().back();

    PartitionedConvolver used (response), fresh (response);
    render (used, before, pattern);
    used.reset();

    EXPECT_EQ (largestDifference (render (used, after, pattern), render (fresh, after, pattern)), 0.0f);
}

TEST (Convolver, ProcessingBlocksOfEverySizeNeverAllocatesOrFrees)
{
    PartitionedConvolver engine (shapedRoomResponse (longestRoom));
    const auto input = noise (2, 600000, 3);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    const auto pattern = blockPatterns().back();

    const quorl::test::AllocationGuard guard;
    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        const int length = std::min (pattern.size (block), input.getNumSamples() - start);
        processBlock (engine, input, output, start, length);
        start += length;
    }
    engine.reset();
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.deallocations(), 0);
}

TEST (Convolver, AudioThreadWorkMakesNoSystemCalls)
{
    // Neither the engine alone nor the whole plug-in, while it crossfades between two engines,
    // sleeps, waits on a lock, wakes a thread or asks the kernel for memory.
    PartitionedConvolver engine (shapedRoomResponse (longestRoom));
    const auto input = noise (2, 200000, 4);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    const auto pattern = blockPatterns().back();
    const auto runEngine = [&]
    {
        for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
        {
            const int length = std::min (pattern.size (block), input.getNumSamples() - start);
            processBlock (engine, input, output, start, length);
            start += length;
        }
    };

    QuorlAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, 512);
    processor.prepareToPlay (sampleRate, 512);
    const auto pluginInput = noise (2, 400 * 512, 6);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto runPlugin = [&]
    {
        for (int start = 0; start < pluginInput.getNumSamples(); start += 512)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, pluginInput, c, start, 512);
            processor.processBlock (block, midi);
        }
    };

    runEngine();
    runPlugin();
    // A room delivered by the loader: the copy picks it up and crossfades while it is watched.
    processor.getRoomPlayer().startRoomLoad (quorl::RoomId::builtIn (longestRoom));
    for (int i = 0; i < 10000 && ! processor.getRoomPlayer().hasBuiltRoomWaiting(); ++i)
        juce::Thread::sleep (1);
    ASSERT_TRUE (processor.getRoomPlayer().hasBuiltRoomWaiting());

    // The filter is live: a sleep is caught.
    const auto sleeping =
        quorl::test::runWithoutSystemCalls ([] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
    if (sleeping == quorl::test::SystemCallCheck::notSupported)
        GTEST_SKIP() << "system calls cannot be filtered on this platform or build";
    ASSERT_EQ (sleeping, quorl::test::SystemCallCheck::madeOne);

    const std::pair<const char*, std::function<void()>> cases[] = { { "engine alone", runEngine },
                                                                    { "plug-in crossfading", runPlugin } };
    for (const auto& [name, work] : cases)
        EXPECT_EQ (quorl::test::runWithoutSystemCalls (work), quorl::test::SystemCallCheck::none) << name;
    processor.releaseResources();
}

#if defined(__GLIBC__)
namespace
{
// What the heap holds for live objects, once engines' memory kept for reuse is given back.
size_t heapInUse()
{
    quorl::AlignedFloats::releaseKeptBlocks();
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace
#endif

TEST (ConvolverLifecycle, RoomAndLengthAutomationBuildsCrossfadesAndRetiresEnginesWithoutLeaking)
{
    constexpr int blockSize = 512;
    constexpr int numBlocks = 4000;
    const int rooms[] = { 3, longestRoom, 27, 14, 0, 16, 29 };

    const auto playAutomation = [&] (int& installs, long& audioThreadHeapCalls, bool& allFinite)
    {
        QuorlAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        auto* space = processor.apvts.getParameter ("space");
        auto* length = processor.apvts.getParameter ("length");
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            const int step = b / 40;
            if (b % 40 == 0)
            {
                switch (step % 3)
                {
                case 0: // host automation of the room, from a thread that is not the message thread
                {
                    const float value = space->convertTo0to1 ((float) rooms[step % 7]);
                    std::thread ([&] { space->setValueNotifyingHost (value); }).join();
                    break;
                }
                case 1: // the length knob, turned on the audio thread
                    length->setValueNotifyingHost (length->convertTo0to1 ((float) (20 + (step * 7) % 80)));
                    break;
                default: // a room chosen in the editor
                    space->setValueNotifyingHost (space->convertTo0to1 ((float) rooms[(step + 3) % 7]));
                    break;
                }
            }
            // Lets each load finish, so that every request is heard.
            for (int i = 0; i < 10000 && (! processor.getRoomPlayer().getPendingRoom().isNone() ||
                                          processor.getRoomPlayer().isLoading());
                 ++i)
                juce::Thread::sleep (1);

            const bool deliveryWaiting = processor.getRoomPlayer().hasBuiltRoomWaiting();
            block.makeCopyOf (noise (2, blockSize, b), true);
            {
                const quorl::test::AllocationGuard guard;
                processor.processBlock (block, midi);
                audioThreadHeapCalls += guard.allocations() + guard.deallocations();
            }
            if (deliveryWaiting && ! processor.getRoomPlayer().hasBuiltRoomWaiting())
                ++installs;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    allFinite = allFinite && std::isfinite (block.getSample (c, i));
        }

        EXPECT_FALSE (processor.getRoomPlayer().isLoading()) << "the loader never finished";
        processor.releaseResources();
    };

    // A first round makes the process's one-off allocations (transform plans, JUCE's singletons).
    int installs = 0;
    long heapCalls = 0;
    bool allFinite = true;
    playAutomation (installs, heapCalls, allFinite);
#if defined(__GLIBC__)
    const size_t heapBefore = heapInUse();
#endif

    installs = 0;
    heapCalls = 0;
    playAutomation (installs, heapCalls, allFinite);

    EXPECT_GE (installs, 60) << "too few engines were delivered and crossfaded to";
    EXPECT_EQ (heapCalls, 0) << "the audio thread allocated or freed in blocks no larger than prepared";
    EXPECT_TRUE (allFinite);
#if defined(__GLIBC__)
    // One leaked engine for the longest room would hold about 14 MB.
    const auto grown = (double) heapInUse() - (double) heapBefore;
    EXPECT_LT (grown, 2.0e6) << "heap grew by " << grown << " bytes";
#endif
}

TEST (ConvolverLifecycle, EnginesBuiltOnSeveralThreadsAtOncePlayTheirOwnRooms)
{
    // Builders share the transform plans and the kept memory; each engine must still hold its room.
    // An impulse through an engine gives back its response, scaled as normalised.
    const int rooms[] = { 14, 27, longestRoom, 16 };
    std::array<juce::AudioBuffer<float>, 4> responses;
    for (size_t i = 0; i < responses.size(); ++i)
        responses[i] = shapedRoomResponse (rooms[i]);

    const auto impulseResponseOf = [] (PartitionedConvolver& engine)
    {
        juce::AudioBuffer<float> impulse (2, 8192), output (2, 8192);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, 1.0f);
        processBlock (engine, impulse, output, 0, 8192);
        return output;
    };

    std::array<juce::AudioBuffer<float>, 4> expected;
    for (size_t i = 0; i < responses.size(); ++i)
    {
        PartitionedConvolver builtAlone (responses[i]);
        expected[i] = impulseResponseOf (builtAlone);
    }

    std::atomic<int> mismatches{ 0 };
    const auto buildAndCheck = [&] (int seed)
    {
        for (int i = 0; i < 12; ++i)
        {
            const auto room = (size_t) ((seed + i) % 4);
            PartitionedConvolver engine (responses[room]);
            if (largestDifference (impulseResponseOf (engine), expected[room]) != 0.0f)
                ++mismatches;
        }
    };

    std::thread first (buildAndCheck, 0), second (buildAndCheck, 1);
    buildAndCheck (2);
    first.join();
    second.join();
    EXPECT_EQ (mismatches.load(), 0);
}

TEST (ConvolverLifecycle, TransformsArePlannedSafelyBesideTheHostsOtherUsersOfFftw)
{
    // A host runs other plug-ins that plan with the same libfftw3f while our loaders plan: every plan,
    // ours and theirs, must come out whole. An impulse at sample k transforms to the bins e^(-2 pi i j k / n).
    const auto impulseSpectrumError = [] (int n, int k, const float* bins)
    {
        float worst = 0.0f;
        for (int j = 0; j <= n / 2; ++j)
        {
            const double angle = -juce::MathConstants<double>::twoPi * j * k / n;
            worst = std::max ({ worst, std::abs (bins[2 * j] - (float) std::cos (angle)),
                                std::abs (bins[2 * j + 1] - (float) std::sin (angle)) });
        }
        return worst;
    };

    std::atomic<int> wrong{ 0 };
    const auto ourLoader = [&] (int thread)
    {
        for (int i = 0; i < 40; ++i)
        {
            // Sizes no engine uses, so every one of them is planned here and now.
            const int n = 2 * (3001 + 97 * thread + 2 * i);
            const auto& fft = quorl::RealFft::forSize (n);
            quorl::AlignedFloats time ((size_t) n), bins ((size_t) n + 2);
            std::fill (time.data(), time.data() + n, 0.0f);
            time.data()[i] = 1.0f;
            fft.forward (time.data(), bins.data());
            if (impulseSpectrumError (n, i, bins.data()) > 1e-3f)
                ++wrong;
        }
    };
    const auto anotherPlugIn = [&] (int thread)
    {
        for (int i = 0; i < 200; ++i)
        {
            const int n = 512 + 6 * thread + 4 * (i % 50);
            auto* time = fftwf_alloc_real ((size_t) n);
            auto* bins = fftwf_alloc_complex ((size_t) n / 2 + 1);
            auto* plan = fftwf_plan_dft_r2c_1d (n, time, bins, FFTW_ESTIMATE);
            std::fill (time, time + n, 0.0f);
            time[3] = 1.0f;
            fftwf_execute (plan);
            if (impulseSpectrumError (n, 3, reinterpret_cast<const float*> (bins)) > 1e-3f)
                ++wrong;
            fftwf_destroy_plan (plan);
            fftwf_free (bins);
            fftwf_free (time);
        }
    };

    // The plug-in has made its first plan by the time a host runs it.
    (void) quorl::RealFft::forSize (64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back (ourLoader, t);
        threads.emplace_back (anotherPlugIn, t);
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (wrong.load(), 0);
}
