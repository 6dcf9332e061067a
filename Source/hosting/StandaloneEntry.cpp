// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8: the standalone app's entry point, which JUCE's
// standalone wrapper leaves to us (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT), so that the settings file
// JUCE's app reads as it starts (the audio setup and the last state, through juce::PropertiesFile) is
// checked first. One that cannot be read safely is set aside beside it as "<name>.damaged", and the app
// starts from its defaults; the rest is JUCE's own entry point.
#include "files/SettingsFiles.h"

#include <cstdio>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// Where JUCE's standalone app keeps its settings: the options its StandaloneFilterApp gives them.
juce::File standaloneSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options.getDefaultFile();
}

// False when the file is damaged and could not be set aside: JUCE's app would then read it.
bool setAsideDamagedSettings()
{
    const auto file = standaloneSettingsFile();
    const auto fault = quorl::checkSettingsFile (file);
    if (fault.isEmpty())
        return true;

    const auto setAside = file.getSiblingFile (file.getFileName() + ".damaged");
    const bool moved = file.moveFileTo (setAside);
    if (moved)
        std::fprintf (stderr,
                      "%s: the settings file %s cannot be read (%s); it is kept as %s and the app starts "
                      "from its defaults\n",
                      JucePlugin_Name, file.getFullPathName().toRawUTF8(), fault.toRawUTF8(),
                      setAside.getFileName().toRawUTF8());
    else
        std::fprintf (stderr, "%s: the settings file %s cannot be read (%s), nor set aside: move it away to start\n",
                      JucePlugin_Name, file.getFullPathName().toRawUTF8(), fault.toRawUTF8());
    return moved;
}
} // namespace

extern "C" JUCE_MAIN_FUNCTION
{
    if (! setAsideDamagedSettings())
        return 1;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
