#include "rooms/RoomTable.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include <gtest/gtest.h>
#include <thread>

using namespace quorl::test;

namespace
{
constexpr int tinCanTelephone = 27; // the shortest room: 2313 frames
constexpr int boilerRoom = 14;      // 32746 frames
constexpr int vinylBooth = 16;      // 23620 frames

int roomLength (int room)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
        std::make_unique<juce::MemoryInputStream> (roomTable[room].irData, roomTable[room].irDataSize, false)));
    return reader != nullptr ? (int) reader->lengthInSamples : -1;
}

int currentIrSize (const QuorlAudioProcessor& processor)
{
    const auto* engine = processor.getEngineHandover().getCurrentEngine();
    return engine != nullptr ? engine->getCurrentIRSize() : 0;
}

// A processor playing only its wet path, with no pre-delay colouring the timing.
void makeWetOnly (QuorlAudioProcessor& processor)
{
    setParameter (processor, "reverb", 100.0f);
    setParameter (processor, "predelay", 1.0f);
}

void serveParkedRequest (QuorlAudioProcessor& processor)
{
    // What the editor's poll timer does.
    if (processor.pendingRoom.load() >= 0 && ! processor.isLoading.load())
        processor.startRoomLoad (processor.pendingRoom.exchange (-1));
}

bool waitForLoader (QuorlAudioProcessor& processor)
{
    for (int i = 0; i < 5000 && processor.isLoading.load(); ++i)
        juce::Thread::sleep (1);
    return ! processor.isLoading.load();
}

void setFromAnotherThread (QuorlAudioProcessor& processor, const char* id, float value)
{
    std::thread automation ([&] { setParameter (processor, id, value); });
    automation.join();
}
} // namespace

TEST (ImpulseShaping, CutsFadesAndNormalises)
{
    struct Case
    {
        int length;
        float fraction;
        int kept, fade, end;
    };
    const Case cases[] = {
        { 10000, 1.0f, 10000, 0, 10000 },     { 10000, 1.5f, 10000, 0, 10000 },
        { 100000, 0.1f, 10000, 2048, 12048 }, { 100000, 0.01f, 10000, 2048, 12048 },
        { 10000, 0.05f, 1000, 2048, 3048 },   { 2313, 0.5f, 1157, 1156, 2313 },
        { 1000, 0.1f, 100, 900, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " at " + juce::String (c.fraction));
        juce::AudioBuffer<float> ir (2, c.length);
        for (int i = 0; i < c.length; ++i)
        {
            ir.setSample (0, i, 0.25f);
            ir.setSample (1, i, -0.5f);
        }

        QuorlAudioProcessor::shapeImpulseResponse (ir, c.fraction);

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
    QuorlAudioProcessor::shapeImpulseResponse (silent, 1.0f);
    EXPECT_EQ (silent.getMagnitude (0, 100), 0.0f);
}

TEST (Engines, EveryRoomBuildsAndInvalidIndicesBuildNothing)
{
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, 512);
    for (int room = 0; room < numRooms; ++room)
    {
        auto engine = processor.buildEngine (room);
        ASSERT_NE (engine, nullptr) << roomNames[room];
        EXPECT_EQ (engine->getCurrentIRSize(), roomLength (room)) << roomNames[room];
    }

    const auto* before = processor.getEngineHandover().getCurrentEngine();
    for (int invalid : { -1, 30, 1000 })
    {
        EXPECT_EQ (processor.buildEngine (invalid), nullptr);
        processor.startRoomLoad (invalid);
        EXPECT_FALSE (processor.isLoading.load());
        processor.parameterChanged ("space", (float) invalid);
        EXPECT_EQ (processor.pendingRoom.load(), -1);
    }
    EXPECT_EQ (processor.getEngineHandover().getCurrentEngine(), before);
}

TEST (Engines, LengthCutsTheRoomWhenBuilt)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "space", (float) boilerRoom);
    setParameter (processor, "length", 50.0f); // as a restored project would
    prepareLikeHost (processor, 44100.0, 64);
    EXPECT_EQ (currentIrSize (processor), 16373 + 2048) << "prepare builds at the saved length";
    processor.pendingRoom = -1; // the room choice made before prepare stays parked; not what this checks
    auto block = impulseBlock (2, 64);
    process (processor, block);
    EXPECT_EQ (processor.pendingRoom.load(), -1) << "an unmoved length asks for no rebuild";
    EXPECT_EQ (processor.buildEngine (tinCanTelephone)->getCurrentIRSize(), 2313);
    setParameter (processor, "length", 10.0f);
    process (processor, block);
    EXPECT_EQ (processor.buildEngine (boilerRoom)->getCurrentIRSize(), 3275 + 2048);
}

TEST (Engines, MessageThreadSwitchMutesOneBlockThenPlaysTheNewRoom)
{
    QuorlAudioProcessor processor;
    makeWetOnly (processor);
    prepareLikeHost (processor, 48000.0, 256);
    ASSERT_TRUE (waitForEngineLoaded (processor));

    auto noise = [] (int seed) { return noiseBlock (2, 256, seed); };
    for (int i = 0; i < 4; ++i)
    {
        auto block = noise (i);
        process (processor, block);
    }

    setParameter (processor, "space", (float) boilerRoom); // as the room selector does
    EXPECT_EQ (currentIrSize (processor), roomLength (boilerRoom));
    EXPECT_TRUE (processor.getEngineHandover().hasOutgoingEngine());

    auto muted = noise (10);
    {
        AllocationGuard guard;
        process (processor, muted);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.deallocations(), 0) << "the old engine must not be freed on the audio thread";
    }
    EXPECT_EQ (muted.getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (processor.getEngineHandover().hasOutgoingEngine());
    EXPECT_EQ (processor.getEngineHandover().getNumRetiredWaiting(), 1);

    auto playing = noise (11);
    process (processor, playing);
    EXPECT_GT (rms (playing, 0), 0.01);

    processor.releaseRetiredEngines();
    EXPECT_EQ (processor.getEngineHandover().getNumRetiredWaiting(), 0);
}

