#include "roomchoice/RoomChoice.h"

#include "parameters/Parameters.h"

namespace quorl
{
RoomChoice::RoomChoice (RoomPlayer& playerToAsk, const std::atomic<float>& spaceParameter)
    : player (playerToAsk), space (spaceParameter)
{
}

RoomChoice::~RoomChoice()
{
    userRoomReads.close();
    listenersToTell.stop();
}

RoomChoice::Snapshot RoomChoice::getSnapshot() const
{
    return { getUserRoomStatus(), getUserRoom(), getResponsesRevision() };
}

void RoomChoice::tellListeners()
{
    const auto now = getSnapshot();
    listeners.call ([&now] (Listener& listener) { listener.roomChoiceChanged (now); });
}

RoomId RoomChoice::builtInRoom() const noexcept
{
    return RoomId::builtIn (roomIndexFromValue (space.load()));
}

RoomId RoomChoice::roomToPlay() const noexcept
{
    return userRoomPlaying.load() ? RoomId::userRoom() : builtInRoom();
}

void RoomChoice::spaceMoved (float newValue) noexcept
{
    userRoomPlaying = false;
    player.startRoomLoad (RoomId::builtIn (roomIndexFromValue (newValue)));
}

void RoomChoice::shapeMoved (const RoomShape& shape) noexcept
{
    player.setShape (shape);
    player.startRoomLoad (roomToPlay());
}

//==============================================================================
std::optional<SavedUserRoom> RoomChoice::savedUserRoom()
{
    std::shared_ptr<const UserRoom> room;
    juce::String audio;
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        room = userRoom;
        audio = userRoomStateAudio;
    }
    if (room == nullptr)
        return {};
    // The reading thread has not finished encoding it yet: done here, once.
    if (audio.isEmpty())
    {
        audio = savedAudioOf (*room);
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (userRoom == room)
            userRoomStateAudio = audio;
    }
    return SavedUserRoom{ room->fileName, room->originalPath, audio, userRoomPlaying.load() };
}

void RoomChoice::beginRestore (int responsesRevision)
{
    restoreChangedRevision = responsesRevision != getResponsesRevision();
    player.setResponsesRevision (responsesRevision);
}

void RoomChoice::finishRestore (const std::vector<SavedUserRoom>& savedRooms)
{
    {
        // The state wins over every load asked for before it, also one still reading.
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial;
    }

    // The instance has one user's room: the first whose audio decodes. Damaged audio drops a room; the
    // rest of the state is restored. A state is the whole instance: one without a user's room has none.
    bool installed = false;
    for (const auto& saved : savedRooms)
    {
        if (auto load = decodeSavedUserRoom (saved); load.room != nullptr)
        {
            installUserRoom (std::move (load.room), saved.audio, saved.playing);
            installed = true;
            break;
        }
    }
    if (! installed)
        removeUserRoom();

    // "space" may not have moved: the room is asked for again in the other revision.
    if (restoreChangedRevision && ! userRoomPlaying.load())
        player.startRoomLoad (builtInRoom());
    // A restored room or length has posted its request; serve it now rather than at the next poll.
    player.wake();
    changed();
}

//==============================================================================
void RoomChoice::loadUserRoom (const juce::File& file)
{
    std::uint32_t serial = 0;
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        serial = ++userRoomLoadSerial;
        userRoomState = UserRoomStatus::State::loading;
        userRoomMessage = {};
    }
    changed();

    // The reading thread holds its own copies, and touches this choice only inside a reach.
    const bool started = userRoomReads.start (
        [this, file, serial] (const DetachedWork::Link& owner)
        {
            const auto load = readUserRoom (file);
            bool installed = false;
            owner.reach ([&] { installed = finishUserRoomLoad (serial, load); });
            if (! installed)
                return;
            // Encoded after the room is playing: saving it later then costs nothing.
            const auto audio = savedAudioOf (*load.room);
            owner.reach ([&] { keepStateAudio (load.room, audio); });
        });
    if (! started)
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (serial == userRoomLoadSerial)
        {
            userRoomState = UserRoomStatus::State::failed;
            userRoomMessage = "cannot be read: not enough memory";
        }
    }
    changed();
}

