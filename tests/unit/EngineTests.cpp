#include "rooms/RoomFormats.h"
#include "rooms/RoomShaping.h"
#include "rooms/RoomTable.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <pthread.h>
#include <set>
#include <thread>

using namespace quorl::test;

namespace
{
constexpr int tinCanTelephone = 27; // the shortest room: 2313 frames
constexpr int boilerRoom = 14;      // 32746 frames
constexpr int vinylBooth = 16;      // 23620 frames

int roomLength (int room)
{
    return quorl::assets::irFormats[room].frames;
}

int currentIrSize (const QuorlAudioProcessor& processor)
{
    return processor.getRoomPlayer().getPlayingResponseFrames();
}

// A processor playing only its wet path, with no pre-delay colouring the timing.
void makeWetOnly (QuorlAudioProcessor& processor)
{
    setParameter (processor, "reverb", 100.0f);
    setParameter (processor, "predelay", 1.0f);
}

// A sine of `frequency` Hz at amplitude 0.5, continuing from sample `start`.
juce::AudioBuffer<float> sineBlock (int numSamples, juce::int64 start, double frequency, double sampleRate)
{
    // The phase comes from the absolute sample index in double precision, so blocks join without a
    // step as long as the caller advances start by numSamples each time.
    juce::AudioBuffer<float> block (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                    (double) (start + i) / sampleRate));
        block.setSample (0, i, value);
        block.setSample (1, i, value);
    }
    return block;
}

bool waitForDelivery (const QuorlAudioProcessor& processor)
{
    for (int i = 0; i < 10000 && ! processor.getRoomPlayer().hasBuiltRoomWaiting(); ++i)
        juce::Thread::sleep (1);
    return processor.getRoomPlayer().hasBuiltRoomWaiting();
}
} // namespace

TEST (ImpulseShaping, CutsFadesAndNormalises)
{
    struct Case
    {
        int length;
        float lengthPercent;
        int kept, fade, end;
    };
    const Case cases[] = {
        { 10000, 100.0f, 10000, 0, 10000 },   { 10000, 150.0f, 10000, 0, 10000 }, { 100000, 10.0f, 10000, 2048, 12048 },
        { 100000, 1.0f, 10000, 2048, 12048 }, { 10000, 5.0f, 1000, 2048, 3048 },  { 2313, 50.0f, 1157, 1156, 2313 },
        { 1000, 10.0f, 100, 900, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " at " + juce::String (c.lengthPercent) + " %");
        juce::AudioBuffer<float> ir (2, c.length);
        for (int i = 0; i < c.length; ++i)
        {
            ir.setSample (0, i, 0.25f);
            ir.setSample (1, i, -0.5f);
        }

        quorl::shapeImpulseResponse (ir, 48000.0, quorl::RoomShape::withLength (c.lengthPercent));

        ASSERT_EQ (ir.getNumSamples(), c.end);
        EXPECT_FLOAT_EQ (ir.getMagnitude (0, c.end), 1.0f); // the right channel held the peak
        EXPECT_FLOAT_EQ (ir.getSample (1, 0), -1.0f);
        EXPECT_FLOAT_EQ (ir.getSample (0, 0), 0.5f);
        if (c.fade > 0)
        {
            EXPECT_FLOAT_EQ (ir.getSample (1, c.kept - 1), -1.0f);
            EXPECT_FLOAT_EQ (ir.getSample (1, c.kept), -1.0f); // the fade starts at full level
            const int last = c.fade - 1;
            EXPECT_NEAR (ir.getSample (1, c.kept + last), -(1.0f - (float) last / (float) c.fade), 1e-6f);
        }
    }

    juce::AudioBuffer<float> silent (1, 100);
    silent.clear();
    quorl::shapeImpulseResponse (silent, 48000.0, {});
    EXPECT_EQ (silent.getMagnitude (0, 100), 0.0f);
}

TEST (Engines, EveryRoomBuildsAndInvalidIndicesBuildNothing)
{
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, 512);
    for (int room = 0; room < numRooms; ++room)
    {
        auto engine = processor.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (room));
        ASSERT_NE (engine, nullptr) << roomNames[room];
        EXPECT_EQ (engine->getCurrentIRSize(), roomLength (room)) << roomNames[room];
    }

    for (int invalid : { -1, 30, 1000 })
    {
        EXPECT_EQ (processor.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (invalid)), nullptr);
        processor.getRoomPlayer().startRoomLoad (quorl::RoomId::builtIn (invalid));
        processor.parameterChanged ("space", (float) invalid);
        EXPECT_EQ (processor.getRoomPlayer().getPendingRoom().builtInIndex(), -1);
    }
    EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), 0);
}

