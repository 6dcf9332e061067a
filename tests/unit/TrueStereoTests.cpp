// True-stereo rooms: four channels (left to left, left to right, right to left, right to right). Each
// input side plays through its two responses and each output is their sum, against a direct
// convolution written out here, in the engine and through the whole plug-in, for stereo and mono
// input; the level rule matches stereo rooms; a saved state carries the four channels; the room's
// picture is measured as a stereo room's.
#include "OfflinePlayer.h"
#include "editor/UserRoomPicture.h"
#include "engine/PartitionedConvolver.h"
#include "rooms/ResponseCharacter.h"
#include "rooms/RoomShape.h"
#include "rooms/RoomShaping.h"
#include "rooms/UserRoom.h"
#include "rooms/UserRoomRate.h"
#include <gtest/gtest.h>

using namespace quorl;

namespace
{
constexpr double rate = 48000.0;

// A room-like response per path, each its own noise: the cross paths a little quieter and later, as
// the far microphone hears a speaker.
juce::AudioBuffer<float> trueStereoResponse (int frames, int seed = 3)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> response (trueStereoRoomChannels, frames);
    for (int c = 0; c < trueStereoRoomChannels; ++c)
    {
        const bool cross = c == 1 || c == 2;
        const int onset = cross ? 40 : 0;
        for (int i = 0; i < frames; ++i)
        {
            const float envelope =
                i < onset ? 0.0f : (cross ? 0.6f : 1.0f) * std::exp (-5.0f * (float) i / (float) frames);
            response.setSample (c, i, envelope * (2.0f * random.nextFloat() - 1.0f));
        }
    }
    return response;
}

// Left to left, left to right, right to left, right to right: the response from input `in` to output `out`.
int pathOf (int in, int out)
{
    return 2 * in + out;
}

// The energy sums as the engine takes them, in single precision sample by sample; the level of an
// output is its two paths' energies together.
double trueStereoGain (const juce::AudioBuffer<float>& response)
{
    float energy[trueStereoRoomChannels] = {};
    for (int c = 0; c < trueStereoRoomChannels; ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
            energy[c] += response.getSample (c, i) * response.getSample (c, i);
    return 0.125f / std::sqrt (std::max (energy[0] + energy[2], energy[1] + energy[3]));
}

// out[o][t] = gain * sum over inputs i and taps k of h[i -> o][k] * x[i][t - delay - k], in double.
double directConvolution (const juce::AudioBuffer<float>& response, double gain, const juce::AudioBuffer<float>& input,
                          int output, int t, int delay = 0)
{
    double sum = 0.0;
    for (int in = 0; in < 2; ++in)
    {
        const float* x = input.getReadPointer (std::min (in, input.getNumChannels() - 1));
        const float* h = response.getReadPointer (pathOf (in, output));
        for (int k = std::max (0, t - delay - input.getNumSamples() + 1);
             k < response.getNumSamples() && k <= t - delay; ++k)
            sum += (double) h[k] * (double) x[t - delay - k];
    }
    return gain * sum;
}

// The times worth checking: every sample for a while, then around every partition edge of the plan,
// where the engine hands over from one size to the next, and the end of the response.
std::vector<int> timesToCheck (int responseLength, int numSamples, int delay)
{
    std::vector<int> times;
    for (int t = 0; t < 700; ++t)
        times.push_back (t + delay);
    const PartitionPlan plan (responseLength);
    for (const auto& size : plan.getLevels())
        for (int k = 0; k < size.count; ++k)
            for (const int offset : { -1, 0, 1, size.length / 2 })
                times.push_back (delay + size.firstTap + k * size.length + offset);
    for (const int t : { responseLength - 1, responseLength, numSamples - 1 })
        times.push_back (delay + t);
    times.erase (std::remove_if (times.begin(), times.end(), [numSamples] (int t) { return t < 0 || t >= numSamples; }),
                 times.end());
    return times;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

juce::AudioBuffer<float> renderEngine (PartitionedConvolver& engine, const juce::AudioBuffer<float>& input,
                                       int outputChannels, int blockSize)
{
    juce::AudioBuffer<float> output (outputChannels, input.getNumSamples());
    output.clear();
    juce::Random sizes (blockSize);
    for (int start = 0; start < input.getNumSamples();)
    {
        // 0 stands for sizes that change every block, as some hosts send them.
        const int length = std::min (blockSize > 0 ? blockSize : sizes.nextInt (1500), input.getNumSamples() - start);
        const auto in = juce::dsp::AudioBlock<const float> (input).getSubBlock ((size_t) start, (size_t) length);
        auto out = juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, (size_t) length);
        engine.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
        start += length;
    }
    return output;
}

void expectDirectConvolution (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& response,
                              double gain, const juce::AudioBuffer<float>& input, int delay = 0)
{
    const float tolerance = 1.0e-5f * peak (output);
    ASSERT_GT (peak (output), 0.0f);
    for (const int t : timesToCheck (response.getNumSamples(), output.getNumSamples(), delay))
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR (output.getSample (c, t), directConvolution (response, gain, input, c, t, delay), tolerance)
                << "output " << c << ", sample " << t;
}

std::shared_ptr<const UserRoom> userRoomOf (const juce::AudioBuffer<float>& response)
{
    auto room = std::make_shared<UserRoom>();
    room->fileName = "Hall TS.wav";
    room->originalPath = "/rooms/Hall TS.wav";
    room->sampleRate = rate;
    room->response = response;
    // As a state gives it back: 24-bit samples.
    const auto flac = encodeUserRoomAudio (*room);
    return decodeUserRoomAudio (flac.getData(), flac.getSize(), room->fileName, room->originalPath).room;
}

// The plug-in all wet, with the shortest pre-delay and nothing else on the wet path.
void playWet (OfflinePlayer& player, std::shared_ptr<const UserRoom> room, int inputChannels)
{
    player.getProcessor().getRoomChoice().useUserRoom (std::move (room));
    player.set ("reverb", 100.0f);
    player.set ("predelay", 1.0f);
    player.prepare ({ rate, 256, inputChannels, true });
}

double rms (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    return std::sqrt (sum / (buffer.getNumChannels() * buffer.getNumSamples()));
}
} // namespace

