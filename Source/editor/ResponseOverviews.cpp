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

// A built-in room's response at its own rate, in a buffer of its own.
juce::AudioBuffer<float> decodeBuiltIn (const ShapedRoom& request)
{
    const BuiltInRoom source (request.room.builtInIndex(), request.responsesRevision);
    AlignedFloats memory;
    const auto response = source.getResponseAt (source.getSampleRate(), memory);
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

// Where "start" cut the response, in the time it plays in: into what "size" and "length" left of it.
double startCutSeconds (int frames, double rate, const RoomShape& shape)
{
    auto uncut = shape;
    uncut.startMs = 0.0f;
    return rate > 0.0 ? startCutFrames (shapedLength (frames, rate, uncut), rate, shape.startMs) / rate : 0.0;
}

// What a measured room is kept by: a user's room only as long as someone else holds it (a user's room may
// be 90 MB), so that one replaced since is let go and a new one never taken for it.
struct MeasuredRoom
{
    ShapedRoom builtIn; // without its user's room
    std::weak_ptr<const UserRoom> userRoom;

    explicit MeasuredRoom (const ShapedRoom& room) : builtIn (room), userRoom (room.userRoom)
    {
        builtIn.userRoom = nullptr;
    }

    bool isFor (const ShapedRoom& room) const noexcept
    {
        if (room.room != builtIn.room || room.shape != builtIn.shape)
            return false;
        if (room.room.isBuiltIn())
            return room.responsesRevision == builtIn.responsesRevision;
        const auto held = userRoom.lock();
        return held != nullptr && held == room.userRoom;
    }
};
} // namespace

struct ResponseOverviews::Shared
{
    std::mutex lock; // guards the three below
    ShapedRoom wanted;
    bool working = false; // one work at a time measures
    std::deque<std::pair<MeasuredRoom, std::shared_ptr<const ResponseOverview>>> measured; // newest first

    // The built-in room last decoded, for the work that measures.
    ShapedRoom decodedRoom;
    juce::AudioBuffer<float> decoded;

    std::shared_ptr<const ResponseOverview> find (const ShapedRoom& room) const
    {
        for (const auto& [key, overview] : measured)
            if (key.isFor (room))
                return overview;
        return {};
    }

    // The room's response at its own rate: the user's room as it holds it, a built-in room decoded.
    const juce::AudioBuffer<float>& responseOf (const ShapedRoom& request)
    {
        if (request.room.isUserRoom())
        {
            static const juce::AudioBuffer<float> none;
            return request.userRoom != nullptr ? request.userRoom->response : none;
        }
        if (decodedRoom.room.isNone() || ! decodedRoom.isSameRoomAs (request))
        {
            decoded = decodeBuiltIn (request);
            decodedRoom = request;
        }
        return decoded;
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
            const auto& response = responseOf (request);
            juce::AudioBuffer<float> shaped;
            shaped.makeCopyOf (response);
            shapeImpulseResponse (shaped, rateOf (request), request.shape);
            const auto rate = rateOf (request);
            auto overview = std::make_shared<const ResponseOverview> (makeResponseOverview (
                response, shaped, rate, numBins, startCutSeconds (response.getNumSamples(), rate, request.shape),
                request.shape.reverse));

            const std::lock_guard<std::mutex> held (lock);
            measured.emplace_front (MeasuredRoom (request), std::move (overview));
            if (measured.size() > roomsAndShapesKept)
                measured.pop_back();
        }
    }
};

ResponseOverviews::ResponseOverviews() : shared (std::make_shared<Shared>()) {}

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
