#include "rooms/RoomTable.h"

#include "BinaryData.h"

const RoomInfo roomTable[numRooms] = {
    { quorl::roomDisplayNames[0], BinaryData::ir00_wav, (size_t) BinaryData::ir00_wavSize },
    { quorl::roomDisplayNames[1], BinaryData::ir01_wav, (size_t) BinaryData::ir01_wavSize },
    { quorl::roomDisplayNames[2], BinaryData::ir02_wav, (size_t) BinaryData::ir02_wavSize },
    { quorl::roomDisplayNames[3], BinaryData::ir03_wav, (size_t) BinaryData::ir03_wavSize },
    { quorl::roomDisplayNames[4], BinaryData::ir04_wav, (size_t) BinaryData::ir04_wavSize },
    { quorl::roomDisplayNames[5], BinaryData::ir05_wav, (size_t) BinaryData::ir05_wavSize },
    { quorl::roomDisplayNames[6], BinaryData::ir06_wav, (size_t) BinaryData::ir06_wavSize },
    { quorl::roomDisplayNames[7], BinaryData::ir07_wav, (size_t) BinaryData::ir07_wavSize },
    { quorl::roomDisplayNames[8], BinaryData::ir08_wav, (size_t) BinaryData::ir08_wavSize },
    { quorl::roomDisplayNames[9], BinaryData::ir09_wav, (size_t) BinaryData::ir09_wavSize },
    { quorl::roomDisplayNames[10], BinaryData::ir10_wav, (size_t) BinaryData::ir10_wavSize },
    { quorl::roomDisplayNames[11], BinaryData::ir11_wav, (size_t) BinaryData::ir11_wavSize },
    { quorl::roomDisplayNames[12], BinaryData::ir12_wav, (size_t) BinaryData::ir12_wavSize },
    { quorl::roomDisplayNames[13], BinaryData::ir13_wav, (size_t) BinaryData::ir13_wavSize },
    { quorl::roomDisplayNames[14], BinaryData::ir14_wav, (size_t) BinaryData::ir14_wavSize },
    { quorl::roomDisplayNames[15], BinaryData::ir15_wav, (size_t) BinaryData::ir15_wavSize },
    { quorl::roomDisplayNames[16], BinaryData::ir16_wav, (size_t) BinaryData::ir16_wavSize },
    { quorl::roomDisplayNames[17], BinaryData::ir17_wav, (size_t) BinaryData::ir17_wavSize },
    { quorl::roomDisplayNames[18], BinaryData::ir18_wav, (size_t) BinaryData::ir18_wavSize },
    { quorl::roomDisplayNames[19], BinaryData::ir19_wav, (size_t) BinaryData::ir19_wavSize },
    { quorl::roomDisplayNames[20], BinaryData::ir20_wav, (size_t) BinaryData::ir20_wavSize },
    { quorl::roomDisplayNames[21], BinaryData::ir21_wav, (size_t) BinaryData::ir21_wavSize },
    { quorl::roomDisplayNames[22], BinaryData::ir22_wav, (size_t) BinaryData::ir22_wavSize },
    { quorl::roomDisplayNames[23], BinaryData::ir23_wav, (size_t) BinaryData::ir23_wavSize },
    { quorl::roomDisplayNames[24], BinaryData::ir24_wav, (size_t) BinaryData::ir24_wavSize },
    { quorl::roomDisplayNames[25], BinaryData::ir25_wav, (size_t) BinaryData::ir25_wavSize },
    { quorl::roomDisplayNames[26], BinaryData::ir26_wav, (size_t) BinaryData::ir26_wavSize },
    { quorl::roomDisplayNames[27], BinaryData::ir27_wav, (size_t) BinaryData::ir27_wavSize },
    { quorl::roomDisplayNames[28], BinaryData::ir28_wav, (size_t) BinaryData::ir28_wavSize },
    { quorl::roomDisplayNames[29], BinaryData::ir29_wav, (size_t) BinaryData::ir29_wavSize },
};

namespace
{
juce::StringArray makeRoomNames()
{
    juce::StringArray names;
    for (const auto& room : roomTable)
        names.add (room.name);
    return names;
}
} // namespace

const juce::StringArray roomNames = makeRoomNames();

namespace quorl
{
juce::String pictureResourceName (const juce::String& roomName)
{
    return roomName.replaceCharacter (' ', '_') + "_png";
}
} // namespace quorl