TEST (TrueStereoEngine, EachInputPlaysThroughItsTwoResponsesAsADirectConvolution)
{
    // Long enough for every partition size up to the largest the plan cuts this response into.
    const auto response = trueStereoResponse (70000);
    const auto input = makeNoise (2, response.getNumSamples() + 6000, 21);
    for (const int blockSize : { 1, 64, 480, 0 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        if (blockSize == 1)
        {
            // Sample by sample over a response just past the directly applied head.
            const auto shortResponse = trueStereoResponse (PartitionPlan::headLength * 5, 8);
            const auto shortInput = makeNoise (2, 2000, 22);
            PartitionedConvolver engine (shortResponse);
            expectDirectConvolution (renderEngine (engine, shortInput, 2, 1), shortResponse,
                                     trueStereoGain (shortResponse), shortInput);
            continue;
        }
        PartitionedConvolver engine (response);
        expectDirectConvolution (renderEngine (engine, input, 2, blockSize), response, trueStereoGain (response),
                                 input);
    }
}

TEST (TrueStereoEngine, AMonoInputPlaysIntoBothSidesAndInPlaceBlocksAreTheSame)
{
    const auto response = trueStereoResponse (20000);
    const auto mono = makeNoise (1, 26000, 23);
    PartitionedConvolver engine (response);
    expectDirectConvolution (renderEngine (engine, mono, 2, 300), response, trueStereoGain (response), mono);

    // The input and output blocks the same memory, as the plug-in plays it.
    const auto stereo = makeNoise (2, 26000, 24);
    PartitionedConvolver apart (response), inPlace (response);
    const auto expected = renderEngine (apart, stereo, 2, 300);
    auto block = stereo;
    for (int start = 0; start < block.getNumSamples(); start += 300)
    {
        auto sub = juce::dsp::AudioBlock<float> (block).getSubBlock (
            (size_t) start, (size_t) std::min (300, block.getNumSamples() - start));
        inPlace.process (juce::dsp::ProcessContextNonReplacing<float> (sub, sub));
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (block.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * 26000), 0)
            << "output " << c;
}

TEST (TrueStereoEngine, SilentCrossPathsPlayAsTheStereoResponse)
{
    // The level rule: a true-stereo room whose cross paths are silent is its stereo room, to float rounding.
    auto response = trueStereoResponse (30000);
    response.clear (1, 0, response.getNumSamples());
    response.clear (2, 0, response.getNumSamples());
    juce::AudioBuffer<float> stereo (2, response.getNumSamples());
    stereo.copyFrom (0, 0, response, 0, 0, response.getNumSamples());
    stereo.copyFrom (1, 0, response, 3, 0, response.getNumSamples());

    const auto input = makeNoise (2, 40000, 25);
    PartitionedConvolver trueStereo (response), plain (stereo);
    const auto a = renderEngine (trueStereo, input, 2, 0), b = renderEngine (plain, input, 2, 0);
    // The same sums with zeros among them; the processor's fused multiply-adds may round a sum with
    // more terms in another order, by a unit in the last place.
    const float tolerance = 1.0e-6f * peak (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 40000; ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), tolerance) << "output " << c << ", sample " << i;
}

