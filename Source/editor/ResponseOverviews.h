#pragma once

#include "files/DetachedWork.h"
#include "rooms/ResponseOverview.h"
#include "rooms/ResponseRevisions.h"
#include "rooms/RoomId.h"
#include "rooms/RoomShape.h"
#include "rooms/UserRoom.h"
#include <functional>
#include <juce_events/juce_events.h>
#include <memory>

namespace quorl
{
// A room in a shape, as the response view asks for it.
struct ShapedRoom
{
    RoomId room;
    int responsesRevision = latestResponsesRevision; // for a built-in room
    std::shared_ptr<const UserRoom> userRoom;        // for the user's
    RoomShape shape;

    bool isSameRoomAs (const ShapedRoom& other) const noexcept;
    bool operator== (const ShapedRoom& other) const noexcept { return isSameRoomAs (other) && shape == other.shape; }
    bool operator!= (const ShapedRoom& other) const noexcept { return ! operator== (other); }
};

// What the response view shows of a room, measured off the message thread: the response decoded, shaped
// as it plays and measured (rooms/ResponseOverview.h). Decoding a long room and measuring it takes tens of
// milliseconds, more than a frame of a knob's drag. The latest request wins, the room last decoded is kept
// for the next shape of it, and the last few rooms and shapes measured are kept, so going back to one shows
// it at once. A window that closes waits for none of it.
class ResponseOverviews : private juce::AsyncUpdater
{
public:
    // Bins across the longer of the room and its shaped response.
    static constexpr int numBins = 1024;

    ResponseOverviews();
    ~ResponseOverviews() override;

    // Message thread: told when the latest request's overview is there.
    std::function<void()> onReady;

    // Message thread: measures `room` unless it is measured already (then onReady follows at once).
    void request (const ShapedRoom& room);
    // The latest request's overview, or nothing while it is being made or for a room that names none.
    std::shared_ptr<const ResponseOverview> getLatest() const;

private:
    void handleAsyncUpdate() override;

    struct Shared;
    std::shared_ptr<Shared> shared;
    DetachedWork work;
};
} // namespace quorl
