#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include <iostream>

namespace
{
// Opens the editor as a host would for a project saved at `scale`, and writes what it draws.
bool writeEditorSnapshot (const juce::File& target, float scale)
{
    QuorlAudioProcessor processor;
    processor.getEditorScale().set (scale);
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    target.deleteFile();
    juce::FileOutputStream stream (target);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

std::optional<float> parseScale (const juce::String& percent)
{
    const auto trimmed = percent.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789."))
        return {};
    const float scale = trimmed.getFloatValue() / 100.0f;
    if (scale < quorl::EditorScale::minimum || scale > quorl::EditorScale::maximum)
        return {};
    return scale;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto usage = "usage: quorl-editor-snapshot out.png [--scale PERCENT]   (75 to 200, 100 by default)\n";
    std::optional<float> scale = 1.0f;
    if (argc == 4 && juce::String (argv[2]) == "--scale")
        scale = parseScale (argv[3]);
    else if (argc != 2)
        scale.reset();
    if (! scale)
    {
        std::cerr << usage;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! writeEditorSnapshot (target, *scale))
    {
        std::cerr << "could not write " << target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
