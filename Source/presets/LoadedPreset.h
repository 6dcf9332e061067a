#pragma once

#include "state/SavedState.h"
#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <optional>

namespace quorl
{
// The preset an instance last loaded through its window, and whether loading keeps the instance's mix.
// The processor keeps it, so a window opened again shows it, and saves it with the project.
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

    // Any thread but the audio thread, as for everything below.
    Identity getIdentity() const;

    // Records a preset just applied; `applied` holds the instance's values right after.
    void remember (Kind kind, const juce::String& name, std::map<juce::String, float> applied);
    // The loaded user preset now has another name.
    void rename (const juce::String& newName);
    // The loaded preset is gone: the values stay, their origin is forgotten.
    void forget();

    // Whether the values differ from what the preset gave them, or from the defaults when none was
    // loaded. A project saved with changed values stays changed: the preset's values are not saved.
    bool isChanged (const juce::AudioProcessorValueTreeState& state) const;

    bool keepsMix() const noexcept { return keepMix.load(); }
    void setKeepsMix (bool shouldKeepMix) noexcept { keepMix = shouldKeepMix; }

    // What a saved state records of it.
    SavedPreset record (const juce::AudioProcessorValueTreeState& state) const;
    // After `state` holds the restored values: those are what an unchanged preset gave.
    void restore (const SavedPreset& saved, const juce::AudioProcessorValueTreeState& state);

private:
    mutable juce::CriticalSection lock;
    Identity identity;
    std::optional<std::map<juce::String, float>> valuesAsLoaded{ defaults() };
    std::atomic<bool> keepMix{ false };

    static std::map<juce::String, float> defaults();
};
} // namespace quorl
