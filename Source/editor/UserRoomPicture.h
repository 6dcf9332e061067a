#pragma once

#include "rooms/ResponseCharacter.h"
#include "rooms/UserRoom.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The picture of a room the user made from their own impulse response: like the built-in rooms' pictures
// (pictures/PixelCanvas.h), a view into a room from its front wall, here with the room's size, shape and
// surfaces read from the response. Cheap enough for the message thread.
namespace quorl
{
/** The scene a character makes: a box in metres and the look of its surfaces. */
struct UserRoomScene
{
    double width = 0, depth = 0, height = 0; // metres: a long decay gives a big, deep room
    float brightness = 0;                    // 0: soft, warm, dim surfaces; 1: hard, cold, light ones
    float spread = 0;                        // 0: narrow and tall (mono); 1: broad
    std::uint32_t seed = 0;                  // for the scattered details, from the character itself
};

UserRoomScene sceneFor (const ResponseCharacter& character);

/** A square picture of size pixels (empty for a size under 4). */
juce::Image drawUserRoomPicture (const UserRoomScene& scene, int size);
juce::Image drawUserRoomPicture (const juce::AudioBuffer<float>& response, double sampleRate, int size);
juce::Image drawUserRoomPicture (const UserRoom& room, int size);
} // namespace quorl
