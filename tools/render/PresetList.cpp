#include "PresetList.h"

#include "InputAudio.h"
#include "RenderOptions.h"

juce::String presetListText()
{
    juce::String text;
    for (const auto& preset : quorl::factoryPresets())
        text << "factory\t" << preset.name << "\n";
    for (const auto& entry : quorl::UserPresets().list())
        text << (entry.preset ? "user\t" : "damaged\t") << entry.name << "\t" << entry.file.getFullPathName() << "\n";
    return text;
}

namespace
{
// A path (with a '/' or the preset file ending) names a preset file; other text, a preset.
std::optional<juce::File> presetFileNamedBy (const juce::String& nameOrFile)
{
    if (nameOrFile.containsChar ('/') || nameOrFile.endsWithIgnoreCase (quorl::presetFileExtension))
        return juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    return {};
}
} // namespace

std::vector<juce::File> presetFilesFor (const juce::String& nameOrFile)
{
    if (const auto file = presetFileNamedBy (nameOrFile))
        return { *file };
    if (quorl::findFactoryPreset (nameOrFile.trim()) != nullptr)
        return {};
    std::vector<juce::File> files;
    const auto folder = quorl::UserPresets().getFolder();
    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + quorl::presetFileExtension))
        if (file.getFileNameWithoutExtension().equalsIgnoreCase (nameOrFile.trim()))
            files.push_back (file);
    return files;
}

quorl::Preset findPreset (const juce::String& nameOrFile)
{
    if (const auto named = presetFileNamedBy (nameOrFile))
    {
        const auto& file = *named;
        if (! file.existsAsFile())
            throw RenderError{ "cannot read the preset '" + file.getFullPathName() + "': no such file" };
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
    throw CommandLineError{ "unknown preset '" + nameOrFile + "' (--list-presets prints them)" };
}
