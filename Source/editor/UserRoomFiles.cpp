#include "editor/UserRoomFiles.h"

#include "files/SettingsFile.h"

namespace quorl::UserRoomFiles
{
namespace
{
constexpr const char* lastFolderKey = "lastRoomFolder";
} // namespace

bool hasAudioFileEnding (const juce::File& file)
{
    return file.hasFileExtension ("wav;aif;aiff;flac;ogg");
}

juce::Array<juce::File> audioFilesIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, audioFilePatterns);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName()) < 0; });
    return files;
}

std::optional<juce::File> neighbour (const juce::File& from, int direction)
{
    const auto files = audioFilesIn (from.getParentDirectory());
    if (files.isEmpty() || (files.size() == 1 && files.getFirst() == from))
        return {};

    // Where `from` is, or would be were it still there.
    int position = 0;
    while (position < files.size() && files[position].getFileName().compareNatural (from.getFileName()) < 0)
        ++position;
    const bool present = position < files.size() && files[position] == from;
    const int next = direction > 0 ? (present ? position + 1 : position) : position - 1;
    return files[(next % files.size() + files.size()) % files.size()];
}

bool hasNeighbour (const juce::File& from)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator (from.getParentDirectory(), false, audioFilePatterns, juce::File::findFiles))
        if (entry.getFile() != from)
            return true;
    return false;
}

namespace
{
juce::File settingsFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome)
                          ? juce::File (configHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("Olvane/Quorl");
}
} // namespace

juce::File settingsFile()
{
    return settingsFolder().getChildFile ("Plug-in.settings");
}

std::optional<juce::File> lastFolder()
{
    // 1.7.0 kept the folder under the standalone app's file name: read there until the first new one is
    // remembered. The old file is left as it is.
    auto file = settingsFile();
    if (! file.existsAsFile())
        file = settingsFolder().getChildFile ("Quorl.settings");
    if (! file.existsAsFile())
        return {};
    const auto path = SettingsFile (file).getValue (lastFolderKey);
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return {};
    return juce::File (path);
}

juce::Result rememberFolder (const juce::File& folder)
{
    const auto file = settingsFile();
    const auto failure = [&file] (const juce::String& reason)
    { return juce::Result::fail ("Could not write " + file.getFullPathName() + ": " + reason); };
    SettingsFile settings (file);
    settings.setValue (lastFolderKey, folder.getFullPathName());
    if (const auto written = settings.writeIfChanged(); written.failed())
        return failure (written.getErrorMessage());
    return juce::Result::ok();
}
} // namespace quorl::UserRoomFiles
