#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "editor/UserRoomPicture.h"
#include "files/AtomicWrite.h"
#include "processor/PluginProcessor.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomResponses.h"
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
    bool response = false; // the picture frame turned over to the room's response
};

bool writePicture (const juce::File& target, const juce::Image& image)
{
    return quorl::writeFileAtomically (target,
                                       [&image] (juce::OutputStream& stream)
                                       {
                                           return juce::PNGImageFormat().writeImageToStream (image, stream)
                                                      ? juce::Result::ok()
                                                      : juce::Result::fail ("the picture could not be encoded");
                                       })
        .wasOk();
}

// The pictures a user's room gets, to look at: for the thirty rooms' own responses and for each file,
// each with the character it was drawn from.
int writeRoomPictures (const juce::File& folder, const std::vector<juce::File>& files)
{
    if (! folder.createDirectory())
    {
        std::cerr << "could not make " << folder.getFullPathName() << "\n";
        return 1;
    }
    bool allWritten = true;
    const auto write = [&] (const juce::String& name, const juce::AudioBuffer<float>& response, double rate)
    {
        const auto character = quorl::measureResponseCharacter (response, rate);
        std::cout << name << ": decay " << character.decaySeconds << " s, brightness " << character.brightnessDb
                  << " dB, correlation " << character.correlation << "\n";
        const auto target = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
        if (! writePicture (target, quorl::drawUserRoomPicture (response, rate, 1024)))
        {
            std::cerr << "could not write " << target.getFullPathName() << "\n";
            allWritten = false;
        }
    };
    for (int room = 0; room < quorl::numRooms; ++room)
        write (quorl::roomDisplayNames[room], quorl::decodeRoomResponse (room),
               quorl::assets::irFormats[room].sampleRate);
    for (const auto& file : files)
    {
        const auto load = quorl::readUserRoom (file);
        if (load.room == nullptr)
        {
            std::cerr << "could not load " << file.getFullPathName() << ": " << load.error << "\n";
            allWritten = false;
            continue;
        }
        write (file.getFileNameWithoutExtension(), load.room->response, load.room->sampleRate);
    }
    return allWritten ? 0 : 1;
}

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
            [&]
            { return processor.getRoomChoice().getUserRoomStatus().state != quorl::UserRoomStatus::State::loading; },
            60000);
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
    if (options.response)
    {
        auto& view = quorlEditor->getResponseView();
        view.showSide (quorl::FrameSide::response);
        // The response is measured on a thread of its own.
        if (! quorl::test::dispatchMessagesUntil ([&] { return view.getShownOverview() != nullptr; }, 60000))
        {
            std::cerr << "the room's response was not measured\n";
            return false;
        }
    }
    if (options.browser)
    {
        quorlEditor->getRoomBrowser().open (options.userRoom != juce::File()
                                                ? options.userRoom.getParentDirectory()
                                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
        // The browser lists the folder on a thread of its own.
        quorl::test::dispatchMessagesFor (600);
    }

    return writePicture (options.target, editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f));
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
    // An option where the picture's name goes is no name for a picture.
    if (argc < 2 || juce::String (argv[1]).startsWith ("-"))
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
        else if (option == "--response")
            options.response = true;
        else
            return {};
    }
    return options;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto usage =
        "usage: quorl-editor-snapshot out.png [--scale PERCENT] [--user-room FILE] [--state FILE] [--response]\n"
        "                             [--browser]\n"
        "       quorl-editor-snapshot --room-pictures FOLDER [FILE ...]\n"
        "  --scale      75 to 200, 100 by default\n"
        "  --user-room  an impulse response loaded as the user's room\n"
        "  --state      a saved state restored first, as a host reopening a project\n"
        "  --response   the picture frame turned over to the room's response\n"
        "  --browser    the room browser open (on the user's room's folder)\n"
        "  --room-pictures  writes the picture a user's room gets for each built-in room's response\n"
        "                   and for each impulse response FILE into FOLDER\n";
    if (argc >= 3 && juce::String (argv[1]) == "--room-pictures")
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        std::vector<juce::File> files;
        for (int i = 3; i < argc; ++i)
            files.push_back (argumentFile (argv[i]));
        return writeRoomPictures (argumentFile (argv[2]), files);
    }
    if (argc == 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage;
        return 0;
    }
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
