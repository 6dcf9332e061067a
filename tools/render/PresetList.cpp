/*
 * Prints the presets, and resolves the text of --preset either to the preset or to the files it
 * may be read from. Both lookups go in the same order: a path, then a factory preset's name, then
 * a user preset's. They must be changed together, or the files reported would no longer be the
 * ones read.
 */
#include "PresetList.h"

#include "InputAudio.h"
#include "PathBytes.h"
#include "RenderOptions.h"
#include "files/FileNames.h"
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

namespace
{
// A path (with a '/' or the preset file ending) names a preset file; other text, a preset.
std::optional<juce::File> presetFileNamedBy (const juce::String& nameOrFile)
{
    const std::string bytes = nameOrFile.toRawUTF8();
    // The ending is compared in lower case, so a preset file's name typed in capitals is still a
    // path.
    if (bytes.find ('/') != std::string::npos || pathBytes::endingOf (bytes) == quorl::presetFileExtension)
        return pathBytes::fromArgument (nameOrFile);
    return {};
}

// A preset's name as typed, read as UTF-8 (a name is text, not bytes).
juce::String presetName (const juce::String& name)
{
    return quorl::asUtf8Text (name).trim();
}
} // namespace

std::vector<juce::File> presetFilesFor (const juce::String& nameOrFile)
{
    if (const auto file = presetFileNamedBy (nameOrFile))
        return { *file };
    // A factory name ends the search, because findPreset returns the factory preset before it
    // looks at the user's.
    if (quorl::findFactoryPreset (presetName (nameOrFile)) != nullptr)
        return {};
    std::vector<juce::File> files;
    const auto folder = quorl::UserPresets().getFolder();
    // Each match is kept, since a file system that tells case apart can hold both "Warm" and
    // "warm".
    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + quorl::presetFileExtension))
        if (file.getFileNameWithoutExtension().equalsIgnoreCase (presetName (nameOrFile)))
            files.push_back (file);
    return files;
}

quorl::Preset findPreset (const juce::String& nameOrFile)
{
    if (const auto named = presetFileNamedBy (nameOrFile))
    {
        const auto& file = *named;
        // Checked before reading, so that the reason found here is reported instead of the general
        // "is not a Quorl preset".
        if (const auto why = quorl::whyNotARegularFile (file); why.isNotEmpty())
            throw RenderError{ "cannot read the preset '" + file.getFullPathName() + "': " + why };
        if (auto preset = quorl::readPresetFile (file))
            return *preset;
        throw RenderError{ "'" + file.getFullPathName() + "' is not a Quorl preset, or is damaged" };
    }

    if (const auto* preset = quorl::findFactoryPreset (presetName (nameOrFile)))
        return *preset;
    for (const auto& entry : quorl::UserPresets().list())
    {
        if (! entry.name.equalsIgnoreCase (presetName (nameOrFile)))
            continue;
        // The first entry of that name decides: if it is damaged the search fails, even when a
        // later entry of the same name would load.
        if (! entry.preset)
            throw RenderError{ "the user preset '" + entry.name + "' is damaged (" + entry.file.getFullPathName() +
                               ")" };
        return *entry.preset;
    }
    throw CommandLineError{ "unknown preset '" + nameOrFile + "' (--list-presets prints them)" };
}
