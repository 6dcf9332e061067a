#include "Vst3PresetFile.h"
#include "files/AtomicWrite.h"
#include "presets/Presets.h"
#include "processor/PluginProcessor.h"

#include <iostream>

namespace
{
// The processor's state with the preset applied, as the plug-in saves it.
juce::MemoryBlock processorStateOf (const quorl::Preset& preset)
{
    QuorlAudioProcessor processor;
    quorl::applyPreset (preset, processor.apvts, false);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Writes one .vstpreset per factory preset into `folder`, named as the menu names it, and removes any
// other .vstpreset there, so a preset renamed or dropped is not installed beside the new ones.
bool writeFactoryPresets (const juce::File& folder)
{
    if (folder.createDirectory().failed())
        return false;

    juce::StringArray written;
    for (const auto& preset : quorl::factoryPresets())
    {
        const auto file = folder.getChildFile (preset.name + ".vstpreset");
        const auto bytes = quorl::vst3::presetFile (quorl::vst3::componentClassId(),
                                                    quorl::vst3::componentState (processorStateOf (preset)));
        if (quorl::writeFileAtomically (file, bytes.getData(), bytes.getSize()).failed())
            return false;
        written.add (file.getFileName());
    }
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        if (! written.contains (file.getFileName()))
            file.deleteFile();
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorl-preset-files FOLDER   (writes the factory presets as VST3 preset files)\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! writeFactoryPresets (folder))
    {
        std::cerr << "quorl-preset-files: could not write the presets into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
