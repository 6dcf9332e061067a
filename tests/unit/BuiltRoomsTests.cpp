// Rooms held once per process: the spectra every instance playing a room shares.
#include "engine/ConvolutionEngine.h"
#include "player/BuiltRooms.h"
#include "support/ProcessorHarness.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace quorl::test;
using quorl::BuiltRoomKey;
using quorl::BuiltRooms;
using quorl::ResponseSpectra;

namespace
{
constexpr int abandonedShipyard = 2; // the longest room
constexpr int boilerRoom = 14;

// The engine belongs to the processor and can be replaced while blocks are processed, so tests ask
// for it again instead of keeping the pointer.
const quorl::PartitionedConvolver* currentEngine (const QuorlAudioProcessor& processor)
{
    return processor.getRoomPlayer().getEngineHandover().getCurrentEngine();
}

// Two channels of 1000 samples, silent except for sample 0 on the left, given by the caller, and
// 0.5 at sample 10 on the right. Each call makes a new object, so equal arguments give equal audio
// at two addresses, which is what the key comparisons need.
std::shared_ptr<const quorl::UserRoom> userRoom (float firstSample, double rate = 48000.0)
{
    auto room = std::make_shared<quorl::UserRoom>();
    room->sampleRate = rate;
    room->response.setSize (2, 1000);
    room->response.clear();
    room->response.setSample (0, 0, firstSample);
    room->response.setSample (1, 10, 0.5f);
    return room;
}

// The defaults describe one base room at full length, the latest revision and 48 kHz, so that a
// test can change one argument and leave the rest equal.
BuiltRoomKey builtInKey (int room, float lengthPercent = 100.0f, int revision = quorl::latestResponsesRevision,
                         double rate = 48000.0)
{
    BuiltRoomKey key;
    key.room = quorl::RoomId::builtIn (room);
    key.responsesRevision = revision;
    key.shape = quorl::RoomShape::withLength (lengthPercent);
    key.processingRate = rate;
    return key;
}

// Revision and shape stay as BuiltRoomKey sets them, so two such keys differ by their user rooms
// alone.
BuiltRoomKey userKey (std::shared_ptr<const quorl::UserRoom> room)
{
    BuiltRoomKey key;
    key.room = quorl::RoomId::userRoom();
    key.userRoom = std::move (room);
    key.processingRate = 48000.0;
    return key;
}

// Spectra of a single impulse on the left channel, in place of a real room's. The number of frames
// must be at least 1, because sample 0 is written.
std::shared_ptr<const ResponseSpectra> spectraOf (int frames)
{
    juce::AudioBuffer<float> response (2, frames);
    response.clear();
    response.setSample (0, 0, 1.0f);
    return quorl::createResponseSpectra (response);
}
} // namespace

