#include "rooms/ResponseRevisions.h"

#include "BinaryData.h"
#include "rooms/RoomTable.h"

namespace quorl
{
namespace
{
// A response a room had until it was redesigned: its file, copied byte for byte from the build of the
// last release that shipped it.
struct EarlierResponse
{
    int room;
    int lastRevision; // the newest revision that plays it
    const void* data;
    int size;
};

// Ordered by revision within each room, oldest first.
const EarlierResponse earlierResponses[] = {
    { 18, 1, BinaryData::Carpeted_Closet_1_6_wav, BinaryData::Carpeted_Closet_1_6_wavSize },
    { 19, 1, BinaryData::Foam_Whisper_Room_1_6_wav, BinaryData::Foam_Whisper_Room_1_6_wavSize },
    { 24, 1, BinaryData::Plastic_Bucket_1_6_wav, BinaryData::Plastic_Bucket_1_6_wavSize },
    { 29, 1, BinaryData::Matchbox_Chamber_1_6_wav, BinaryData::Matchbox_Chamber_1_6_wavSize },
};

const EarlierResponse* earlierResponseFor (int room, int revision) noexcept
{
    for (const auto& earlier : earlierResponses)
        if (earlier.room == room && revision <= earlier.lastRevision)
            return &earlier;
    return nullptr;
}
} // namespace

const char* responsesRelease (int revision) noexcept
{
    static constexpr const char* releases[] = { "1.6", "1.7" };
    static_assert (std::size (releases) == latestResponsesRevision - oldestResponsesRevision + 1);
    return releases[juce::jlimit (oldestResponsesRevision, latestResponsesRevision, revision) -
                    oldestResponsesRevision];
}

ResponseFile roomResponseFile (int room, int revision) noexcept
{
    if (! isValidRoomIndex (room))
        return {};
    if (const auto* earlier = earlierResponseFor (room, revision))
        return { earlier->data, (size_t) earlier->size };
    return { roomTable[room].irData, roomTable[room].irDataSize };
}

bool isEarlierResponse (int room, int revision) noexcept
{
    return isValidRoomIndex (room) && earlierResponseFor (room, revision) != nullptr;
}

juce::String roomLabel (int room, int revision)
{
    if (! isValidRoomIndex (room))
        return {};
    const juce::String name (roomTable[room].name);
    return isEarlierResponse (room, revision) ? name + " (" + responsesRelease (revision) + ")" : name;
}
} // namespace quorl