TEST (Engines, LengthCutsTheRoomWhenBuilt)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "space", (float) boilerRoom);
    setParameter (processor, "length", 50.0f); // as a restored project would
    prepareLikeHost (processor, 44100.0, 64);
    EXPECT_EQ (currentIrSize (processor), 16373 + 2048) << "prepare builds at the saved length";
    EXPECT_EQ (processor.getRoomPlayer().getPendingRoom().builtInIndex(), -1)
        << "prepare answers every request made before it";
    EXPECT_EQ (processor.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (tinCanTelephone))->getCurrentIRSize(),
               2313);

    // Moved from any thread, the length is rebuilt without a window open.
    setParameterFromAnotherThread (processor, "length", 10.0f);
    ASSERT_TRUE (waitForDelivery (processor));
    auto block = impulseBlock (2, 64);
    process (processor, block);
    EXPECT_EQ (currentIrSize (processor), 3275 + 2048);
}

TEST (Engines, RequestsFromEveryThreadAreServedWithoutAWindow)
{
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, 128);
    EXPECT_TRUE (processor.getRoomPlayer().isLoaderRunning());

    // The message thread (a room picked in the editor), a host thread (automation, a restored
    // session), and the audio thread itself, where a host may deliver automation.
    setParameter (processor, "space", (float) vinylBooth);
    ASSERT_TRUE (playUntilRoom (processor, vinylBooth, 128));

    setParameterFromAnotherThread (processor, "space", (float) boilerRoom);
    ASSERT_TRUE (playUntilRoom (processor, boilerRoom, 128));

    std::thread audio (
        [&]
        {
            setParameter (processor, "space", (float) tinCanTelephone);
            EXPECT_TRUE (playUntilRoom (processor, tinCanTelephone, 128));
        });
    audio.join();
    EXPECT_EQ (currentIrSize (processor), roomLength (tinCanTelephone));
}

TEST (Engines, TheLatestRequestWins)
{
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, 256);

    // The longest room is still building when the editor picks another: the pick is what plays.
    for (int round = 0; round < 5; ++round)
    {
        setParameterFromAnotherThread (processor, "space", 2.0f);
        setParameter (processor, "space", (float) (round % 2 == 0 ? vinylBooth : boilerRoom));
        const int picked = round % 2 == 0 ? vinylBooth : boilerRoom;
        ASSERT_TRUE (playUntilRoom (processor, picked, 256));
        juce::Thread::sleep (150); // time for a stray build of the longest room to arrive, were there one
        auto block = makeNoise (2, 256, round);
        process (processor, block);
        EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), picked) << "round " << round;
        EXPECT_EQ (currentIrSize (processor), roomLength (picked));
        EXPECT_FALSE (processor.getRoomPlayer().hasBuiltRoomWaiting());
    }
}

TEST (Engines, TheLoaderRunsAmongOrdinaryThreadsEvenWhenStartedFromARealTimeThread)
{
    // Hosts may prepare on their audio thread, and a thread inherits its creator's scheduling: a loader
    // building at real-time priority would hold up audio threads of that priority on its core.
    std::atomic<int> loaderPolicy{ -1 };
    bool startedFromRealTime = false;
    std::thread preparing (
        [&]
        {
            sched_param realTime{};
            realTime.sched_priority = sched_get_priority_min (SCHED_FIFO);
            // Without the privilege the call returns non-zero. The result is only recorded here,
            // because the decision to skip belongs to the test's own function.
            startedFromRealTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &realTime) == 0;
            quorl::RoomLoader loader (
                [&]
                {
                    int policy = -1;
                    sched_param parameters{};
                    pthread_getschedparam (pthread_self(), &policy, &parameters);
                    loaderPolicy = policy;
                    return false;
                });
            loader.start();
            // -1 means the loader has not run the callback yet. The wait is bounded at about five
            // seconds, and a policy still at -1 fails the comparison at the end.
            for (int i = 0; i < 5000 && loaderPolicy.load() == -1; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            loader.stop();
        });
    preparing.join();

    // GTEST_SKIP returns from the function it stands in, so inside the lambda it would end only
    // the lambda. It also has to follow join(), since destroying a joinable std::thread terminates
    // the program.
    if (! startedFromRealTime)
        GTEST_SKIP() << "this system does not allow real-time scheduling";
    EXPECT_EQ (loaderPolicy.load(), SCHED_OTHER);
}

