#pragma once

#include "files/DetachedWork.h"
#include "hosting/PostedCall.h"
#include "player/RoomPlayer.h"
#include "rooms/UserRoom.h"
#include "state/SavedState.h"
#include <atomic>
#include <juce_events/juce_events.h>
#include <mutex>
#include <optional>
#include <vector>

namespace quorl
{
// The user's room, as the window shows it.
struct UserRoomStatus
{
    enum class State
    {
        none,
        loading,
        failed,
        ready
    } state = State::none;
    juce::String name;    // the loaded room's file name ("" when none)
    juce::String message; // after a failed load: why ("longer than 30 s", ...); the current room plays on
    bool playing = false; // the user's room is what plays (rather than the built-in room "space" names)
    // What the room adds to a saved project, in kilobytes of text (0 until known). Some hosts fail to
    // save states above about 1000: worth a word in the editor.
    int savedKilobytes = 0;
};

// Which room plays: the built-in room "space" names, or the user's room; the user's slot with its loads
// and status; and that slot's part of the saved state. It asks the player for the room whenever what
// plays changes. A move of "space" plays the built-in room it names, also while the user's room plays.
class RoomChoice
{
public:
    // What a window shows of the choice, taken at once.
    struct Snapshot
    {
        UserRoomStatus status;
        std::shared_ptr<const UserRoom> room; // the loaded user's room, or nullptr
        int responsesRevision = latestResponsesRevision;
    };

    // Told on the message thread after the choice changed (a load started, finished or failed, a room
    // chosen or removed, a state restored, the latest responses chosen), as an attachment is told of
    // its parameter. A move of "space" is a parameter change, which its own listeners hear.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void roomChoiceChanged (const Snapshot& now) = 0;
    };
    // The message thread, or the thread that makes or destroys the instance: a listener the instance owns
    // leaves on the host's thread, which may be another while the message thread tells of a change.
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    Snapshot getSnapshot() const; // any thread but the audio thread

    // `spaceParameter` is the parameter's value, read whenever the built-in room is asked for.
    RoomChoice (RoomPlayer& player, const std::atomic<float>& spaceParameter);
    // A load still reading reaches this choice no more; one installing its room finishes first.
    ~RoomChoice();

    // The room the player should play now: the user's while it is chosen, else the one "space" names.
    RoomId roomToPlay() const noexcept;
    // Any thread, the audio thread included: the room plays in its new shape, crossfaded in.
    void spaceMoved (float newValue) noexcept;
    void shapeMoved (const RoomShape& shape) noexcept;

    // Message thread (or any thread but the audio thread): loads the file as the user's room and, once it
    // is built, plays it crossfaded in. Returns at once: reading, decoding, resampling and building happen
    // on background threads. A failed load leaves the current room playing and sets the status' message.
    // The latest load wins, and a restored state wins over every load asked for before it: an earlier
    // load still reading is dropped when it finishes. A read that never finishes holds up nothing.
    void loadUserRoom (const juce::File& file);
    // A room already read (the renderer, tests): loaded and played as if a file load had just finished.
    void useUserRoom (std::shared_ptr<const UserRoom> room);
    // A preset's room, with its audio as the preset saved it: loaded and played, overtaking any load.
    void usePresetRoom (std::shared_ptr<const UserRoom> room, const juce::String& savedAudio);
    // The saved audio of the user's room while it plays (empty until encoded), else nothing.
    std::optional<juce::String> playingUserRoomAudio() const;
    UserRoomStatus getUserRoomStatus() const;            // any thread but the audio thread
    std::shared_ptr<const UserRoom> getUserRoom() const; // the loaded room or nullptr
    void playUserRoom();    // plays the loaded user room again (after a built-in room was chosen)
    void playBuiltInRoom(); // plays the built-in room "space" names, keeping the user's room loaded
    void removeUserRoom();  // forgets the user's room; the built-in room "space" names plays

    // The revision of the built-in rooms' responses that plays (rooms/ResponseRevisions.h): the latest,
    // or the one a restored project was made with, which then plays on whatever moves "space". Any thread.
    int getResponsesRevision() const noexcept { return player.getResponsesRevision(); }
    // Plays the latest responses from now on: what the window does when a room is chosen there, or
    // "Use today's room" is clicked. Any thread but the audio thread.
    void useLatestResponses();

    // The user's room as the state saves it, or nothing when none is loaded.
    std::optional<SavedUserRoom> savedUserRoom();
    // A state restored in two steps around the parameters: its revision of the responses first, so that
    // the room the restored parameters ask for is built in the project's own revision; then its user's
    // room (the first whose audio decodes) or none, and what plays.
    void beginRestore (int responsesRevision);
    void finishRestore (const std::vector<SavedUserRoom>& savedRooms);

private:
    RoomId builtInRoom() const noexcept;
    void tellListeners();
    // Any thread but the audio thread: the listeners hear of a change.
    void changed() { listenersToTell.post(); }
    // Loaded (and the state's audio made for it) and played; any thread but the audio thread.
    // `forLoad`: only if that load is still the latest. Whether it was installed.
    bool installUserRoom (std::shared_ptr<const UserRoom> room, juce::String stateAudio, bool play,
                          std::optional<std::uint32_t> forLoad = {});
    // Reading thread: what a file load read, installed (true) unless a newer load, a removal or a
    // restore came first; or why it failed, for the status.
    bool finishUserRoomLoad (std::uint32_t serial, const UserRoomLoad& load);
    // Reading thread: the state's audio for `room`, kept if it is still the user's room.
    void keepStateAudio (const std::shared_ptr<const UserRoom>& room, const juce::String& audio);

    RoomPlayer& player;
    const std::atomic<float>& space;
    bool restoreChangedRevision = false; // from beginRestore to finishRestore

    // What is loaded, its audio as the state saves it (base64 FLAC, made once per room on the reading
    // thread, or on first save when that has not finished yet), and the status.
    std::mutex userRoomChanges;      // one change of the user's room (install, removal) at a time
    mutable std::mutex userRoomLock; // guards the five below
    std::shared_ptr<const UserRoom> userRoom;
    juce::String userRoomStateAudio;
    UserRoomStatus::State userRoomState = UserRoomStatus::State::none;
    juce::String userRoomMessage;
    std::uint32_t userRoomLoadSerial = 0; // the latest load; an older one finishing is dropped
    std::atomic<bool> userRoomPlaying{ false };
    // Each file is read on a thread of its own, which reaches this choice only while it is there: a slow
    // or stalled disk holds up no other load, no other instance's builds and not this one's end.
    DetachedWork userRoomReads;
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    // Last, so that it stops first: a host may destroy the choice on its own thread while the message thread
    // tells the listeners.
    PostedCall listenersToTell{ [this] { tellListeners(); } };
};
} // namespace quorl
