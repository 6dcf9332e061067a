#include "editor/PluginEditor.h"
#include "files/AtomicWrite.h"
#include "processor/PluginProcessor.h"
#include "MessagePump.h"
#include <iostream>

namespace
{
struct Options
{
    juce::File target;
    float scale = 1.0f;
    juce::File userRoom;  // loaded as the user's room before the window opens
    bool browser = false; // the room browser open, on the user's room's folder (or the home folder)
    juce::File state;     // a saved state restored before the window opens, as a host reopens a project
};

// Opens the editor as a host would for a project saved at `scale`, and writes what it draws.
bool writeEditorSnapshot (const Options& options)
{
    QuorlAudioProcessor processor;
    processor.getEditorScale().set (options.scale);
    if (options.state != juce::File())
    {
        juce::MemoryBlock bytes;
        if (! options.state.loadFileAsData (bytes))
        {
            std::cerr << "could not read " << options.state.getFullPathName() << "\n";
            return false;
        }
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    }
    if (options.userRoom != juce::File())
    {
        processor.getRoomChoice().loadUserRoom (options.userRoom);
        // The load reads on a thread of its own.
        const auto loaded = quorl::test::dispatchMessagesUntil (
            [&] { return processor.getRoomChoice().getUserRoomStatus().state != quorl::UserRoomStatus::State::loading; }, 60000);
        if (! loaded || processor.getRoomChoice().getUserRoom() == nullptr)
        {
            std::cerr << "could not load " << options.userRoom.getFullPathName() << ": "
                      << processor.getRoomChoice().getUserRoomStatus().message << "\n";
            return false;
        }
    }

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* quorlEditor = dynamic_cast<QuorlAudioProcessorEditor*> (editor.get());
    if (quorlEditor == nullptr)
        return false;
    if (options.browser)
    {
        quorlEditor->getRoomBrowser().open (options.userRoom != juce::File()
                                                ? options.userRoom.getParentDirectory()
                                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
        // The browser lists the folder on a thread of its own.
        quorl::test::dispatchMessagesFor (600);
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    return quorl::writeFileAtomically (options.target,
                                       [&image] (juce::OutputStream& stream)
                                       {
                                           return juce::PNGImageFormat().writeImageToStream (image, stream)
                                                      ? juce::Result::ok()
                                                      : juce::Result::fail ("the picture could not be encoded");
                                       })
        .wasOk();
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

juce::File argumentFile (const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argument));
}

std::optional<Options> parseOptions (int argc, char* argv[])
{
    if (argc < 2)
        return {};
    Options options;
    options.target = argumentFile (argv[1]);
    for (int i = 2; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (option == "--scale" && hasValue)
        {
            const auto scale = parseScale (argv[++i]);
            if (! scale)
                return {};
            options.scale = *scale;
        }
        else if (option == "--user-room" && hasValue)
            options.userRoom = argumentFile (argv[++i]);
        else if (option == "--state" && hasValue)
            options.state = argumentFile (argv[++i]);
        else if (option == "--browser")
            options.browser = true;
        else
            return {};
    }
    return options;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto usage = "usage: quorl-editor-snapshot out.png [--scale PERCENT] [--user-room FILE] [--state FILE] [--browser]\n"
                       "  --scale      75 to 200, 100 by default\n"
                       "  --user-room  an impulse response loaded as the user's room\n"
                       "  --state      a saved state restored first, as a host reopening a project\n"
                       "  --browser    the room browser open (on the user's room's folder)\n";
    const auto options = parseOptions (argc, argv);
    if (! options)
    {
        std::cerr << usage;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    if (! writeEditorSnapshot (*options))
    {
        std::cerr << "could not write " << options->target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