TEST (Engines, ADeliveryOlderThanThePlayingEngineIsRetiredUnheard)
{
    quorl::EngineHandover handover;
    handover.setProcessSpec ({ 48000.0, 64, 2 }, 48000);
    QuorlAudioProcessor builder;
    prepareLikeHost (builder, 48000.0, 64);
    handover.setInitialEngine (builder.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (tinCanTelephone)),
                               { 3, quorl::RoomId::builtIn (tinCanTelephone) });

    EXPECT_EQ (handover.deliver (builder.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (boilerRoom)),
                                 { 2, quorl::RoomId::builtIn (boilerRoom) }, 0),
               nullptr);
    handover.pickUpDelivery();
    EXPECT_EQ (handover.getInstalledRoom().builtInIndex(), tinCanTelephone);
    EXPECT_FALSE (handover.hasDelivery());
    EXPECT_EQ (handover.getNumRetiredWaiting(), 1);

    // A newer delivery replaces one not yet picked up, and the caller frees the older one; one that
    // answers a newer request than the playing engine's is installed, newest or not.
    handover.deliver (builder.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (boilerRoom)),
                      { 4, quorl::RoomId::builtIn (boilerRoom) }, 0);
    EXPECT_NE (handover.deliver (builder.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (vinylBooth)),
                                 { 5, quorl::RoomId::builtIn (vinylBooth) }, 0),
               nullptr);
    handover.pickUpDelivery();
    EXPECT_EQ (handover.getInstalledRoom().builtInIndex(), vinylBooth);
    EXPECT_EQ (handover.getInstalledSerial(), 5u);
}

TEST (Engines, SwitchesAreClickFreeAndLastTheSameAtAnyBlockSize)
{
    constexpr double sampleRate = 48000.0;
    constexpr double frequency = 220.0;
    const int fadeLength = quorl::EngineHandover::crossfadeLength (sampleRate);
    ASSERT_EQ (fadeLength, 960);

    for (int blockSize : { 64, 2048, 100 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));
        QuorlAudioProcessor processor;
        makeWetOnly (processor);
        setParameter (processor, "reverb", 50.0f); // the dry sine shows any jump in the wet path
        setParameter (processor, "space", (float) boilerRoom);
        prepareLikeHost (processor, sampleRate, blockSize);

        juce::int64 position = 0;
        float previous = 0.0f;
        float largestStep = 0.0f;
        const auto play = [&]
        {
            auto block = sineBlock (blockSize, position, frequency, sampleRate);
            process (processor, block);
            position += blockSize;
            for (int i = 0; i < blockSize; ++i)
            {
                largestStep = std::max (largestStep, std::abs (block.getSample (0, i) - previous));
                previous = block.getSample (0, i);
            }
        };

        const auto playFor = [&] (int samples)
        {
            largestStep = 0.0f;
            for (int i = 0; i < samples / blockSize + 1; ++i)
                play();
            return largestStep;
        };

        playFor (30000);
        const float steadyBefore = playFor (20000);

        // A pick in the editor, then a second request while the first fade runs.
        largestStep = 0.0f;
        setParameter (processor, "space", (float) vinylBooth);
        ASSERT_TRUE (waitForDelivery (processor));
        play();
        ASSERT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), vinylBooth);
        const auto fadeStart = position - blockSize;

        setParameter (processor, "space", 20.0f);
        ASSERT_TRUE (waitForDelivery (processor));
        while (processor.getRoomPlayer().isCrossfading())
        {
            EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), vinylBooth)
                << "a delivery waits for the running fade";
            play();
        }
        const auto fadeSamples = position - fadeStart;
        EXPECT_GE (fadeSamples, fadeLength);
        EXPECT_LT (fadeSamples, fadeLength + blockSize);
        play();
        EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), 20);
        for (int i = 0; i < 4000 / blockSize + 1; ++i)
            play();
        const float acrossTheSwitches = largestStep;

        playFor (60000);
        const float steadyAfter = playFor (20000);

        // The rooms ring the sine at their own levels; a cut or a mute would step by the whole wave.
        EXPECT_LT (acrossTheSwitches, 1.5f * std::max (steadyBefore, steadyAfter))
            << "steady before " << steadyBefore << ", after " << steadyAfter;
    }
}

TEST (Engines, OfflineRendersSwitchAtTheBlockTheChangeArrives)
{
    QuorlAudioProcessor processor;
    processor.setNonRealtime (true);
    prepareLikeHost (processor, 44100.0, 512);
    for (int i = 0; i < 10; ++i)
    {
        auto block = makeNoise (2, 512, i);
        process (processor, block);
    }

    setParameter (processor, "space", (float) boilerRoom);
    auto block = makeNoise (2, 512, 10);
    process (processor, block);
    EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), boilerRoom);
    EXPECT_TRUE (processor.getRoomPlayer().isCrossfading());

    setParameterFromAnotherThread (processor, "length", 30.0f);
    for (int i = 0; i < 3; ++i) // the fade (882 samples) ends, then the new length plays at once
        process (processor, block);
    EXPECT_EQ (currentIrSize (processor), (int) std::roundf (32746 * 0.3f) + 2048);
}

