#pragma once

#include "presets/LoadedPreset.h"
#include "presets/PresetFollower.h"
#include "presets/Presets.h"
#include "roomchoice/RoomChoice.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace quorl
{
// Presets as one instance uses them: loading one into its parameters and room, capturing what it holds,
// and naming the preset it holds (LoadedPreset), saved with its state. Any thread but the audio thread.
class PresetSession
{
public:
    PresetSession (juce::AudioProcessorValueTreeState& parameters, RoomChoice& roomChoice);

    // Sets the values as a host's change ("Keep Reverb and Output" keeps those two) and plays the
    // preset's room: the user's room it carries, else the built-in room "space" names. Nothing is applied
    // when the room it carries cannot be read; the reason is given.
    juce::Result load (LoadedPreset::Kind kind, const Preset& preset);
    // The values as a preset named `name`, carrying the user's room while it plays when `withUserRoom`.
    Preset capture (const juce::String& name, bool withUserRoom);
    // Names the preset the instance holds however the values came, and marks it changed once they move
    // (LoadedPreset::follow). Done on the message thread once they or the room moved, when the window
    // shows it and before the state is saved.
    void followHeldPreset();
    // After a restored state's preset attributes: the restored values may have been followed before.
    void restored() { follower.followSoon(); }

    LoadedPreset& getLoadedPreset() noexcept { return loadedPreset; }

private:
    // What the preset bookkeeping compares: the user's room while it plays, by its audio.
    LoadedPreset::Room roomPlaying() const;

    juce::AudioProcessorValueTreeState& parameters;
    RoomChoice& roomChoice;
    LoadedPreset loadedPreset{ [this] { return roomPlaying(); } };
    // Follows a host's presets and automation while no window is open too.
    PresetFollower follower{ parameters, roomChoice, [this] { followHeldPreset(); } };
};
} // namespace quorl
