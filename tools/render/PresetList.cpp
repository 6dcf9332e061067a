#include "PresetList.h"

#include "InputAudio.h"
#include "files/RegularFiles.h"

juce::String presetListText()
{
    juce::String text;
    for (const auto& preset : quorl::factoryPresets())
        text << "factory\t" << preset.name << "\n";
    for (const auto& entry : quorl::UserPresets().list())
        text << (entry.preset ? "user\t" : "damaged\t") << entry.name << "\t" << entry.file.getFullPathName() << "\n";
    return text;
}

quorl::Preset findPreset (const juce::String& nameOrFile)
{
    if (nameOrFile.containsChar ('/') || nameOrFile.endsWithIgnoreCase (quorl::presetFileExtension))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
        if (const auto why = quorl::whyNotARegularFile (file); why.isNotEmpty())
            throw RenderError{ "cannot read the preset '" + file.getFullPathName() + "': " + why };
        if (auto preset = quorl::readPresetFile (file))
            return *preset;
        throw RenderError{ "'" + file.getFullPathName() + "' is not a Quorl preset, or is damaged" };
    }

    if (const auto* preset = quorl::findFactoryPreset (nameOrFile.trim()))
        return *preset;
    for (const auto& entry : quorl::UserPresets().list())
    {
        if (! entry.name.equalsIgnoreCase (nameOrFile.trim()))
            continue;
        if (! entry.preset)
            throw RenderError{ "the user preset '" + entry.name + "' is damaged (" + entry.file.getFullPathName() +
                               ")" };
        return *entry.preset;
    }
    throw RenderError{ "unknown preset '" + nameOrFile + "' (--list-presets prints them)" };
}