TEST (BuildPacing, OfflineRequestsCloseTogetherAreMergedAndAMovingKnobIsHeardEveryInterval)
{
    // At 1 kHz: the interval is 100 samples, the merge window 5.
    quorl::OfflineBuildPacing pacing;
    pacing.prepare (1000.0);
    struct Step
    {
        std::uint32_t serial;
        std::int64_t clock;
        bool build;
    };
    const Step steps[] = {
        { 1, 0, true },    // the first request is built where it arrives
        { 2, 3, false },   // a second one close behind waits...
        { 2, 8, true },    // ...until it has settled
        { 3, 10, false },  // a knob moving every block:
        { 4, 14, false },  //   not settled, and not an interval since the last build
        { 5, 108, true },  //   an interval since the last build: heard on the way
        { 6, 110, false }, //
        { 6, 114, false }, //   settling
        { 6, 115, true },  //   settled where the knob stopped
        { 7, 400, true },  // after a quiet stretch, at once again
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE ("request " + std::to_string (step.serial) + " at " + std::to_string (step.clock));
        ASSERT_EQ (pacing.shouldBuild (step.serial, step.clock), step.build);
        if (step.build)
            pacing.built (step.clock);
    }
}

TEST (Engines, AKnobMovedThroughAnOfflineRenderIsHeardOnTheWayWithoutABuildPerBlock)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 64;
    constexpr int blocks = 2 * 44100 / blockSize; // two seconds
    QuorlAudioProcessor processor;
    processor.setNonRealtime (true);
    setParameter (processor, "space", (float) boilerRoom);
    prepareLikeHost (processor, sampleRate, blockSize);

    // "length" from 100 % down to 10 %, a step every block, as a host's automation ramp arrives.
    std::vector<int> sizesHeard;
    auto block = makeNoise (2, blockSize, 1);
    for (int i = 0; i <= blocks; ++i)
    {
        setParameter (processor, "length", 100.0f - 90.0f * (float) i / (float) blocks);
        process (processor, block);
        if (sizesHeard.empty() || sizesHeard.back() != currentIrSize (processor))
            sizesHeard.push_back (currentIrSize (processor));
    }
    for (int i = 0; i < 10; ++i)
        process (processor, block);
    sizesHeard.push_back (currentIrSize (processor));

    // About one build per 100 ms of audio, each shorter than the last, ending on the final length.
    EXPECT_GE (sizesHeard.size(), 15u);
    EXPECT_LE (sizesHeard.size(), 25u);
    EXPECT_TRUE (std::is_sorted (sizesHeard.rbegin(), sizesHeard.rend()));
    EXPECT_EQ (sizesHeard.back(), quorl::shapedLength (roomLength (boilerRoom), 48000.0, quorl::RoomShape::withLength (10.0f)));
}

TEST (Engines, AKnobKeptMovingLiveIsHeardOnTheWay)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "space", (float) boilerRoom);
    prepareLikeHost (processor, 48000.0, 64);

    // A host thread turns "length" every millisecond for a second and a half, far faster than
    // engines are built; the audio thread plays on.
    std::atomic<bool> turning{ true };
    std::thread automation (
        [&]
        {
            for (int i = 0; i < 1500; ++i)
            {
                setParameter (processor, "length", 100.0f - 60.0f * (float) i / 1500.0f);
                juce::Thread::sleep (1);
            }
            turning = false;
        });

    std::set<int> sizesHeard;
    auto block = makeNoise (2, 64, 1);
    while (turning)
    {
        process (processor, block);
        sizesHeard.insert (currentIrSize (processor));
        juce::Thread::sleep (1);
    }
    automation.join();
    EXPECT_GE (sizesHeard.size(), 4u) << "the room changes while the knob moves, not only where it stops";
}

