#pragma once

#include "engine/ResponseSpectra.h"
#include "rooms/ResponseRevisions.h"
#include "rooms/RoomId.h"
#include "rooms/RoomShape.h"
#include "rooms/UserRoom.h"
#include <functional>
#include <memory>

namespace quorl
{
// Everything a room's built spectra depend on: two keys that compare equal build the same spectra, sample
// for sample. A build that comes to depend on something more adds it here, in the comparison too. The
// partition plan follows from the shaped response's length, so the rest decides it.
struct BuiltRoomKey
{
    RoomId room;
    int responsesRevision = latestResponsesRevision; // for a built-in room
    // For the user's room: its audio, compared by content, so that instances that loaded the same file
    // (or reopened it from their saved states) share it.
    std::shared_ptr<const UserRoom> userRoom;
    RoomShape shape;
    double processingRate = 0.0;

    bool operator== (const BuiltRoomKey& other) const noexcept;
    bool operator!= (const BuiltRoomKey& other) const noexcept { return ! operator== (other); }
};

// The rooms built in this process, each held once whatever the number of instances playing it: an
// engine holds its room's spectra (counted), and the spectra are freed when the last engine holding them
// is. Builds are never repeated while one is under way: whoever asks for a room being built waits for
// that build. Thread-safe; never for the audio thread of a live session (it waits, and frees).
class BuiltRooms
{
public:
    using Build = std::function<std::shared_ptr<const ResponseSpectra>()>;

    // The spectra for `key`: those an engine of the process holds, those another thread is building once
    // it is done, or else made here by `build`. Empty when the build gives nothing (nothing is kept then:
    // the next asker builds again).
    static std::shared_ptr<const ResponseSpectra> get (const BuiltRoomKey& key, const Build& build);

    // How many rooms are held or being built. Any thread; for tests and tools.
    static int getNumHeld();
};
} // namespace quorl