bool RoomChoice::finishUserRoomLoad (std::uint32_t serial, const UserRoomLoad& load)
{
    if (load.room != nullptr)
        return installUserRoom (load.room, {}, true, serial);

    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (serial != userRoomLoadSerial) // a newer load, a removal or a restore wins
            return false;
        userRoomState = UserRoomStatus::State::failed;
        userRoomMessage = load.error;
    }
    changed();
    return false;
}

void RoomChoice::keepStateAudio (const std::shared_ptr<const UserRoom>& room, const juce::String& audio)
{
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (userRoom != room || userRoomStateAudio.isNotEmpty())
            return;
        userRoomStateAudio = audio;
    }
    changed(); // what the room adds to a saved project is known now
}

void RoomChoice::useUserRoom (std::shared_ptr<const UserRoom> room)
{
    if (room == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial; // a file still reading is overtaken
    }
    installUserRoom (std::move (room), {}, true);
}

void RoomChoice::usePresetRoom (std::shared_ptr<const UserRoom> room, const juce::String& savedAudio)
{
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial; // a file still reading is overtaken
    }
    installUserRoom (std::move (room), savedAudio, true);
}

std::optional<juce::String> RoomChoice::playingUserRoomAudio() const
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    if (userRoom == nullptr || ! userRoomPlaying.load())
        return {};
    return userRoomStateAudio;
}

bool RoomChoice::installUserRoom (std::shared_ptr<const UserRoom> room, juce::String stateAudio, bool play,
                                  std::optional<std::uint32_t> forLoad)
{
    const std::lock_guard<std::mutex> change (userRoomChanges);
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (forLoad && *forLoad != userRoomLoadSerial)
            return false; // a newer load, a removal or a restore wins
        userRoom = room;
        userRoomStateAudio = std::move (stateAudio);
        userRoomState = UserRoomStatus::State::ready;
        userRoomMessage = {};
    }
    player.setUserRoom (std::make_shared<UserRoomSource> (std::move (room)));
    if (play)
        playUserRoom();
    else
        playBuiltInRoom();
    return true;
}

UserRoomStatus RoomChoice::getUserRoomStatus() const
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    UserRoomStatus status;
    status.state = userRoomState;
    status.name = userRoom != nullptr ? userRoom->fileName : juce::String();
    status.message = userRoomMessage;
    status.playing = userRoom != nullptr && userRoomPlaying.load();
    status.savedKilobytes = (int) ((userRoomStateAudio.getNumBytesAsUTF8() + 1023) / 1024);
    return status;
}

std::shared_ptr<const UserRoom> RoomChoice::getUserRoom() const
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    return userRoom;
}

void RoomChoice::playUserRoom()
{
    if (getUserRoom() == nullptr)
        return;
    userRoomPlaying = true;
    player.startRoomLoad (RoomId::userRoom());
    changed();
}

void RoomChoice::playBuiltInRoom()
{
    userRoomPlaying = false;
    player.startRoomLoad (builtInRoom());
    changed();
}

void RoomChoice::removeUserRoom()
{
    const std::lock_guard<std::mutex> change (userRoomChanges);
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial; // a file still reading is dropped
        const bool hadRoom = userRoom != nullptr || userRoomState != UserRoomStatus::State::none;
        userRoom = nullptr;
        userRoomStateAudio = {};
        userRoomState = UserRoomStatus::State::none;
        userRoomMessage = {};
        if (! hadRoom)
            return;
    }
    const bool wasPlaying = userRoomPlaying.exchange (false);
    player.setUserRoom (nullptr);
    if (wasPlaying)
        player.startRoomLoad (builtInRoom());
    changed();
}

void RoomChoice::useLatestResponses()
{
    if (getResponsesRevision() == latestResponsesRevision)
        return;
    player.setResponsesRevision (latestResponsesRevision);
    if (! userRoomPlaying.load())
        player.startRoomLoad (builtInRoom());
    changed();
}
} // namespace quorl