TEST (TrueStereoRoom, PlaysThroughThePlugInAsADirectConvolution)
{
    const auto room = userRoomOf (trueStereoResponse (24000));
    ASSERT_NE (room, nullptr);
    ASSERT_EQ (room->response.getNumChannels(), trueStereoRoomChannels);
    // The engine's level is taken from the response as "length" shapes it (at 100 %, peak-normalised).
    auto shaped = room->response;
    shapeImpulseResponse (shaped, rate, RoomShape{});
    const double gain = trueStereoGain (shaped);
    const int preDelay = 48; // 1 ms

    for (const int inputChannels : { 2, 1 })
    {
        SCOPED_TRACE (inputChannels == 2 ? "stereo input" : "mono input, played into both sides");
        OfflinePlayer player;
        playWet (player, room, inputChannels);
        const auto input = makeNoise (inputChannels, 30000, 26);
        const auto output = player.play (input, 2000);
        expectDirectConvolution (output, shaped, gain, input, preDelay);
    }

    // Width after the room: at 0 both sides play the middle of what the room gives them.
    OfflinePlayer narrow;
    narrow.set ("width", 0.0f);
    playWet (narrow, room, 2);
    const auto input = makeNoise (2, 30000, 26);
    const auto output = narrow.play (input, 2000);
    const float tolerance = 1.0e-5f * peak (output);
    for (const int t : timesToCheck (shaped.getNumSamples(), output.getNumSamples(), preDelay))
    {
        const double middle = 0.5 * (directConvolution (shaped, gain, input, 0, t, preDelay) +
                                     directConvolution (shaped, gain, input, 1, t, preDelay));
        ASSERT_NEAR (output.getSample (0, t), middle, tolerance) << "sample " << t;
        ASSERT_EQ (output.getSample (0, t), output.getSample (1, t)) << "sample " << t;
    }

    // Shaped, all four paths alike: the engine plays the shaped paths as true stereo.
    OfflinePlayer shapedPlayer;
    for (const auto& [id, value] : { std::pair{ "size", 120.0f },
                                     { "start", 5.0f },
                                     { "decay", 60.0f },
                                     { "damping", 30.0f },
                                     { "length", 80.0f },
                                     { "reverse", 1.0f } })
        shapedPlayer.set (id, value);
    playWet (shapedPlayer, room, 2);
    auto reshaped = room->response;
    shapeImpulseResponse (reshaped, rate, shapedPlayer.getProcessor().getRoomPlayer().getShape());
    ASSERT_EQ (reshaped.getNumChannels(), trueStereoRoomChannels);
    ASSERT_NE (reshaped.getNumSamples(), shaped.getNumSamples());
    expectDirectConvolution (shapedPlayer.play (input, 2000), reshaped, trueStereoGain (reshaped), input, preDelay);
}

TEST (TrueStereoRoom, PlaysAtTheLevelOfItsStereoVersion)
{
    // Its stereo version as a host that knows only stereo takes it: left to left and right to right.
    const auto response = trueStereoResponse (48000, 5);
    juce::AudioBuffer<float> stereo (2, response.getNumSamples());
    stereo.copyFrom (0, 0, response, 0, 0, response.getNumSamples());
    stereo.copyFrom (1, 0, response, 3, 0, response.getNumSamples());

    for (const int inputChannels : { 2, 1 })
    {
        const auto input = makeNoise (inputChannels, (int) rate * 3, 27);
        OfflinePlayer trueStereo, plain;
        playWet (trueStereo, userRoomOf (response), inputChannels);
        playWet (plain, userRoomOf (stereo), inputChannels);
        const double difference =
            juce::Decibels::gainToDecibels (rms (trueStereo.play (input)) / rms (plain.play (input)));
        std::printf ("%s input: the true-stereo room plays %.2f dB from its stereo version\n",
                     inputChannels == 2 ? "stereo" : "mono", difference);
        EXPECT_LT (std::abs (difference), 0.5);
    }
}

