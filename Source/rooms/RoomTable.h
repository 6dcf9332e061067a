#pragma once

#include "rooms/RoomNames.h"
#include <juce_core/juce_core.h>

// A room and the bytes of its impulse-response WAV file inside the resource bundle.
struct RoomInfo
{
    const char* name;
    const void* irData;
    size_t irDataSize;
};

inline constexpr int numRooms = quorl::numRooms;

extern const RoomInfo roomTable[numRooms];

// The room display names in table order: the "space" choices and the room selector's items.
extern const juce::StringArray roomNames;

namespace quorl
{
inline bool isValidRoomIndex (int roomIndex) noexcept { return roomIndex >= 0 && roomIndex < numRooms; }

// The bundle identifier of a room's picture: spaces become "_", then "_png" ("Tin_Can_Telephone_png").
juce::String pictureResourceName (const juce::String& roomName);

// The rooms by size, as the room selector lists them: the table runs from the largest spaces down to
// the smallest, ten of each size.
struct RoomGroup
{
    const char* title;
    int firstRoom, numRooms;
};
inline constexpr RoomGroup roomGroups[] = { { "Large spaces", 0, 10 }, { "Rooms", 10, 10 }, { "Containers", 20, 10 } };
} // namespace quorl
