// The room choice on its own, without a processor or a window: what plays, the user's slot and its part
// of the saved state, as the player is asked for them.
#include "parameters/Parameters.h"
#include "roomchoice/RoomChoice.h"
#include "rooms/RoomTable.h"

#include <gtest/gtest.h>

using namespace quorl;

namespace
{
std::shared_ptr<const UserRoom> decayingRoom (const juce::String& name)
{
    auto room = std::make_shared<UserRoom>();
    room->fileName = name;
    room->originalPath = "/rooms/" + name;
    room->sampleRate = 48000.0;
    room->response.setSize (2, 4800);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4800; ++i)
            room->response.setSample (c, i, std::exp (-i / 800.0f) * (i % 7 == 0 ? 0.5f : -0.25f));
    return room;
}

struct Headless
{
    std::atomic<float> space{ 12.0f };
    RoomPlayer player;
    RoomChoice choice{ player, space };
};
} // namespace

TEST (RoomChoice, TheUserRoomPlaysUntilSpaceMovesAndIsSavedWithWhatPlays)
{
    Headless h;
    EXPECT_EQ (h.choice.roomToPlay().builtInIndex(), 12);
    EXPECT_EQ (h.choice.savedUserRoom(), std::nullopt);

    h.choice.useUserRoom (decayingRoom ("Stairwell.wav"));
    EXPECT_TRUE (h.choice.roomToPlay().isUserRoom());
    EXPECT_TRUE (h.player.getPendingRoom().isUserRoom());
    auto status = h.choice.getUserRoomStatus();
    EXPECT_EQ (status.state, UserRoomStatus::State::ready);
    EXPECT_EQ (status.name, "Stairwell.wav");
    EXPECT_TRUE (status.playing);

    auto saved = h.choice.savedUserRoom();
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->fileName, "Stairwell.wav");
    EXPECT_EQ (saved->originalPath, "/rooms/Stairwell.wav");
    EXPECT_TRUE (saved->playing);
    EXPECT_TRUE (saved->audio.isNotEmpty());

    // "space" moved (automation, a host's preset): its room plays, the user's stays loaded.
    const float bucket = 29.0f;
    h.space = bucket;
    h.choice.spaceMoved (bucket);
    EXPECT_EQ (h.choice.roomToPlay().builtInIndex(), 29);
    EXPECT_EQ (h.player.getPendingRoom().builtInIndex(), 29);
    EXPECT_FALSE (h.choice.getUserRoomStatus().playing);
    EXPECT_FALSE (h.choice.savedUserRoom()->playing);

    h.choice.playUserRoom();
    EXPECT_TRUE (h.player.getPendingRoom().isUserRoom());
    h.choice.shapeMoved (quorl::RoomShape::withLength (50.0f));
    EXPECT_TRUE (h.player.getPendingRoom().isUserRoom()) << "a new length rebuilds what plays";
    EXPECT_EQ (h.player.getShape(), quorl::RoomShape::withLength (50.0f));

    h.choice.removeUserRoom();
    EXPECT_EQ (h.choice.roomToPlay().builtInIndex(), 29);
    EXPECT_EQ (h.player.getPendingRoom().builtInIndex(), 29);
    EXPECT_EQ (h.choice.getUserRoom(), nullptr);
    EXPECT_EQ (h.choice.getUserRoomStatus().state, UserRoomStatus::State::none);
}

TEST (RoomChoice, ARestoreTakesTheFirstRoomThatDecodesOrNoneAndItsRevision)
{
    Headless source;
    source.choice.useUserRoom (decayingRoom ("Cellar.wav"));
    const auto saved = *source.choice.savedUserRoom();

    struct Case
    {
        const char* name;
        std::vector<SavedUserRoom> rooms;
        int revision;
        const char* loaded; // "" for none
        RoomId plays;
    };
    SavedUserRoom damaged = saved;
    damaged.fileName = "Damaged.wav";
    damaged.audio = "not base64 FLAC";
    SavedUserRoom notPlaying = saved;
    notPlaying.playing = false;
    const Case cases[] = {
        { "none", {}, latestResponsesRevision, "", RoomId::builtIn (12) },
        { "one playing", { saved }, latestResponsesRevision, "Cellar.wav", RoomId::userRoom() },
        { "one loaded, not playing", { notPlaying }, oldestResponsesRevision, "Cellar.wav", RoomId::builtIn (12) },
        { "a damaged one before it", { damaged, saved }, latestResponsesRevision, "Cellar.wav", RoomId::userRoom() },
        { "only a damaged one", { damaged }, oldestResponsesRevision, "", RoomId::builtIn (12) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Headless h;
        h.choice.useUserRoom (decayingRoom ("Before.wav")); // a state is the whole instance
        h.choice.beginRestore (c.revision);
        h.choice.finishRestore (c.rooms);
        EXPECT_EQ (h.choice.getResponsesRevision(), c.revision);
        const auto room = h.choice.getUserRoom();
        EXPECT_EQ (room != nullptr ? room->fileName : juce::String(), juce::String (c.loaded));
        EXPECT_TRUE (h.choice.roomToPlay() == c.plays);
        EXPECT_TRUE (h.player.getPendingRoom() == c.plays);
        if (room != nullptr)
        {
            EXPECT_EQ (h.choice.savedUserRoom()->audio, saved.audio) << "saved again as it was restored";
        }
    }
}