TEST (Engines, ANewRoomOrLengthRingsOnWithTheSoundAlreadyInTheRoom)
{
    // An impulse, then silence: half a second later, "length" is cut to 80 % (the room still rings
    // for seconds at that length), or the room changes. The new engine must carry on the tail the
    // old one was playing, live and offline, not start from silence.
    constexpr int glacierCathedral = 1; // 173557 frames, 3.6 s at 48 kHz
    constexpr int blockSize = 256;
    struct Case
    {
        const char* name;
        bool offline;
        const char* parameter;
        float value;
    };
    const Case cases[] = { { "length, live", false, "length", 80.0f },
                           { "length, offline", true, "length", 80.0f },
                           { "room, live", false, "space", 4.0f },
                           { "room, offline", true, "space", 4.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuorlAudioProcessor changed, unchanged;
        for (auto* processor : { &changed, &unchanged })
        {
            makeWetOnly (*processor);
            setParameter (*processor, "space", (float) glacierCathedral);
            processor->setNonRealtime (c.offline);
            prepareLikeHost (*processor, 48000.0, blockSize);
        }
        const auto play = [&] (QuorlAudioProcessor& processor, bool impulse)
        {
            auto block = impulse ? impulseBlock (2, blockSize, 0.5f) : juce::AudioBuffer<float> (2, blockSize);
            if (! impulse)
                block.clear();
            process (processor, block);
            return rms (block, 0);
        };
        play (changed, true);
        play (unchanged, true);
        for (int i = 0; i < 94; ++i)
        {
            play (changed, false);
            play (unchanged, false);
        }

        setParameter (changed, c.parameter, c.value);
        if (! c.offline)
            ASSERT_TRUE (waitForDelivery (changed));
        for (int i = 0; i < 10 || changed.getRoomPlayer().isOldRoomSounding(); ++i)
        {
            play (changed, false);
            play (unchanged, false);
        }
        ASSERT_FALSE (changed.getRoomPlayer().hasBuiltRoomWaiting());

        double changedLevel = 0.0, unchangedLevel = 0.0;
        for (int i = 0; i < 20; ++i)
        {
            changedLevel += play (changed, false);
            unchangedLevel += play (unchanged, false);
        }
        ASSERT_GT (unchangedLevel, 0.0);
        // The same room cut later rings just as loud; a smaller, drier room rings on more quietly,
        // where an engine started from silence would give nothing at all.
        const double decibels = 20.0 * std::log10 (changedLevel / unchangedLevel);
        if (juce::String (c.parameter) == "length")
            EXPECT_NEAR (decibels, 0.0, 0.5);
        else
            EXPECT_GT (decibels, -20.0);
    }
}

TEST (Engines, RestoredStatePlaysItsOwnRoomAndLength)
{
    QuorlAudioProcessor saved;
    setParameter (saved, "space", (float) boilerRoom);
    setParameter (saved, "length", 30.0f);
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    const int expectedSize = (int) std::roundf (32746 * 0.3f) + 2048;

    // Restored while playing, from a thread of the host's, with no window open.
    QuorlAudioProcessor playing;
    prepareLikeHost (playing, 48000.0, 256);
    std::thread restore ([&] { playing.setStateInformation (state.getData(), (int) state.getSize()); });
    restore.join();
    ASSERT_TRUE (playUntilRoom (playing, boilerRoom, 256));
    EXPECT_EQ (currentIrSize (playing), expectedSize);

    // Restored before playback is prepared.
    QuorlAudioProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    prepareLikeHost (reopened, 48000.0, 256);
    EXPECT_EQ (reopened.getRoomPlayer().getCurrentRoom().builtInIndex(), boilerRoom);
    EXPECT_EQ (currentIrSize (reopened), expectedSize);
}

TEST (Engines, TailIsKnownTheMomentTheRoomOrLengthIsAskedFor)
{
    constexpr double longestPreDelay = 0.22;
    constexpr int shipyard = 2; // the longest room: 421596 frames at 48 kHz, 8.78 s
    const auto shaped = [] (int room, float lengthPercent)
    { return quorl::shapedLength (roomLength (room), 48000.0, quorl::RoomShape::withLength (lengthPercent)); };

    // Before any host has named a rate, each room counts at its own.
    QuorlAudioProcessor processor;
    EXPECT_NEAR (processor.getTailLengthSeconds(), roomLength (0) / 44100.0 + longestPreDelay, 1e-6)
        << "the default room";
    setParameterFromAnotherThread (processor, "space", (float) shipyard);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 421596 / 48000.0 + longestPreDelay, 1e-6);

    prepareLikeHost (processor, 44100.0, 256);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 421596 / 44100.0 + longestPreDelay, 1e-6);

    // A shorter length is told at once; the longer response still sounds until the new one is in.
    setParameter (processor, "length", 10.0f);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 421596 / 44100.0 + longestPreDelay, 1e-6);
    ASSERT_TRUE (waitForDelivery (processor));
    auto block = impulseBlock (2, 256);
    for (int i = 0; i < 10 && (processor.getRoomPlayer().hasBuiltRoomWaiting() ||
                               processor.getRoomPlayer().isOldRoomSounding());
         ++i)
        process (processor, block);
    ASSERT_EQ (currentIrSize (processor), shaped (shipyard, 10.0f));
    EXPECT_NEAR (processor.getTailLengthSeconds(), shaped (shipyard, 10.0f) / 44100.0 + longestPreDelay, 1e-6);

    // A short room asked for: the cut shipyard rings on until the crossfade away from it is over.
    for (int i = 0; i < 8; ++i) // past the pre-delay: the room rings
        process (processor, block);
    setParameter (processor, "space", (float) boilerRoom);
    ASSERT_TRUE (waitForDelivery (processor));
    process (processor, block);
    ASSERT_TRUE (processor.getRoomPlayer().isCrossfading());
    EXPECT_NEAR (processor.getTailLengthSeconds(), shaped (shipyard, 10.0f) / 44100.0 + longestPreDelay, 1e-6);
    for (int i = 0; i < 10 && processor.getRoomPlayer().isOldRoomSounding(); ++i)
        process (processor, block);
    EXPECT_NEAR (processor.getTailLengthSeconds(), shaped (boilerRoom, 10.0f) / 44100.0 + longestPreDelay, 1e-6);
}

