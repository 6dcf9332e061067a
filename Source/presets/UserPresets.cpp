#include "presets/Presets.h"

#include "files/AtomicWrite.h"
#include "files/RegularFiles.h"

namespace quorl
{
namespace
{
// Leaves room for the extension and a temporary file's prefix within the 255 bytes file systems allow.
constexpr int longestNameBytes = 200;

bool isInside (const juce::File& file, const juce::File& folder)
{
    return file.getParentDirectory() == folder && file.hasFileExtension (presetFileExtension);
}

juce::Result writePreset (const juce::File& file, const Preset& preset)
{
    // Whole or not at all: a failed write leaves the old file as it was.
    if (const auto written = writeFileAtomically (file, presetToText (preset).removeCharacters ("\r"));
        written.failed())
        return juce::Result::fail ("Could not write " + file.getFullPathName() + ": " + written.getErrorMessage());
    return juce::Result::ok();
}
} // namespace

juce::Result checkPresetName (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return juce::Result::fail ("A preset needs a name");
    if (trimmed.contains ("..") || trimmed.startsWithChar ('.'))
        return juce::Result::fail ("A preset's name cannot start with a dot or hold \"..\"");
    // Slashes separate folders; the others are refused in file names on Windows, where presets are
    // copied to as well.
    if (trimmed.containsAnyOf ("/\\:*?\"<>|"))
        return juce::Result::fail ("A preset's name cannot hold any of / \\ : * ? \" < > |");
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return juce::Result::fail ("A preset's name cannot hold control characters");
    if ((int) trimmed.getNumBytesAsUTF8() > longestNameBytes)
        return juce::Result::fail ("A preset's name is too long");
    return juce::Result::ok();
}

UserPresets::UserPresets (juce::File folderToUse) : folder (std::move (folderToUse)) {}

juce::File UserPresets::fileFor (const juce::String& name) const
{
    return folder.getChildFile (name.trim() + presetFileExtension);
}

juce::Array<juce::File> UserPresets::files() const
{
    // Special files named as presets are listed too (and read as damaged, without being opened): JUCE's
    // own listing takes sockets for folders and leaves them out.
    auto found = entriesOtherThanFolders (folder, juce::String ("*") + presetFileExtension);
    std::sort (found.begin(), found.end(),
               [] (const juce::File& a, const juce::File& b)
               {
                   const auto nameA = a.getFileNameWithoutExtension(), nameB = b.getFileNameWithoutExtension();
                   const auto order = nameA.compareIgnoreCase (nameB);
                   return order != 0 ? order < 0 : nameA < nameB;
               });
    return found;
}

std::vector<UserPresets::Entry> UserPresets::list() const
{
    std::vector<Entry> entries;
    for (const auto& file : files())
        entries.push_back ({ file, file.getFileNameWithoutExtension(), readPresetFile (file) });
    return entries;
}

juce::Result UserPresets::save (const Preset& preset)
{
    if (const auto checked = checkPresetName (preset.name); checked.failed())
        return checked;
    if (const auto created = folder.createDirectory(); created.failed())
        return juce::Result::fail ("Could not create " + folder.getFullPathName() + ": " + created.getErrorMessage());

    const auto file = fileFor (preset.name);
    auto named = preset;
    named.name = preset.name.trim();
    if (const auto written = writePreset (file, named); written.failed())
        return written;

    // Names are one preset whatever their case, as the list sorts them: "warm" replaces "Warm".
    for (const auto& other : files())
        if (other != file && other.getFileNameWithoutExtension().equalsIgnoreCase (named.name))
            other.deleteFile();
    return juce::Result::ok();
}

juce::Result UserPresets::rename (const juce::File& file, const juce::String& newName)
{
    if (! isInside (file, folder) || ! file.existsAsFile())
        return juce::Result::fail ("No such preset: " + file.getFullPathName());
    if (const auto checked = checkPresetName (newName); checked.failed())
        return checked;

    // Names are one preset whatever their case: only the preset itself may have the new name already.
    const auto target = fileFor (newName);
    for (const auto& other : files())
        if (other != file && other.getFileNameWithoutExtension().equalsIgnoreCase (newName.trim()))
            return juce::Result::fail ("A preset named \"" + other.getFileNameWithoutExtension() + "\" already exists");
    if (target != file && target.exists())
        return juce::Result::fail (target.getFullPathName() + " is in the way");

    // A readable preset is written under its new name, so the name inside matches the file's, and the
    // old file goes only once the new one is complete; a damaged one keeps its bytes.
    auto preset = readPresetFile (file);
    if (! preset)
        return target == file || file.moveFileTo (target)
                   ? juce::Result::ok()
                   : juce::Result::fail ("Could not rename " + file.getFullPathName());
    preset->name = newName.trim();
    if (const auto written = writePreset (target, *preset); written.failed())
        return written;
    if (target != file && ! file.deleteFile())
    {
        target.deleteFile();
        return juce::Result::fail ("Could not rename " + file.getFullPathName());
    }
    return juce::Result::ok();
}

juce::Result UserPresets::remove (const juce::File& file)
{
    if (! isInside (file, folder) || ! file.existsAsFile())
        return juce::Result::fail ("No such preset: " + file.getFullPathName());
    return file.deleteFile() ? juce::Result::ok() : juce::Result::fail ("Could not remove " + file.getFullPathName());
}
} // namespace quorl