TEST (BuiltRooms, KeysTellRoomsApartByEverythingTheSpectraDependOn)
{
    const auto base = builtInKey (boilerRoom);
    // The built-in cases after the first change one thing each against the base, so a failure
    // names the field that the comparison passes over.
    const struct
    {
        const char* what;
        BuiltRoomKey key;
        bool same;
    } cases[] = {
        { "the same", builtInKey (boilerRoom), true },
        { "another room", builtInKey (boilerRoom + 1), false },
        { "another length", builtInKey (boilerRoom, 99.0f), false },
        { "another revision", builtInKey (boilerRoom, 100.0f, quorl::oldestResponsesRevision), false },
        { "another rate", builtInKey (boilerRoom, 100.0f, quorl::latestResponsesRevision, 96000.0), false },
        { "the user's room", userKey (userRoom (1.0f)), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.key == base, c.same) << c.what;

    // The user's room by its audio, whichever object holds it.
    EXPECT_EQ (userKey (userRoom (1.0f)), userKey (userRoom (1.0f))) << "the same audio loaded twice";
    EXPECT_NE (userKey (userRoom (1.0f)), userKey (userRoom (0.5f))) << "another sample";
    // The two zeros are equal to C++'s ==, so these keys can differ only if the comparison looks
    // closer than that, at the bits for instance. A shape's zeros are held to the opposite rule in
    // the next test.
    EXPECT_NE (userKey (userRoom (0.0f)), userKey (userRoom (-0.0f))) << "a zero of the other sign";
    EXPECT_NE (userKey (userRoom (1.0f)), userKey (userRoom (1.0f, 44100.0))) << "another rate of its own";
}

TEST (BuiltRooms, EveryShapingParameterTellsRoomsApartAndEqualShapesHashAlike)
{
    using Shape = quorl::RoomShape;
    // Changes are functions rather than finished keys, so that the same change can be made to two
    // separate keys and those compared with each other.
    const std::pair<const char*, std::function<void (Shape&)>> changes[] = {
        { "start", [] (Shape& s) { s.startMs = 20.0f; } },         { "reverse", [] (Shape& s) { s.reverse = true; } },
        { "decay", [] (Shape& s) { s.decayPercent = 150.0f; } },   { "damping", [] (Shape& s) { s.dampingPercent = -30.0f; } },
        { "size", [] (Shape& s) { s.sizePercent = 75.0f; } },
    };
    const auto base = builtInKey (boilerRoom);
    for (const auto& [what, change] : changes)
    {
        auto key = builtInKey (boilerRoom);
        change (key.shape);
        EXPECT_NE (key, base) << what;
        auto again = builtInKey (boilerRoom);
        change (again.shape);
        EXPECT_EQ (key, again) << what;
        // Equal shapes with different hashes would make a hashed lookup miss an entry that is
        // there.
        EXPECT_EQ (quorl::RoomShapeHash{}(key.shape), quorl::RoomShapeHash{}(again.shape)) << what;
    }
    // Shapes that compare equal hash alike, zeros of either sign among them.
    Shape positive, negative;
    // Equal to the default zero but with another bit pattern, so a hash taken straight from the
    // bits would give the two shapes different results.
    negative.dampingPercent = -0.0f;
    EXPECT_TRUE (positive == negative);
    EXPECT_EQ (quorl::RoomShapeHash{}(positive), quorl::RoomShapeHash{}(negative));
}

// A session of sixteen instances of one shaped room holds the room's spectra once, as the unshaped one.
TEST (BuiltRooms, SixteenInstancesOfOneShapedRoomHoldItsSpectraOnce)
{
    std::vector<std::unique_ptr<QuorlAudioProcessor>> session;
    for (int i = 0; i < 16; ++i)
    {
        session.push_back (std::make_unique<QuorlAudioProcessor>());
        setParameter (*session.back(), "space", (float) boilerRoom);
        setParameter (*session.back(), "size", 150.0f);
        setParameter (*session.back(), "damping", 60.0f);
        setParameter (*session.back(), "reverse", 1.0f);
        prepareLikeHost (*session.back(), 48000.0, 64);
        // Waits until the room is playing, since the engine read below must be the shaped room's.
        ASSERT_TRUE (playUntilRoom (*session.back(), boilerRoom, 64));
    }
    const auto& spectra = currentEngine (*session.front())->getSpectra();
    for (const auto& processor : session)
        EXPECT_EQ (currentEngine (*processor)->getSpectra(), spectra);
    // An absolute count, not one measured against the start, so it holds only while nothing else
    // in the process keeps a room.
    EXPECT_EQ (quorl::BuiltRooms::getNumHeld(), 1);
    std::printf ("sixteen instances of Boiler Room at 150 %% size: spectra %zu bytes, held once; each engine's own "
                 "state %zu bytes\n",
                 spectra->getBytes(), currentEngine (*session.front())->getStateBytes());
}

TEST (BuiltRooms, ARoomIsBuiltOnceHeldWhileAnEngineHoldsItAndFreedWithTheLast)
{
    // Counts below are relative to this, so rooms that others hold at the time don't disturb them.
    const int before = BuiltRooms::getNumHeld();
    // A key no other test asks for.
    const auto key = builtInKey (boilerRoom, 37.5f);
    // Counts the calls of the build function, which tells a room handed out again from one built
    // anew.
    int builds = 0;
    const auto build = [&]
    {
        ++builds;
        return spectraOf (5000);
    };

    // The spectra go straight from get into the engine. A local shared_ptr to them would raise the
    // use count of 2 expected below and keep them alive after both engines are gone.
    auto first = quorl::createConvolutionEngine (BuiltRooms::get (key, build), 0);
    auto second = quorl::createConvolutionEngine (BuiltRooms::get (key, build), 3);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (builds, 1);
    EXPECT_EQ (first->getSpectra(), second->getSpectra());
    EXPECT_EQ (first->getSpectra().use_count(), 2) << "counted by its holders, not by the process's rooms";
    EXPECT_EQ (BuiltRooms::getNumHeld(), before + 1);

    // A weak_ptr sees when the spectra are freed without being one of their holders.
    const std::weak_ptr<const ResponseSpectra> held = first->getSpectra();
    first.reset();
    EXPECT_FALSE (held.expired());
    second.reset();
    EXPECT_TRUE (held.expired()) << "freed with the last engine";
    EXPECT_EQ (BuiltRooms::getNumHeld(), before);

    // Asked for again, it is built again.
    auto third = quorl::createConvolutionEngine (BuiltRooms::get (key, build), 0);
    EXPECT_EQ (builds, 2);
}

TEST (BuiltRooms, AskersDuringABuildWaitForItAndAFailedBuildKeepsNothing)
{
    // A length of this test's own: if the room were already held, no build would run and the count
    // would be 0 instead of 1.
    const auto key = builtInKey (boilerRoom, 12.25f);
    std::atomic<int> builds{ 0 };
    const auto slowBuild = [&]
    {
        ++builds;
        // Keeps the build going long enough for the other threads to ask during it. One that comes
        // later still finds the room held by an earlier result, so the count is 1 either way.
        juce::Thread::sleep (100);
        return spectraOf (3000);
    };

    std::vector<std::shared_ptr<const ResponseSpectra>> got (8);
    std::vector<std::thread> askers;
    // Each thread writes its own element, and the vector isn't resized while they run, so no lock
    // is needed. The results are read only after the joins.
    for (auto& result : got)
        askers.emplace_back ([&] { result = BuiltRooms::get (key, slowBuild); });
    for (auto& asker : askers)
        asker.join();
    EXPECT_EQ (builds.load(), 1);
    for (const auto& result : got)
    {
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result, got.front());
    }
    got.clear();

    // A build that gives nothing (no memory) is not kept: the next asker builds.
    const auto failedKey = builtInKey (boilerRoom, 12.5f);
    EXPECT_EQ (BuiltRooms::get (failedKey, [] { return std::shared_ptr<const ResponseSpectra>(); }), nullptr);
    // The same key as the failed build: had the null been kept, it would come back here without
    // this function being called.
    EXPECT_NE (BuiltRooms::get (failedKey, [] { return spectraOf (100); }), nullptr);
}