TEST (Engines, ParkedRequestLoadsInTheBackgroundAndCrossfades)
{
    constexpr double sampleRate = 8000.0; // a crossfade of floor(0.02 x 8000) = 160 blocks
    QuorlAudioProcessor processor;
    makeWetOnly (processor);
    prepareLikeHost (processor, sampleRate, 64);

    setFromAnotherThread (processor, "space", (float) vinylBooth);
    EXPECT_EQ (processor.pendingRoom.load(), vinylBooth);
    EXPECT_NE (currentIrSize (processor), roomLength (vinylBooth)) << "automation must not switch at once";

    serveParkedRequest (processor);
    EXPECT_EQ (processor.pendingRoom.load(), -1);
    ASSERT_TRUE (waitForLoader (processor));
    EXPECT_TRUE (processor.getEngineHandover().hasDelivery());

    auto block = noiseBlock (2, 64, 1);
    process (processor, block);
    EXPECT_EQ (currentIrSize (processor), roomLength (vinylBooth));

    int fadingBlocks = 1;
    while (processor.getEngineHandover().isCrossfading() && fadingBlocks < 1000)
    {
        auto next = noiseBlock (2, 64, fadingBlocks);
        process (processor, next);
        ++fadingBlocks;
    }
    EXPECT_EQ (fadingBlocks, 160);
    EXPECT_TRUE (processor.getEngineHandover().hasOutgoingEngine()) << "retired one block after the fade";
    process (processor, block);
    EXPECT_FALSE (processor.getEngineHandover().hasOutgoingEngine());
}

TEST (Engines, NewerDeliveryReplacesAnUnpickedOne)
{
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 44100.0, 128);
    processor.startRoomLoad (boilerRoom);
    ASSERT_TRUE (waitForLoader (processor));
    processor.startRoomLoad (tinCanTelephone);
    ASSERT_TRUE (waitForLoader (processor));

    auto block = noiseBlock (2, 128, 3);
    process (processor, block);
    EXPECT_EQ (currentIrSize (processor), roomLength (tinCanTelephone));
}

TEST (Engines, PrepareServesAParkedRoomThatDiffersFromTheSelectedOne)
{
    QuorlAudioProcessor processor;
    processor.pendingRoom = 7;
    prepareLikeHost (processor, 44100.0, 256);
    EXPECT_EQ (processor.getCurrentRoom(), 7);
    EXPECT_EQ (processor.pendingRoom.load(), -1);
    EXPECT_EQ (currentIrSize (processor), roomLength (7));

    // A parked request for the room already built stays parked for the poll.
    processor.pendingRoom = 7;
    setParameter (processor, "space", 7.0f);
    prepareLikeHost (processor, 44100.0, 256);
    EXPECT_EQ (processor.pendingRoom.load(), 7);
}

TEST (Engines, ReleaseOrDestroyDuringALoadIsSafe)
{
    {
        QuorlAudioProcessor processor;
        prepareLikeHost (processor, 48000.0, 512);
        processor.startRoomLoad (2); // the longest room
        processor.releaseResources();
        EXPECT_FALSE (processor.isLoading.load());
        EXPECT_EQ (processor.getEngineHandover().getCurrentEngine(), nullptr);
        EXPECT_FALSE (processor.getEngineHandover().hasDelivery());

        prepareLikeHost (processor, 48000.0, 512);
        processor.startRoomLoad (tinCanTelephone);
        ASSERT_TRUE (waitForLoader (processor));
        EXPECT_TRUE (processor.getEngineHandover().hasDelivery());
    }
    {
        auto processor = std::make_unique<QuorlAudioProcessor>();
        prepareLikeHost (*processor, 48000.0, 512);
        processor->startRoomLoad (2);
        processor.reset(); // waits for the loader; sanitizer builds check nothing outlives it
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
        auto block = noiseBlock (2, 4096, 9);
        process (processor, block);
        EXPECT_EQ (processor.getEngineHandover().getProcessSpec().maximumBlockSize, 4096u);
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
    QuorlAudioProcessor processor;
    for (const auto& [id, value] : { std::pair { "lofi", 50.0f }, { "preamp", 12.0f }, { "noise", 20.0f },
                                     { "flutter", 60.0f }, { "input", 3.0f }, { "width", 40.0f } })
        setParameter (processor, id, value);
    prepareLikeHost (processor, 48000.0, 512);

    auto block = noiseBlock (2, 512, 4);
    process (processor, block);

    AllocationGuard guard;
    for (int i = 0; i < 50; ++i)
    {
        auto next = noiseBlock (2, 512, i);
        {
            AllocationGuard inner;
            process (processor, next);
            ASSERT_EQ (inner.allocations(), 0) << "block " << i;
            ASSERT_EQ (inner.deallocations(), 0) << "block " << i;
        }
    }
}

TEST (Engines, AudioMessageAndLoaderThreadsMeetSafely)
{
    QuorlAudioProcessor processor;
    makeWetOnly (processor);
    prepareLikeHost (processor, 48000.0, 128);

    std::atomic<bool> running { true };
    std::thread audio ([&]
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
        }
    });

    for (int round = 0; round < 30; ++round)
    {
        setParameter (processor, "space", (float) (round % 2 == 0 ? tinCanTelephone : 20));
        serveParkedRequest (processor);
        processor.releaseRetiredEngines();
        juce::Thread::sleep (5);
    }

    running = false;
    audio.join();
    EXPECT_TRUE (waitForLoader (processor));
}
