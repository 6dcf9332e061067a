#include "editor/ResponseOverviews.h"

#include "rooms/RoomShaping.h"
#include "rooms/RoomSource.h"
#include <deque>
#include <mutex>

namespace quorl
{
bool ShapedRoom::isSameRoomAs (const ShapedRoom& other) const noexcept
{
    if (room != other.room)
        return false;
    if (room.isBuiltIn())
        return responsesRevision == other.responsesRevision;
    return ! room.isUserRoom() || userRoom == other.userRoom;
}

namespace
{
constexpr size_t roomsAndShapesKept = 16;

// The room's response at its own rate, in a buffer of its own; empty for none.
juce::AudioBuffer<float> decode (const ShapedRoom& request)
{
    std::unique_ptr<RoomSource> source;
    if (request.room.isBuiltIn())
        source = std::make_unique<BuiltInRoom> (request.room.builtInIndex(), request.responsesRevision);
    else if (request.room.isUserRoom() && request.userRoom != nullptr)
        source = std::make_unique<UserRoomSource> (request.userRoom);
    if (source == nullptr)
        return {};

    AlignedFloats memory;
    const auto response = source->getResponseAt (source->getSampleRate(), memory);
    juce::AudioBuffer<float> own;
    own.makeCopyOf (response);
    return own;
}

double rateOf (const ShapedRoom& request)
{
    if (request.room.isBuiltIn())
        return BuiltInRoom (request.room.builtInIndex(), request.responsesRevision).getSampleRate();
    return request.userRoom != nullptr ? request.userRoom->sampleRate : 0.0;
}
} // namespace

struct ResponseOverviews::Shared
{
    std::mutex lock; // guards the three below
    ShapedRoom wanted;
    bool working = false; // one work at a time measures
    std::deque<std::pair<ShapedRoom, std::shared_ptr<const ResponseOverview>>> measured; // newest first

    // The room last decoded, for the work that measures.
    ShapedRoom decodedRoom;
    juce::AudioBuffer<float> decoded;

    std::shared_ptr<const ResponseOverview> find (const ShapedRoom& room) const
    {
        for (const auto& [key, overview] : measured)
            if (key == room)
                return overview;
        return {};
    }

    // Measures what is wanted until what it measured last is still wanted.
    void measureWhatIsWanted()
    {
        for (;;)
        {
            ShapedRoom request;
            {
                const std::lock_guard<std::mutex> held (lock);
                request = wanted;
                if (find (request) != nullptr || request.room.isNone())
                {
                    working = false;
                    return;
                }
            }
            if (decodedRoom.room.isNone() || ! decodedRoom.isSameRoomAs (request))
            {
                decoded = decode (request);
                decodedRoom = request;
            }
            juce::AudioBuffer<float> shaped;
            shaped.makeCopyOf (decoded);
            shapeImpulseResponse (shaped, rateOf (request), request.shape);
            auto overview =
                std::make_shared<const ResponseOverview> (makeResponseOverview (decoded, shaped, rateOf (request), numBins));

            const std::lock_guard<std::mutex> held (lock);
            measured.emplace_front (request, std::move (overview));
            if (measured.size() > roomsAndShapesKept)
                measured.pop_back();
        }
    }
};

ResponseOverviews::ResponseOverviews() : shared (std::make_shared<Shared>())
{
}

ResponseOverviews::~ResponseOverviews()
{
    work.close();
    cancelPendingUpdate();
}

void ResponseOverviews::request (const ShapedRoom& room)
{
    {
        const std::lock_guard<std::mutex> held (shared->lock);
        shared->wanted = room;
        if (shared->find (room) != nullptr || room.room.isNone() || shared->working)
        {
            triggerAsyncUpdate();
            return;
        }
        shared->working = true;
    }
    const auto started = work.start (
        [state = shared, this] (const DetachedWork::Link& owner)
        {
            state->measureWhatIsWanted();
            owner.reach ([this] { triggerAsyncUpdate(); });
        });
    // With no thread to be had, the window waits for it once.
    if (! started)
    {
        shared->measureWhatIsWanted();
        triggerAsyncUpdate();
    }
}

std::shared_ptr<const ResponseOverview> ResponseOverviews::getLatest() const
{
    const std::lock_guard<std::mutex> held (shared->lock);
    return shared->find (shared->wanted);
}

void ResponseOverviews::handleAsyncUpdate()
{
    if (onReady != nullptr)
        onReady();
}
} // namespace quorl