TEST (BuiltRooms, InstancesOfOneRoomShareItsSpectraAndHoldOnlyTheirOwnInputsState)
{
    std::vector<std::unique_ptr<QuorlAudioProcessor>> session;
    for (int i = 0; i < 4; ++i)
    {
        session.push_back (std::make_unique<QuorlAudioProcessor>());
        setParameter (*session.back(), "space", (float) abandonedShipyard);
        prepareLikeHost (*session.back(), 48000.0, 64);
        ASSERT_TRUE (playUntilRoom (*session.back(), abandonedShipyard, 64));
    }
    const auto& spectra = currentEngine (*session.front())->getSpectra();
    for (const auto& processor : session)
        EXPECT_EQ (currentEngine (*processor)->getSpectra(), spectra);

    // What each engine holds of its own is its input's: the spectra's delay lines as large as the
    // spectra, and the recent input and output, not a second copy of the room.
    const auto stateBytes = currentEngine (*session.front())->getStateBytes();
    // With spectra of S bytes, delay lines as large as they are take S and leave S / 2 for the
    // recent input and output. A copy of the room on top would need 2 * S and break the limit.
    EXPECT_LT (stateBytes, spectra->getBytes() * 3 / 2);
    std::printf ("longest room at 48 kHz: spectra %zu bytes, shared; each engine's own state %zu bytes\n",
                 spectra->getBytes(), stateBytes);

    // Another length is another room.
    setParameter (*session.back(), "length", 50.0f);
    juce::AudioBuffer<float> silence (2, 64);
    // The new length takes effect while blocks keep being processed, at a moment the test can't
    // know. The limit of 2000 passes, each sleeping 1 ms, makes a change that never comes fail
    // below rather than hang.
    for (int i = 0; i < 2000 && currentEngine (*session.back())->getSpectra() == spectra; ++i)
    {
        // Processing writes its output into the same buffer, so it has to be silenced again before
        // each block.
        silence.clear();
        process (*session.back(), silence);
        juce::Thread::sleep (1);
    }
    EXPECT_NE (currentEngine (*session.back())->getSpectra(), spectra);
}

TEST (BuiltRooms, ARoomAnInstanceLeavesIsFreedOnceItsEngineHasFadedOut)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "space", (float) boilerRoom);
    // A length no other test plays, so that no other instance holds the room.
    setParameter (processor, "length", 63.0f);
    prepareLikeHost (processor, 48000.0, 64);
    // Weak, so that the test itself doesn't keep alive the room whose freeing it waits for.
    const std::weak_ptr<const ResponseSpectra> left = currentEngine (processor)->getSpectra();
    ASSERT_FALSE (left.expired());

    // Sound in the room, so that the change crossfades from the engine it leaves.
    auto noise = makeNoise (2, 64, 1);
    process (processor, noise);
    setParameter (processor, "space", (float) abandonedShipyard);
    // The new room can be playing while the old engine still fades out, so the old spectra may not
    // be gone yet at this point.
    ASSERT_TRUE (playUntilRoom (processor, abandonedShipyard, 64));
    juce::AudioBuffer<float> silence (2, 64);
    // The fade moves on only as blocks are processed, and the sleep gives other threads time to
    // run. The loop ends as soon as the spectra are freed, or after 5000 passes, when the
    // expectation below fails.
    for (int i = 0; i < 5000 && ! left.expired(); ++i)
    {
        silence.clear();
        process (processor, silence);
        juce::Thread::sleep (1);
    }
    EXPECT_TRUE (left.expired()) << "the engine it faded out from is freed, and the room with it";
}
