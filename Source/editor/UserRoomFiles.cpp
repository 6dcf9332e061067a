#include "editor/UserRoomFiles.h"

#include "files/SettingsFiles.h"
#include <juce_data_structures/juce_data_structures.h>

namespace quorl::UserRoomFiles
{
namespace
{
constexpr const char* lastFolderKey = "lastRoomFolder";

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quorl";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // written when changed, by the call that changes it
    return options;
}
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

juce::File settingsFile()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome)
                          ? juce::File (configHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("Olvane/Quorl/Quorl.settings");
}

std::optional<juce::File> lastFolder()
{
    const auto file = settingsFile();
    if (! file.existsAsFile() || checkSettingsFile (file).isNotEmpty())
        return {};
    juce::PropertiesFile settings (file, settingsOptions());
    const auto path = settings.getValue (lastFolderKey);
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return {};
    return juce::File (path);
}

void rememberFolder (const juce::File& folder)
{
    const auto file = settingsFile();
    // Failing to remember is no reason to fail the load it follows.
    if (! file.getParentDirectory().createDirectory())
        return;
    // PropertiesFile reads the file before it writes it again; a damaged one is left for the user to see.
    if (checkSettingsFile (file).isNotEmpty())
        return;
    juce::PropertiesFile settings (file, settingsOptions());
    settings.setValue (lastFolderKey, folder.getFullPathName());
    settings.saveIfNeeded();
}
} // namespace quorl::UserRoomFiles
