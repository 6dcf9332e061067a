#include "presets/LoadedPreset.h"

#include "presets/Presets.h"
#include "parameters/Parameters.h"

namespace quorl
{
LoadedPreset::Identity LoadedPreset::getIdentity() const
{
    const juce::ScopedLock scope (lock);
    return identity;
}

void LoadedPreset::remember (Kind kind, const juce::String& name, std::map<juce::String, float> applied)
{
    const juce::ScopedLock scope (lock);
    identity = { kind, name };
    valuesAsLoaded = std::move (applied);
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
}

bool LoadedPreset::isChanged (const juce::AudioProcessorValueTreeState& state) const
{
    const juce::ScopedLock scope (lock);
    if (! valuesAsLoaded)
        return true;

    for (const auto& declaration : parameterDeclarations)
    {
        const auto loaded = valuesAsLoaded->find (declaration.id);
        const auto* current = state.getRawParameterValue (declaration.id);
        // Far below what a read-out shows, above what a round trip through the host's 0 to 1 loses.
        const float tolerance = (declaration.maximum - declaration.minimum) * 1.0e-5f;
        if (loaded == valuesAsLoaded->end() || current == nullptr ||
            std::abs (current->load() - loaded->second) > tolerance)
            return true;
    }
    return false;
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
    const juce::ScopedLock scope (lock);
    if (saved.name.isEmpty())
    {
        identity = {};
        valuesAsLoaded = defaults();
        return;
    }
    identity = { saved.isUser ? Kind::user : Kind::factory, saved.name };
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
