// The standalone app. JUCE adapter, checked with JUCE 7.0.5 and 8.0.8: JUCE's own app (StandaloneFilterApp)
// as those versions make it, JUCE's window and player, but the app's settings (audio device, window
// position, the last state) in a SettingsFile instead of JUCE's PropertiesFile, so that they are written
// whole or not at all, and read only once checked: one that cannot be read safely (a DTD, a FIFO, a device)
// is set aside beside it as "<name>.damaged" and the app starts from its defaults. The file is the one
// JUCE's app keeps (~/.config/Quorl.settings on Linux). Built into the standalone app only.
#include "editor/PluginEditor.h"
#include "files/SettingsFile.h"

#include <cstdio>
#include <iostream>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
juce::File appSettingsFile()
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

// False when the file is damaged and could not be set aside: the app would then lose it on its next save.
bool setAsideDamagedSettings (const juce::File& file)
{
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

class QuorlStandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (! setAsideDamagedSettings (appSettingsFile()))
        {
            setApplicationReturnValue (1);
            quit();
            return;
        }
        settings = std::make_unique<quorl::SettingsFile> (appSettingsFile());
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // Nowhere to show a window: it plays all the same.
            player = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false);
        }
        else
        {
            window = std::make_unique<juce::StandaloneFilterWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                settings.get(), false);
            window->setVisible (true);
        }
        // Changes come in bursts (a device chosen, the app closing): written together a moment later.
        startTimer (3000);
    }

    void shutdown() override
    {
        stopTimer();
        player = nullptr;
        window = nullptr; // which records the window's place and the audio device
        if (settings == nullptr)
            return;
        if (const auto written = settings->writeIfChanged(); written.failed())
            std::cerr << "Quorl: could not save the app's settings in " << settings->getFile().getFullPathName() << ": "
                      << written.getErrorMessage() << "\n";
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (player != nullptr)
            player->savePluginState();
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    void timerCallback() override
    {
        const auto written = settings->writeIfChanged();
        if (written.wasOk() || told)
            return;
        // Said once a run, in the window.
        auto* processor = window != nullptr ? window->pluginHolder->processor.get() : nullptr;
        if (auto* editor = dynamic_cast<QuorlAudioProcessorEditor*> (processor != nullptr ? processor->getActiveEditor()
                                                                                          : nullptr))
        {
            told = true;
            editor->getPresetPrompt().tell ("Could not save the app's settings",
                                            "The audio device and the last state are not kept for next time. " +
                                                settings->getFile().getFullPathName() + ": " +
                                                written.getErrorMessage());
        }
    }

    std::unique_ptr<quorl::SettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> player;
    bool told = false;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (QuorlStandaloneApp)
