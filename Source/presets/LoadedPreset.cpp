#include "presets/LoadedPreset.h"

#include "presets/Presets.h"
#include "processor/Parameters.h"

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

bool LoadedPreset::isRecordedIn (const juce::ValueTree& tree)
{
    for (const auto* attribute : { nameAttribute, userAttribute, changedAttribute, keepMixAttribute })
        if (tree.hasProperty (attribute))
            return true;
    return false;
}

void LoadedPreset::writeTo (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state) const
{
    // The tree may be a copy of a restored one, which holds the attributes as they were restored.
    for (const auto* attribute : { nameAttribute, userAttribute, changedAttribute, keepMixAttribute })
        tree.removeProperty (attribute, nullptr);

    const auto loaded = getIdentity();
    if (loaded.kind != Kind::none)
    {
        tree.setProperty (nameAttribute, loaded.name, nullptr);
        if (loaded.kind == Kind::user)
            tree.setProperty (userAttribute, true, nullptr);
        if (isChanged (state))
            tree.setProperty (changedAttribute, true, nullptr);
    }
    if (keepsMix())
        tree.setProperty (keepMixAttribute, true, nullptr);
}

void LoadedPreset::readFrom (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    keepMix = (bool) tree.getProperty (keepMixAttribute, false);

    const auto name = tree.getProperty (nameAttribute).toString().trim();
    const juce::ScopedLock scope (lock);
    if (name.isEmpty())
    {
        identity = {};
        valuesAsLoaded = defaults();
        return;
    }
    identity = { (bool) tree.getProperty (userAttribute, false) ? Kind::user : Kind::factory, name };
    if ((bool) tree.getProperty (changedAttribute, false))
        valuesAsLoaded.reset();
    else
        valuesAsLoaded = capturePreset (state, name).values;
}

std::map<juce::String, float> LoadedPreset::defaults()
{
    std::map<juce::String, float> values;
    for (const auto& declaration : parameterDeclarations)
        values[declaration.id] = declaration.defaultValue;
    return values;
}
} // namespace quorl
