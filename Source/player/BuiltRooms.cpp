#include "player/BuiltRooms.h"

#include <cstring>
#include <future>
#include <mutex>
#include <vector>

namespace quorl
{
namespace
{
bool sameAudio (const UserRoom* a, const UserRoom* b) noexcept
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->sampleRate != b->sampleRate ||
        a->response.getNumChannels() != b->response.getNumChannels() ||
        a->response.getNumSamples() != b->response.getNumSamples())
        return false;
    // Bit for bit: a response that differs only in the sign of a zero still builds other spectra.
    for (int c = 0; c < a->response.getNumChannels(); ++c)
        if (std::memcmp (a->response.getReadPointer (c), b->response.getReadPointer (c),
                         (size_t) a->response.getNumSamples() * sizeof (float)) != 0)
            return false;
    return true;
}

using Spectra = std::shared_ptr<const ResponseSpectra>;

// The process's rooms. Shared with every room's deleter, so that a room outliving the static's
// destruction (an engine a host never destroyed) still finds it.
struct Rooms
{
    struct Entry
    {
        BuiltRoomKey key;
        const ResponseSpectra* held = nullptr; // what `built` points to, while it lives
        std::weak_ptr<const ResponseSpectra> built;
        std::shared_future<Spectra> building; // valid while the first asker builds
    };

    std::mutex lock;
    std::vector<Entry> entries;

    void forget (const ResponseSpectra* spectra)
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->held == spectra)
            {
                entries.erase (it);
                return;
            }
    }
};

const std::shared_ptr<Rooms>& rooms()
{
    static const auto instance = std::make_shared<Rooms>();
    return instance;
}
} // namespace

bool BuiltRoomKey::operator== (const BuiltRoomKey& other) const noexcept
{
    if (room != other.room || shape != other.shape || processingRate != other.processingRate)
        return false;
    if (room.isBuiltIn())
        return responsesRevision == other.responsesRevision;
    return sameAudio (userRoom.get(), other.userRoom.get());
}

std::shared_ptr<const ResponseSpectra> BuiltRooms::get (const BuiltRoomKey& key, const Build& build)
{
    const auto shared = rooms();
    std::promise<Spectra> promise;
    {
        std::unique_lock<std::mutex> guard (shared->lock);
        for (auto& entry : shared->entries)
        {
            if (entry.key != key)
                continue;
            if (entry.building.valid())
            {
                auto building = entry.building;
                guard.unlock();
                return building.get();
            }
            if (auto held = entry.built.lock())
                return held;
            // Its last holder is letting it go right now; its deleter removes the entry.
        }
        shared->entries.push_back ({ key, nullptr, {}, promise.get_future().share() });
    }

    Spectra made;
    try
    {
        made = build();
    }
    catch (const std::bad_alloc&)
    {
    }

    // Held through a deleter that forgets the room with its last holder.
    Spectra counted;
    if (made != nullptr)
    {
        try
        {
            counted = Spectra (made.get(),
                               [shared, made] (const ResponseSpectra* spectra) mutable
                               {
                                   shared->forget (spectra);
                                   made.reset();
                               });
        }
        catch (const std::bad_alloc&)
        {
        }
    }

    {
        const std::lock_guard<std::mutex> guard (shared->lock);
        for (auto it = shared->entries.begin(); it != shared->entries.end(); ++it)
        {
            if (it->held != nullptr || ! it->building.valid() || it->key != key)
                continue;
            if (counted != nullptr)
            {
                it->held = counted.get();
                it->built = counted;
                it->building = {};
            }
            else
            {
                shared->entries.erase (it);
            }
            break;
        }
    }
    promise.set_value (counted);
    return counted;
}

int BuiltRooms::getNumHeld()
{
    const auto shared = rooms();
    const std::lock_guard<std::mutex> guard (shared->lock);
    return (int) shared->entries.size();
}
} // namespace quorl
