/*
 * Keeps a record of the preset an instance holds, with the values and room it gave, and tells
 * whether what plays now still matches. Loading goes through remember and a saved state through
 * restore, while follow compares the live values and room with the record and adopts a preset its
 * finder names. One lock guards the record and the snapshot of the last follow; remember, forget
 * and restore clear that snapshot, so the next follow looks afresh. The room reader runs inside
 * the lock in follow, so it must not wait for a thread that needs the lock.
 */
#include "presets/LoadedPreset.h"

#include "parameters/Parameters.h"
#include "presets/Presets.h"

namespace quorl
{
LoadedPreset::LoadedPreset (RoomReader reader) : readRoom (std::move (reader))
{
    // Calling an empty std::function throws, so this lets held and restore call readRoom without a
    // check.
    if (readRoom == nullptr)
        readRoom = [] { return Room{}; };
}

LoadedPreset::Room LoadedPreset::roomOf (const Preset& preset)
{
    return preset.room.has_value() ? Room{ true, savedAudioIdentity (preset.room->audio) } : Room{};
}

LoadedPreset::Identity LoadedPreset::getIdentity() const
{
    const juce::ScopedLock scope (lock);
    return identity;
}

void LoadedPreset::remember (Kind kind, const juce::String& name, std::map<juce::String, float> applied, Room room)
{
    const juce::ScopedLock scope (lock);
    identity = { kind, name };
    valuesAsLoaded = std::move (applied);
    roomAsLoaded = std::move (room);
    followed.reset();
}

void LoadedPreset::rename (const juce::String& newName)
{
    const juce::ScopedLock scope (lock);
    identity.name = newName;
}

void LoadedPreset::forget()
{
    const juce::ScopedLock scope (lock);
    identity = {};
    valuesAsLoaded = defaults();
    roomAsLoaded = {};
    followed.reset();
}

LoadedPreset::Held LoadedPreset::held (const juce::AudioProcessorValueTreeState& state) const
{
    Held now{ {}, readRoom() };
    // A parameter the state lacks is left out, which sameValues counts as a difference.
    for (const auto& declaration : parameterDeclarations)
        if (const auto* value = state.getRawParameterValue (declaration.id))
            now.values[declaration.id] = value->load();
    return now;
}

bool LoadedPreset::holdsLoaded (const Held& now) const
{
    return valuesAsLoaded.has_value() && sameValues (*valuesAsLoaded, now.values) && roomAsLoaded == now.room;
}

bool LoadedPreset::isChanged (const juce::AudioProcessorValueTreeState& state) const
{
    const auto now = held (state);
    const juce::ScopedLock scope (lock);
    return ! holdsLoaded (now);
}

void LoadedPreset::follow (const juce::AudioProcessorValueTreeState& state, const PresetFinder& find)
{
    // Exact, unlike sameValues: over a range of 0 to 100 a move of 0.0005 lies within its
    // tolerance of 0.001, yet counts as movement here.
    const auto same = [] (const Held& a, const Held& b) { return a.values == b.values && a.room == b.room; };
    const auto before = held (state);
    {
        const juce::ScopedLock scope (lock);
        if (followed.has_value() && same (*followed, before))
            return;
        if (holdsLoaded (before))
        {
            followed = before;
            return;
        }
    }

    const auto found = find != nullptr ? find (before.values, before.room) : std::nullopt;

    // Read again under the lock: a state restored meanwhile names its own preset, and what moved while
    // the presets were read is looked at by the next call.
    const juce::ScopedLock scope (lock);
    const auto now = held (state);
    if (! same (now, before))
        return;
    // Set even when nothing was found, so a fruitless search is not repeated until something
    // moves.
    followed = now;
    // A preset remembered while find ran may already match, and then it keeps its name.
    if (found.has_value() && ! holdsLoaded (now))
    {
        identity = *found;
        valuesAsLoaded = now.values;
        roomAsLoaded = now.room;
    }
}

SavedPreset LoadedPreset::record (const juce::AudioProcessorValueTreeState& state) const
{
    SavedPreset saved;
    const auto loaded = getIdentity();
    if (loaded.kind != Kind::none)
    {
        saved.name = loaded.name;
        saved.isUser = loaded.kind == Kind::user;
        saved.changed = isChanged (state);
    }
    saved.keepsMix = keepsMix();
    return saved;
}

void LoadedPreset::restore (const SavedPreset& saved, const juce::AudioProcessorValueTreeState& state)
{
    keepMix = saved.keepsMix;
    const auto room = readRoom();
    const juce::ScopedLock scope (lock);
    followed.reset();
    if (saved.name.isEmpty())
    {
        identity = {};
        valuesAsLoaded = defaults();
        roomAsLoaded = {};
        return;
    }
    identity = { saved.isUser ? Kind::user : Kind::factory, saved.name };
    roomAsLoaded = room;
    // The preset's own values are unknown here: without a baseline isChanged stays true until a
    // load or a matching follow sets one.
    if (saved.changed)
        valuesAsLoaded.reset();
    else
        valuesAsLoaded = capturePreset (state, saved.name).values;
}

std::map<juce::String, float> LoadedPreset::defaults()
{
    std::map<juce::String, float> values;
    for (const auto& declaration : parameterDeclarations)
        values[declaration.id] = declaration.defaultValue;
    return values;
}
} // namespace quorl
