#pragma once

// The thirty rooms in their fixed order. A room's index here is its "space" choice index, so this
// order is what saved projects and automation depend on: never reorder, rename or insert.
// The build reads this list too, to name each room's picture in the resource bundle.
namespace quorl
{
inline constexpr int numRooms = 30;

inline constexpr const char* roomDisplayNames[numRooms] = {
    "Shallow Cave",
    "Glacier Cathedral",
    "Abandoned Shipyard",
    "Airship Hangar",
    "Desert Church Hall",
    "Flooded Subway Platform",
    "Empty Grain Silo",
    "Old Water Reservoir",
    "Concrete Stadium Tunnel",
    "Graffiti Skate Bowl",
    "Brick Alleyway",
    "Rooftop Atrium",
    "Railway Car Interior",
    "Cargo Container",
    "Boiler Room",
    "Maintenance Shaft",
    "Vinyl Listening Booth",
    "Motel Bathroom",
    "Carpeted Closet",
    "Foam Whisper Room",
    "Cardboard Box Fort",
    "Shoe Box Practice Amp",
    "Coffee Can Echo",
    "Metal Lunch Pail",
    "Plastic Bucket",
    "Ceramic Pitcher",
    "Glass Vase",
    "Tin Can Telephone",
    "Altoids Tin",
    "Matchbox Chamber",
};
} // namespace quorl