TEST (Engines, TheTailAndTheEngineFollowTheRoomsShape)
{
    constexpr double longestPreDelay = 0.22;
    QuorlAudioProcessor processor;
    setParameter (processor, "space", (float) boilerRoom);
    prepareLikeHost (processor, 48000.0, 256);
    const int frames = roomLength (boilerRoom);

    // A bigger room, its start cut: told at once, and built so.
    quorl::RoomShape shape;
    shape.sizePercent = 200.0f;
    shape.startMs = 50.0f;
    setParameter (processor, "size", shape.sizePercent);
    setParameter (processor, "start", shape.startMs);
    const int expected = quorl::shapedLength (frames, 48000.0, shape);
    EXPECT_EQ (expected, (int) std::ceil (frames * 2.0) - 2400);
    EXPECT_NEAR (processor.getTailLengthSeconds(), expected / 48000.0 + longestPreDelay, 1e-6);
    ASSERT_TRUE (waitForDelivery (processor));
    auto block = impulseBlock (2, 256);
    for (int i = 0; i < 20 && currentIrSize (processor) != expected; ++i)
        process (processor, block);
    EXPECT_EQ (currentIrSize (processor), expected);
    EXPECT_TRUE (processor.getRoomPlayer().getShape() == shape);
}

TEST (Engines, ReleaseOrDestroyDuringALoadIsSafeOnAnyThread)
{
    {
        QuorlAudioProcessor processor;
        prepareLikeHost (processor, 48000.0, 512);
        setParameter (processor, "space", 2.0f); // the longest room, building now
        processor.releaseResources();
        EXPECT_FALSE (processor.getRoomPlayer().isLoaderRunning());
        EXPECT_FALSE (processor.getRoomPlayer().isLoading());
        EXPECT_EQ (processor.getRoomPlayer().getPlayingResponseFrames(), 0);
        EXPECT_FALSE (processor.getRoomPlayer().hasBuiltRoomWaiting());

        // Prepared and released again on other threads, as some hosts do.
        std::thread ([&] { prepareLikeHost (processor, 48000.0, 512); }).join();
        EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), 2);
        setParameter (processor, "space", (float) tinCanTelephone);
        ASSERT_TRUE (playUntilRoom (processor, tinCanTelephone, 512));
        std::thread ([&] { processor.releaseResources(); }).join();
        EXPECT_FALSE (processor.getRoomPlayer().isLoaderRunning());
    }
    {
        auto processor = std::make_unique<QuorlAudioProcessor>();
        prepareLikeHost (*processor, 48000.0, 512);
        setParameter (*processor, "space", 2.0f);
        std::thread ([&] { processor.reset(); }).join(); // waits for the loader; sanitizers check the rest
    }
}

TEST (Engines, LargerBlockThanPreparedIsProcessedWhole)
{
    const auto render = [] (int preparedBlock)
    {
        QuorlAudioProcessor processor;
        makeWetOnly (processor);
        setParameter (processor, "space", (float) boilerRoom);
        prepareLikeHost (processor, 48000.0, preparedBlock);
        auto block = makeNoise (2, 4096, 9);
        process (processor, block);
        return block;
    };

    const auto grown = render (512);
    const auto native = render (4096);
    double difference = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            difference = std::max (difference, (double) std::abs (grown.getSample (c, i) - native.getSample (c, i)));
    EXPECT_LT (difference, 1e-4);
    EXPECT_GT (rms (grown, 0), 0.01);
}