TEST (TrueStereoRoom, AStateCarriesAllFourChannelsAndPlaysThemWithoutTheFile)
{
    OfflinePlayer original;
    original.getProcessor().getRoomChoice().useUserRoom (userRoomOf (trueStereoResponse (30000)));
    original.set ("length", 60.0f);
    original.set ("width", 40.0f);
    const auto state = original.saveState();
    original.prepare ({ rate, 128, 2, true });
    const auto played = original.play (makeNoise (2, 30000, 28), 40000);

    OfflinePlayer restored;
    restored.restoreState (state);
    const auto& choice = restored.getProcessor().getRoomChoice();
    ASSERT_NE (choice.getUserRoom(), nullptr);
    EXPECT_EQ (choice.getUserRoom()->response.getNumChannels(), trueStereoRoomChannels);
    EXPECT_TRUE (choice.getUserRoomStatus().playing);
    restored.prepare ({ rate, 128, 2, true });
    const auto again = restored.play (makeNoise (2, 30000, 28), 40000);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (played.getReadPointer (c), again.getReadPointer (c),
                                sizeof (float) * (size_t) played.getNumSamples()),
                   0)
            << "output " << c;
    EXPECT_EQ (restored.saveState(), state);
    EXPECT_NEAR (choice.getUserRoomStatus().savedKilobytes, (double) state.getSize() / 1024.0, 2.0);
}

TEST (TrueStereoRoom, IsPicturedAsItsStereoVersionWouldBe)
{
    // With silent cross paths its character is its stereo response's, exactly; with them, a room with
    // the same decay, and every measure finite however few samples it has.
    auto response = trueStereoResponse (30000);
    const auto full = measureResponseCharacter (response, rate);
    response.clear (1, 0, response.getNumSamples());
    response.clear (2, 0, response.getNumSamples());
    juce::AudioBuffer<float> stereo (2, response.getNumSamples());
    stereo.copyFrom (0, 0, response, 0, 0, response.getNumSamples());
    stereo.copyFrom (1, 0, response, 3, 0, response.getNumSamples());
    const auto a = measureResponseCharacter (response, rate), b = measureResponseCharacter (stereo, rate);
    EXPECT_EQ (a.decaySeconds, b.decaySeconds);
    EXPECT_EQ (a.brightnessDb, b.brightnessDb);
    EXPECT_EQ (a.correlation, b.correlation);
    EXPECT_NEAR (full.decaySeconds, b.decaySeconds, 0.15 * b.decaySeconds);
    EXPECT_LT (full.correlation, 0.5); // four unrelated paths: a wide room

    for (const int frames : { 0, 1, 7 })
    {
        const auto tiny = trueStereoResponse (frames);
        const auto character = measureResponseCharacter (tiny, rate);
        EXPECT_TRUE (std::isfinite (character.decaySeconds) && std::isfinite (character.brightnessDb) &&
                     std::isfinite (character.correlation))
            << frames << " frames";
        EXPECT_FALSE (drawUserRoomPicture (tiny, rate, 64).isNull());
    }
}

TEST (TrueStereoRoom, IsResampledToTheSessionsRatePathByPath)
{
    // A room at 44.1 kHz in a 48 kHz session: all four paths, each as it would be alone.
    UserRoom room;
    room.sampleRate = 44100.0;
    room.response = trueStereoResponse (8000);
    const auto resampled = userRoomResponseAt (room, rate);
    ASSERT_EQ (resampled.getNumChannels(), trueStereoRoomChannels);
    ASSERT_EQ (resampled.getNumSamples(), userRoomFramesAt (8000, 44100.0, rate));
    for (int c = 0; c < trueStereoRoomChannels; ++c)
    {
        UserRoom alone;
        alone.sampleRate = room.sampleRate;
        alone.response.setSize (1, room.response.getNumSamples());
        alone.response.copyFrom (0, 0, room.response, c, 0, room.response.getNumSamples());
        const auto path = userRoomResponseAt (alone, rate);
        ASSERT_EQ (path.getNumSamples(), resampled.getNumSamples());
        for (int i = 0; i < path.getNumSamples(); ++i)
            ASSERT_NEAR (resampled.getSample (c, i), path.getSample (0, i), 1.0e-6f)
                << "path " << c << ", sample " << i;
    }
}
