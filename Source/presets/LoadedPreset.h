#pragma once

#include "state/SavedState.h"
#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <optional>

namespace quorl
{
struct Preset;

// The preset whose values the instance holds, and whether loading keeps the instance's mix. A preset is
// named when it is loaded from the window, and also when the values (and the room) come to be a preset's
// however they came: a host's preset, a restored state, automation. Once they move away it is the same
// preset, changed. The processor keeps it, so a window opened again shows it, and saves it with the
// project.
class LoadedPreset
{
public:
    enum class Kind
    {
        none, // nothing loaded: the instance started from the parameters' defaults
        factory,
        user
    };

    struct Identity
    {
        Kind kind = Kind::none;
        juce::String name;
    };

    // What plays beside the values: the built-in room "space" names, or the user's room, told by its
    // audio (savedAudioIdentity; empty until the instance has it).
    struct Room
    {
        bool user = false;
        juce::String audio;

        bool operator== (const Room& other) const noexcept { return user == other.user && audio == other.audio; }
        bool operator!= (const Room& other) const noexcept { return ! operator== (other); }
    };
    // The room the instance plays now; any thread but the audio thread.
    using RoomReader = std::function<Room()>;
    // The room a preset plays.
    static Room roomOf (const Preset& preset);

    // The first preset holding these values and this room, if any.
    using PresetFinder = std::function<std::optional<Identity> (const std::map<juce::String, float>&, const Room&)>;

    // Without a reader the instance always plays the built-in room.
    explicit LoadedPreset (RoomReader readRoom = {});

    // Any thread but the audio thread, as for everything below.
    Identity getIdentity() const;

    // Records a preset just applied; `applied` holds the instance's values right after, `room` what the
    // preset plays.
    void remember (Kind kind, const juce::String& name, std::map<juce::String, float> applied, Room room);
    // The loaded user preset now has another name.
    void rename (const juce::String& newName);
    // The loaded preset is gone: the values stay, their origin is forgotten.
    void forget();

    // Whether the values or the room differ from what the preset gave them, or from the defaults and the
    // built-in room when none was loaded. A project saved with changed values stays changed: the preset's
    // values are not saved.
    bool isChanged (const juce::AudioProcessorValueTreeState& state) const;

    // Names what the instance holds, when that moved since the last call: the loaded preset while the
    // values and room are still its own, else the first preset `find` finds holding them, which then
    // counts as loaded; else the loaded preset stays, changed. Cheap while nothing moved; `find` may read
    // files and is called without the lock held.
    void follow (const juce::AudioProcessorValueTreeState& state, const PresetFinder& find);

    bool keepsMix() const noexcept { return keepMix.load(); }
    void setKeepsMix (bool shouldKeepMix) noexcept { keepMix = shouldKeepMix; }

    // What a saved state records of it.
    SavedPreset record (const juce::AudioProcessorValueTreeState& state) const;
    // After `state` holds the restored values and the restored room plays: those are what an unchanged
    // preset gave.
    void restore (const SavedPreset& saved, const juce::AudioProcessorValueTreeState& state);

private:
    struct Held
    {
        std::map<juce::String, float> values;
        Room room;
    };
    Held held (const juce::AudioProcessorValueTreeState& state) const;
    bool holdsLoaded (const Held& now) const; // with the lock held

    RoomReader readRoom;
    mutable juce::CriticalSection lock;
    Identity identity;
    std::optional<std::map<juce::String, float>> valuesAsLoaded{ defaults() };
    Room roomAsLoaded;
    // What the last follow found, so that it looks again only once something moved.
    std::optional<Held> followed;
    std::atomic<bool> keepMix{ false };

    static std::map<juce::String, float> defaults();
};
} // namespace quorl