TEST (Engines, OrdinaryBlocksNeitherAllocateNorFree)
{
    // The first block after a prepare too, whatever block size the host announced.
    for (int blockSize : { 512, 4096, 8192 })
    {
        SCOPED_TRACE (blockSize);
        QuorlAudioProcessor processor;
        for (const auto& [id, value] : { std::pair{ "lofi", 50.0f },
                                         { "preamp", 12.0f },
                                         { "noise", 20.0f },
                                         { "flutter", 60.0f },
                                         { "input", 3.0f },
                                         { "width", 40.0f } })
            setParameter (processor, id, value);
        prepareLikeHost (processor, 48000.0, blockSize);

        for (int i = 0; i < 20; ++i)
        {
            auto next = makeNoise (2, blockSize, i);
            AllocationGuard guard;
            process (processor, next);
            ASSERT_EQ (guard.allocations(), 0) << "block " << i;
            ASSERT_EQ (guard.deallocations(), 0) << "block " << i;
        }
    }
}

TEST (Engines, RoomChangesAllocateNothingOnTheAudioThread)
{
    QuorlAudioProcessor processor;
    makeWetOnly (processor);
    prepareLikeHost (processor, 48000.0, 128);

    // Automation on the audio thread, picks on the message thread, deliveries, fades and retirements:
    // none of it may allocate or free on the audio thread.
    std::thread audio (
        [&]
        {
            for (int i = 0; i < 600; ++i)
            {
                auto block = makeNoise (2, 128, i);
#if JUCE_MAJOR_VERSION >= 8
                // JUCE 8's listener lists grow a vector of iterators on their first call: one
                // allocation of JUCE's per listened parameter, made here before the count.
                if (i == 0)
                {
                    setParameter (processor, "space", 21.0f);
                    setParameter (processor, "length", 31.0f);
                }
#endif
                AllocationGuard guard;
                if (i % 40 == 0)
                    setParameter (processor, "space", (float) (20 + (i / 40) % 10));
                if (i % 40 == 20)
                    setParameter (processor, "length", 30.0f + (float) (i % 60));
                process (processor, block);
                ASSERT_EQ (guard.allocations(), 0) << "block " << i;
                ASSERT_EQ (guard.deallocations(), 0) << "block " << i;
                juce::Thread::sleep (1);
            }
        });
    for (int round = 0; round < 10; ++round)
    {
        setParameter (processor, "space", (float) (round % 2 == 0 ? tinCanTelephone : vinylBooth));
        juce::Thread::sleep (40);
    }
    audio.join();
}

TEST (Engines, AudioMessageAndLoaderThreadsMeetSafely)
{
    QuorlAudioProcessor processor;
    makeWetOnly (processor);
    prepareLikeHost (processor, 48000.0, 128);

    std::atomic<bool> running{ true };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 128);
            juce::MidiBuffer midi;
            for (int i = 0; running.load(); ++i)
            {
                block.clear();
                block.setSample (0, 0, 0.5f);
                processor.processBlock (block, midi);
                setParameter (processor, "length", 20.0f + (float) (i % 70));
                if (i % 50 == 0)
                    setParameter (processor, "space", (float) (20 + (i / 50) % 10));
                (void) processor.getTailLengthSeconds();
            }
        });

    for (int round = 0; round < 30; ++round)
    {
        setParameter (processor, "space", (float) (round % 2 == 0 ? tinCanTelephone : 20));
        if (round % 10 == 5)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
        juce::Thread::sleep (5);
    }

    running = false;
    audio.join();
    processor.releaseResources();
    EXPECT_FALSE (processor.getRoomPlayer().isLoading());
}

namespace
{
// The largest difference between two blocks' samples.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// What a processor prepared with `room` from the start plays of `blocks` of seeded noise.
std::vector<juce::AudioBuffer<float>> playedFromTheStart (int room, int blocks, int blockSize, bool offline)
{
    QuorlAudioProcessor processor;
    makeWetOnly (processor);
    setParameter (processor, "space", (float) room);
    processor.setNonRealtime (offline);
    prepareLikeHost (processor, 48000.0, blockSize);
    std::vector<juce::AudioBuffer<float>> played;
    for (int i = 0; i < blocks; ++i)
    {
        played.push_back (makeNoise (2, blockSize, 100 + i));
        process (processor, played.back());
    }
    return played;
}
} // namespace

// A room changed while nothing sounds from the room playing, because its input has been silent for
// longer than it rings or because it never heard any: nothing to fade from, so the new room plays at
// once, sample for sample as if it had played from the start.
TEST (Engines, ASwitchWhileNothingSoundsIsInstantAndPlaysAsTheNewRoomFromTheStart)
{
    constexpr int blockSize = 256;
    struct Case
    {
        const char* name;
        bool offline;
        int soundingBlocks; // of noise, before the silence
    };
    const Case cases[] = { { "offline, nothing heard", true, 0 },
                           { "offline, its tail died", true, 40 },
                           { "live, nothing heard", false, 0 },
                           { "live, its tail died", false, 40 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = playedFromTheStart (vinylBooth, 20, blockSize, c.offline);

        QuorlAudioProcessor processor;
        makeWetOnly (processor);
        setParameter (processor, "space", (float) tinCanTelephone);
        processor.setNonRealtime (c.offline);
        prepareLikeHost (processor, 48000.0, blockSize);
        for (int i = 0; i < c.soundingBlocks; ++i)
        {
            auto block = makeNoise (2, blockSize, i);
            process (processor, block);
        }
        // Silence for longer than either room rings (the new one would be played in from the sound
        // it still rings with): 23620 frames and the engines' own pipelines.
        for (int i = 0; i < 140; ++i)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            process (processor, block);
        }

        setParameter (processor, "space", (float) vinylBooth);
        if (! c.offline)
            ASSERT_TRUE (waitForDelivery (processor));
        for (int i = 0; i < 20; ++i)
        {
            auto block = makeNoise (2, blockSize, 100 + i);
            process (processor, block);
            if (i == 0)
            {
                EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), vinylBooth);
                EXPECT_FALSE (processor.getRoomPlayer().isCrossfading());
                EXPECT_FALSE (processor.getRoomPlayer().isOldRoomSounding());
            }
            // Offline every engine starts its schedule alike; live each has a phase of its own, which
            // moves the rounding alone.
            if (c.offline)
                ASSERT_EQ (largestDifference (block, reference[(size_t) i]), 0.0f) << "block " << i;
            else
                ASSERT_LT (largestDifference (block, reference[(size_t) i]), 1e-5f) << "block " << i;
        }
    }
}

// Where the host starts afresh, its first offline block after playing live (an export), or its first
// block after it stopped running the plug-in, plays the room asked for alone: no crossfade from the
// room that was ringing.
TEST (Engines, AHostStartingAfreshPlaysTheRoomAskedForAloneFromItsFirstBlock)
{
    constexpr int blockSize = 256;
    enum class Start
    {
        exportOffline,
        resumingLive,
        resumingLiveDuringAFade
    };
    struct Case
    {
        const char* name;
        Start start;
    };
    const Case cases[] = { { "an offline export after playing live", Start::exportOffline },
                           { "playing on after a stop", Start::resumingLive },
                           { "playing on after a stop in the middle of a crossfade", Start::resumingLiveDuringAFade } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuorlAudioProcessor processor;
        makeWetOnly (processor);
        setParameter (processor, "space", (float) boilerRoom);
        prepareLikeHost (processor, 48000.0, blockSize);
        for (int i = 0; i < 40; ++i)
        {
            auto block = makeNoise (2, blockSize, i);
            process (processor, block);
        }
        if (c.start == Start::resumingLiveDuringAFade)
        {
            setParameter (processor, "space", (float) tinCanTelephone);
            ASSERT_TRUE (waitForDelivery (processor));
            auto block = makeNoise (2, blockSize, 50);
            process (processor, block);
            ASSERT_TRUE (processor.getRoomPlayer().isCrossfading());
        }

        // Stopped, with the room ringing: the room is changed, then the host plays again.
        setParameter (processor, "space", (float) vinylBooth);
        if (c.start == Start::exportOffline)
            processor.setNonRealtime (true);
        else
        {
            ASSERT_TRUE (waitForDelivery (processor));
            processor.getRoomPlayer().hostResumes();
        }
        auto block = makeNoise (2, blockSize, 60);
        process (processor, block);
        const auto& player = processor.getRoomPlayer();
        EXPECT_EQ (player.getCurrentRoom().builtInIndex(), vinylBooth);
        EXPECT_FALSE (player.isCrossfading());
        EXPECT_FALSE (player.isOldRoomSounding()) << "the old room is gone after the first block";

        // From then on a change crossfades as ever.
        setParameter (processor, "space", (float) tinCanTelephone);
        if (c.start != Start::exportOffline)
            ASSERT_TRUE (waitForDelivery (processor));
        for (int i = 0; i < 4 && processor.getRoomPlayer().getCurrentRoom().builtInIndex() != tinCanTelephone; ++i)
        {
            block = makeNoise (2, blockSize, 70 + i);
            process (processor, block);
        }
        EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), tinCanTelephone);
        EXPECT_TRUE (player.isCrossfading());
    }
}
