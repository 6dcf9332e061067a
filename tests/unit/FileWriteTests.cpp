// Every file Quorl writes is written whole or not at all. With no room left for it (a file-size limit,
// from its first byte or close to its end) or a folder it may not write to, the file that was there stays
// byte for byte, nothing is left beside it, and the user hears why: in the window, or from the renderer in
// one line with exit status 1.
#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "editor/UserRoomFiles.h"
#include "files/AtomicWrite.h"
#include "files/SettingsFile.h"
#include "support/ProcessorHarness.h"
#include "support/TemporaryPresetFolder.h"
#include "support/WriteObstacles.h"

#include <cstring>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sys/stat.h>

namespace
{
using quorl::test::drainMessageQueue;

// The random 64-bit suffix keeps tests that run side by side out of each other's folders. The
// caller deletes the folder; nothing here does it when a test stops early at an ASSERT.
juce::File freshFolder (const char* prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (prefix + juce::String::toHexString (juce::Random().nextInt64()));
    folder.createDirectory();
    return folder;
}

// Everything in the folder, hidden files included.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // The search does not go into subfolders, so a folder counts as one name.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());
    // A directory is read in no fixed order. Sorting, with case counted, lets two listings be
    // compared with a plain equality.
    names.sort (false);
    return names;
}

// A file that is missing or can't be read gives an empty block, not an error. Callers that compare
// two blocks must know that the file exists, or empty would match empty.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Uses lstat, so a link is reported as a link and not as what it points to. If the call fails, the
// zeroed struct gives mode 0, which matches no file type.
mode_t modeOf (const juce::File& file)
{
    struct stat status = {};
    lstat (file.getFullPathName().toRawUTF8(), &status);
    return status.st_mode;
}

//==============================================================================
TEST (AtomicWrite, ANewFileIsReadableByAllLessTheUmaskAndAReplacedOneKeepsItsMode)
{
    const auto folder = freshFolder ("quorl-atomic-");
    const auto file = folder.getChildFile ("new.txt");
    // The umask can be read only by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process.
    const mode_t mask = umask (0);
    umask (mask);

    ASSERT_TRUE (quorl::writeFileAtomically (file, juce::String ("first")).wasOk());
    EXPECT_EQ (file.loadFileAsString(), "first");
    // The mask 07777 drops the file type bits and leaves the permissions. With a umask of 022 the
    // result is 0644, with 077 it is 0600.
    EXPECT_EQ (modeOf (file) & 07777, 0644u & ~mask);

    // Mode 0600 differs from what a new file gets under the common umask 022, so a replacement
    // that took the default mode would show up as 0644.
    chmod (file.getFullPathName().toRawUTF8(), 0600);
    ASSERT_TRUE (quorl::writeFileAtomically (file, juce::String ("second")).wasOk());
    EXPECT_EQ (file.loadFileAsString(), "second");
    EXPECT_EQ (modeOf (file) & 07777, 0600u);
    EXPECT_EQ (namesIn (folder), juce::StringArray ("new.txt"));
    folder.deleteRecursively();
}

TEST (AtomicWrite, ALinkIsWrittenThroughAndStaysALink)
{
    const auto folder = freshFolder ("quorl-atomic-");
    const auto real = folder.getChildFile ("real.txt");
    const auto link = folder.getChildFile ("link.txt");
    ASSERT_TRUE (quorl::writeFileAtomically (real, juce::String ("old")).wasOk());
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    ASSERT_TRUE (quorl::writeFileAtomically (link, juce::String ("new")).wasOk());
    // Moving a temporary onto the link's own path would turn it into a regular file, and the text
    // would still read back correctly through it. Only the type of the entry itself tells the two
    // apart.
    EXPECT_TRUE (S_ISLNK (modeOf (link)));
    EXPECT_EQ (real.loadFileAsString(), "new");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "link.txt", "real.txt" }));
    folder.deleteRecursively();
}

TEST (AtomicWrite, AFolderOrASpecialFileIsNeverReplaced)
{
    const auto folder = freshFolder ("quorl-atomic-");
    const auto subfolder = folder.getChildFile ("folder.wav");
    // Opening a FIFO for writing normally blocks until someone reads from it. The write has to
    // turn this target down without such an open, or the test would hang.
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    for (const auto& target : { subfolder, fifo })
    {
        SCOPED_TRACE (target.getFileName());
        EXPECT_TRUE (quorl::writeFileAtomically (target, juce::String ("x")).failed());
    }
    EXPECT_TRUE (subfolder.isDirectory());
    EXPECT_TRUE (S_ISFIFO (modeOf (fifo)));
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "fifo.wav", "folder.wav" }));
    folder.deleteRecursively();
}

TEST (AtomicWrite, AWriterThatFailsOrThrowsLeavesTheOldFileAndNoTemporary)
{
    const auto folder = freshFolder ("quorl-atomic-");
    const auto file = folder.getChildFile ("kept.txt");
    ASSERT_TRUE (quorl::writeFileAtomically (file, juce::String ("kept")).wasOk());

    // The writer fails after it has already put bytes into the stream, so there is a partial
    // result to discard. Its own message must come back unchanged.
    const auto failed = quorl::writeFileAtomically (file,
                                                    [] (juce::OutputStream& stream)
                                                    {
                                                        stream.writeText ("half", false, false, nullptr);
                                                        return juce::Result::fail ("the writer gave up");
                                                    });
    EXPECT_EQ (failed.getErrorMessage(), "the writer gave up");
    // The exception must reach the caller with its type intact, and the partial output must still
    // be removed while the stack unwinds.
    EXPECT_THROW (quorl::writeFileAtomically (file,
                                              [] (juce::OutputStream& stream) -> juce::Result
                                              {
                                                  stream.writeText ("half", false, false, nullptr);
                                                  throw std::runtime_error ("gone");
                                              }),
                  std::runtime_error);
    EXPECT_EQ (file.loadFileAsString(), "kept");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("kept.txt"));
    folder.deleteRecursively();
}

// The name is 246 letters plus the four of ".bin". Where names may have 255 bytes, a temporary
// named by adding more than five bytes to it could not be created, so the temporary's name can't
// simply be the target's with a long suffix.
TEST (AtomicWrite, WritesLandWhereTheStreamWasPutAndLongNamesStillFitATemporary)
{
    const auto folder = freshFolder ("quorl-atomic-");
    // A name of 250 bytes, as long as a file system lets one be.
    const auto file = folder.getChildFile (juce::String::repeatedString ("n", 246) + ".bin");
    juce::MemoryBlock expected (200000);
    // The values run through all 256 bytes before they repeat, for example index 37 gives 259,
    // which is stored as 3. A block that was lost or written at a wrong offset therefore changes
    // the comparison, unless the shift is a multiple of 256.
    for (size_t i = 0; i < expected.getSize(); ++i)
        expected[i] = (char) (i * 7);
    std::memcpy (expected.getData(), "HEAD", 4);

    ASSERT_TRUE (quorl::writeFileAtomically (file,
                                             [&] (juce::OutputStream& stream)
                                             {
                                                 // A header written last, as audio writers do.
                                                 stream.write ("????", 4);
                                                 stream.write (static_cast<const char*> (expected.getData()) + 4,
                                                               expected.getSize() - 4);
                                                 return stream.setPosition (0) && stream.write ("HEAD", 4)
                                                            ? juce::Result::ok()
                                                            : juce::Result::fail ("seek");
                                             })
                     .wasOk());
    EXPECT_TRUE (bytesOf (file) == expected);
    EXPECT_EQ (namesIn (folder).size(), 1);
    folder.deleteRecursively();
}

TEST (SettingsFile, ReadsWhatJucesPropertiesFileWroteAndJuceReadsWhatItWrites)
{
    const auto folder = freshFolder ("quorl-settings-");
    const auto file = folder.getChildFile ("App.settings");
    // The values hold quotes, an ampersand and angle brackets, which need escaping in XML. One of
    // them is itself an XML element, which JUCE stores as a nested element instead of as text.
    const std::map<juce::String, juce::String> values{ { "windowX", "120" },
                                                       { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>" },
                                                       { "name", "Caf\xc3\xa9 & <friends>" } };
    {
        // The inner block ends the life of JUCE's object before the file is read again, so it
        // can't write to it later.
        juce::PropertiesFile::Options options;
        juce::PropertiesFile jucesOwn (file, options);
        for (const auto& [key, value] : values)
            jucesOwn.setValue (key, juce::String::fromUTF8 (value.toRawUTF8()));
        ASSERT_TRUE (jucesOwn.save());
    }
    const auto expect = [&values] (const juce::StringPairArray& read)
    {
        // The count catches keys that were added or lost. Whitespace is left out of the comparison
        // because a value stored as a nested element is turned back into text on reading, with
        // spacing that may differ.
        EXPECT_EQ (read.size(), (int) values.size());
        for (const auto& [key, value] : values)
            EXPECT_EQ (read[key].removeCharacters ("\r\n "),
                       juce::String::fromUTF8 (value.toRawUTF8()).removeCharacters (" "))
                << key;
    };

    quorl::SettingsFile ours (file);
    expect (ours.getAllProperties());
    // Loading must not count as a change, or an instance that only reads would write the file
    // again.
    EXPECT_FALSE (ours.hasChanged());
    ours.setValue ("windowY", 30);
    ASSERT_TRUE (ours.writeIfChanged().wasOk());
    EXPECT_FALSE (ours.hasChanged());

    juce::PropertiesFile::Options options;
    // Removing a value below marks these properties as changed, and a PropertiesFile saves pending
    // changes when it is destroyed. That happens after the folder is deleted, so without this flag
    // the folder and file would come back.
    options.doNotSave = true;
    juce::PropertiesFile readByJuce (file, options);
    EXPECT_EQ (readByJuce.getValue ("windowY"), "30");
    // With the added key gone, the same check for the three original values can be used again.
    readByJuce.removeValue ("windowY");
    expect (readByJuce.getAllProperties());
    folder.deleteRecursively();
}

//==============================================================================
enum class Obstacle
{
    noRoom,         // a file-size limit of nothing
    roomForPart,    // a limit that lets most of the file through
    readOnlyFolder, // the target's folder without write permission
};

// What the user is told, in the system's words.
juce::String reasonFor (Obstacle obstacle)
{
    // A write beyond the file-size limit fails with EFBIG, however much of the file fitted before
    // it. Creating a file in a folder without write permission fails with EACCES.
    return std::strerror (obstacle == Obstacle::readOnlyFolder ? EACCES : EFBIG);
}

// Trimming first means that a final newline adds no line: "failed\n" counts as 1 and "a\nb\n" as
// 2. Blank output counts as 0.
int countLines (const juce::String& text)
{
    return text.trim().isEmpty() ? 0 : juce::StringArray::fromLines (text.trim()).size();
}

// Folders for presets, settings and renders of its own, an instance and its window, and the renderer.
class Workspace
{
public:
    Workspace()
    {
        inputs.createDirectory();
        outputs.createDirectory();
        writeInput (input);
    }

    // The window goes first and the queue is drained next, so messages left by closing it are
    // delivered while the processor still exists. The folders are deleted last, once nothing in
    // the window can use them.
    ~Workspace()
    {
        editor.reset();
        drainMessageQueue();
        root.deleteRecursively();
    }

    struct Run
    {
        int exitCode;
        juce::String output; // stdout and stderr
    };

    static Run render (const juce::StringArray& args)
    {
        // The arguments are passed as a list, not as one command line, so paths with spaces need
        // no quoting.
        juce::StringArray command{ QUORL_RENDER_PATH, "--quiet", "--tail", "0.2" };
        command.addArray (args);
        juce::ChildProcess child;
        // An exit code of -1 equals neither the 0 nor the 1 that callers expect, so a renderer
        // that can't be started fails their checks.
        if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, "could not start" };
        // Output is read to its end before waiting. A child that fills the pipe would otherwise
        // block while this side waits for it to exit. The exit code is asked for only after the
        // wait, which lasts at most a minute.
        const auto text = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        return { (int) child.getExitCode(), text };
    }

    // What the renderer told, having checked that it said it in one line and failed.
    static juce::String failedRender (const juce::StringArray& args)
    {
        const auto run = render (args);
        // These are EXPECTs because an ASSERT can't be used in a function that returns a value.
        // The output is returned even when a check fails.
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_EQ (countLines (run.output), 1) << run.output;
        return run.output;
    }

    // Created on first use and then kept, so cases that only run the renderer or use a settings
    // file never open a window.
    QuorlAudioProcessorEditor& window()
    {
        if (editor == nullptr)
            editor.reset (dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        return *editor;
    }

    PresetPrompt& prompt() { return window().getPresetPrompt(); }

    // What a click on the preset menu's item does.
    bool choose (const juce::String& text)
    {
        // Only the top level of the menu is searched, and the first item that is enabled and has
        // an action is run. A missing, disabled or inert item gives false, which callers check.
        const auto menu = window().getPresetBar().createMenu();
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().text == text && items.getItem().isEnabled && items.getItem().action != nullptr)
            {
                items.getItem().action();
                return true;
            }
        return false;
    }

    void confirm()
    {
        // triggerClick only posts the click, so nothing has happened until the queue is drained.
        // Callers can look at the prompt as soon as this returns.
        prompt().getConfirmButton().triggerClick();
        drainMessageQueue();
    }

    // Types `name` into the prompt and confirms.
    void answer (const juce::String& name)
    {
        // The text is set with notification on and the queue is drained, so that what listens to
        // the field has seen the new name before the click.
        prompt().getNameField().setText (name, true);
        drainMessageQueue();
        confirm();
    }

    // Empty when no prompt is open, so a failure that the user was never told about can't pass the
    // checks for the reason and the folder.
    juce::String told() { return prompt().isOpen() ? prompt().getTitleText() + ": " + prompt().getMessage() : ""; }

    // A failed ASSERT leaves only this function, and the calling case goes on.
    void savePreset (const juce::String& name, float reverb)
    {
        quorl::setParameter (processor, "reverb", reverb);
        ASSERT_TRUE (quorl::UserPresets().save (quorl::capturePreset (processor.apvts, name)).wasOk());
    }

    // The order of these members matters. This one is built before the processor and destroyed
    // after it, and the paths below are each derived from the one before.
    quorl::test::TemporaryPresetFolder presetFolder;
    const juce::File root = freshFolder ("quorl-writes-");
    const juce::File inputs = root.getChildFile ("in"), outputs = root.getChildFile ("out");
    const juce::File input = inputs.getChildFile ("take.wav");
    QuorlAudioProcessor processor;

private:
    // A third of a second of a decaying tone.
    static void writeInput (const juce::File& target)
    {
        juce::AudioBuffer<float> audio (2, 14700);
        // The channels carry different tones, about 351 Hz and 702 Hz at 44100 Hz. The level
        // starts at 0.4 and has fallen to about 5 percent of that by the last sample, since
        // exp(-2.94) is about 0.053.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.4f * (float) std::sin (0.05 * i * (c + 1)) * std::exp (-i / 5000.0f));
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 2, 32, {}, 0));
        // The writer deletes the stream it was given, so the unique_ptr must let go of it or it
        // would be deleted twice. The file is completed when the writer is destroyed at the end of
        // the function.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};

struct WriteCase
{
    const char* name;
    bool startsTheRenderer; // the obstacle must reach the process it starts
    // Leaves the file that the attempt would replace and returns it.
    std::function<juce::File (Workspace&)> prepare;
    // Tries to replace it, as a user would, and returns what the user was told.
    std::function<juce::String (Workspace&)> attempt;
};

// Each attempt writes something other than its prepare step did: reverb 10 becomes 80 or 70, ALSA
// becomes JACK, RoomsA becomes RoomsB, Warm becomes Cold. Had an attempt got through, the bytes or
// the names in the folder would differ. The lambdas capture nothing and share state only through
// the Workspace.
const WriteCase writeCases[] = {
    { "PresetSavedOverAnother", false,
      [] (Workspace& w)
      {
          w.savePreset ("Warm", 10.0f);
          return w.presetFolder.getPresetFolder().getChildFile ("Warm.quorlpreset");
      },
      [] (Workspace& w)
      {
          quorl::setParameter (w.processor, "reverb", 80.0f);
          EXPECT_TRUE (w.choose ("Save preset..."));
          // The name is already taken, so this first confirmation only brings up the question
          // about replacing. The write is tried on the second one.
          w.answer ("Warm");
          EXPECT_EQ (w.prompt().getTitleText(), "Replace preset");
          w.confirm();
          EXPECT_EQ (w.prompt().getTitleText(), "Could not save the preset");
          return w.told();
      } },
    { "PresetRenamed", false,
      [] (Workspace& w)
      {
          w.savePreset ("Warm", 10.0f);
          // Choosing the preset makes it the current one, which is what the rename item acts on.
          EXPECT_TRUE (w.choose ("Warm"));
          return w.presetFolder.getPresetFolder().getChildFile ("Warm.quorlpreset");
      },
      [] (Workspace& w)
      {
          EXPECT_TRUE (w.choose ("Rename preset..."));
          w.answer ("Cold");
          EXPECT_EQ (w.prompt().getTitleText(), "Could not rename the preset");
          // The button must not run ahead of the disk: after a failed rename it still shows the
          // old name.
          EXPECT_EQ (w.window().getPresetBar().getMenuButton().getShownName(), "Warm");
          return w.told();
      } },
    { "RoomFolderRemembered", false,
      [] (Workspace& w)
      {
          const auto earlier = w.root.getChildFile ("RoomsA");
          earlier.createDirectory();
          EXPECT_TRUE (quorl::UserRoomFiles::rememberFolder (earlier).wasOk());
          return quorl::UserRoomFiles::settingsFile();
      },
      [] (Workspace& w)
      {
          const auto folder = w.root.getChildFile ("RoomsB");
          folder.createDirectory();
          // Hall.wav is never created. The case needs only its folder, which is what gets
          // remembered.
          w.window().loadRoomFile (folder.getChildFile ("Hall.wav"));
          EXPECT_EQ (w.prompt().getTitleText(), "Could not remember the folder");
          // With no folder remembered, value_or gives an empty File, which doesn't equal RoomsA,
          // so a lost setting fails here too.
          EXPECT_EQ (quorl::UserRoomFiles::lastFolder().value_or (juce::File()), w.root.getChildFile ("RoomsA"));
          return w.told();
      } },
    { "AppSettings", false,
      [] (Workspace& w)
      {
          quorl::SettingsFile settings (w.presetFolder.getConfigHome().getChildFile ("Quorl.settings"));
          settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>");
          EXPECT_TRUE (settings.writeIfChanged().wasOk());
          return settings.getFile();
      },
      [] (Workspace& w)
      {
          // A second object reads the settings from disk again, as a later start of the program
          // would.
          quorl::SettingsFile settings (w.presetFolder.getConfigHome().getChildFile ("Quorl.settings"));
          EXPECT_EQ (settings.getValue ("audioSetup"), "<DEVICESETUP deviceType=\"ALSA\"/>");
          settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"JACK\"/>");
          const auto written = settings.writeIfChanged();
          EXPECT_TRUE (settings.hasChanged()) << "kept to be written again";
          // No window takes part in this case, so the message is put together here. The path is
          // added by the test and only the reason comes from the write.
          return settings.getFile().getFullPathName() + ": " + written.getErrorMessage();
      } },
    { "SavedState", true,
      [] (Workspace& w)
      {
          // The state goes to the outputs folder and the sound to the root, so making the outputs
          // folder read-only blocks the state alone. A file-size limit applies to both files, yet
          // the one line reported must name the outputs folder, where other.wav is not.
          const auto state = w.outputs.getChildFile ("take.state");
          EXPECT_EQ (
              Workspace::render ({ "--save-state", state.getFullPathName(), "--set", "reverb=10",
                                   w.input.getFullPathName(), w.root.getChildFile ("other.wav").getFullPathName() })
                  .exitCode,
              0);
          return state;
      },
      [] (Workspace& w)
      {
          return Workspace::failedRender ({ "--save-state", w.outputs.getChildFile ("take.state").getFullPathName(),
                                            "--set", "reverb=70", w.input.getFullPathName(),
                                            w.root.getChildFile ("other.wav").getFullPathName() });
      } },
    { "Render", true,
      [] (Workspace& w)
      {
          const auto output = w.outputs.getChildFile ("take.wav");
          EXPECT_EQ (Workspace::render ({ "--set", "reverb=10", w.input.getFullPathName(), output.getFullPathName() })
                         .exitCode,
                     0);
          return output;
      },
      [] (Workspace& w)
      {
          return Workspace::failedRender ({ "--set", "reverb=70", w.input.getFullPathName(),
                                            w.outputs.getChildFile ("take.wav").getFullPathName() });
      } },
    { "BatchRender", true,
      [] (Workspace& w)
      {
          // The inputs folder holds only take.wav, so the batch writes one file and a failure
          // gives one line.
          EXPECT_EQ (Workspace::render (
                         { "--set", "reverb=10", w.inputs.getFullPathName(), "--out-dir", w.outputs.getFullPathName() })
                         .exitCode,
                     0);
          return w.outputs.getChildFile ("take.wav");
      },
      [] (Workspace& w)
      {
          return Workspace::failedRender (
              { "--set", "reverb=70", w.inputs.getFullPathName(), "--out-dir", w.outputs.getFullPathName() });
      } },
};

// GoogleTest finds this function through the argument's type. Without it, a failing test would
// describe its parameter as a dump of raw bytes.
void PrintTo (const WriteCase& writeCase, std::ostream* stream)
{
    *stream << writeCase.name;
}

void PrintTo (Obstacle obstacle, std::ostream* stream)
{
    *stream << (obstacle == Obstacle::noRoom        ? "no room"
                : obstacle == Obstacle::roomForPart ? "room for part"
                                                    : "read-only folder");
}

class WholeWrites : public ::testing::TestWithParam<std::tuple<WriteCase, Obstacle>>
{
};

TEST_P (WholeWrites, AFailedWriteLeavesTheOldFileAndNoTemporaryAndSaysWhy)
{
    const auto& writeCase = std::get<0> (GetParam());
    const auto obstacle = std::get<1> (GetParam());
    Workspace workspace;
    const auto target = writeCase.prepare (workspace);
    // Without this check, a prepare step that wrote nothing would leave empty bytes before and
    // after, and the comparison below would pass.
    ASSERT_TRUE (target.existsAsFile()) << target.getFullPathName();
    const auto folder = target.getParentDirectory();
    const auto before = bytesOf (target);
    const auto namesBefore = namesIn (folder);

    juce::String told;
    // Run by one of the three branches below, each with its obstacle in place. The preparation has
    // already been done without one.
    const auto attempt = [&] { told = writeCase.attempt (workspace); };
    if (obstacle == Obstacle::readOnlyFolder)
    {
        ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        // Mode bits don't hold back a privileged user, so the attempt has to run with permission
        // checks in force. A case that starts the renderer needs them in the child process as
        // well, so it goes through a different helper from one that writes in this process.
        if (writeCase.startsTheRenderer)
        {
            EXPECT_TRUE (quorl::test::runWithPermissionChecks (attempt));
        }
        else
        {
            const quorl::test::ScopedPermissionChecks checks;
            EXPECT_TRUE (checks.active());
            attempt();
        }
        // Write permission is given back before the Workspace is destroyed, since its destructor
        // has to delete the files in this folder.
        chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }
    else
    {
        // Close to the end, where a write that goes through a buffer is still taken to have succeeded.
        const auto size = (rlim_t) before.getSize();
        // The limit is 600 bytes short of the old size, or half of it for files under 1200 bytes:
        // 2000 gives 1400 and 300 gives 150. This works only while the new content is about as
        // long as the old, since a replacement that fitted under the limit would succeed.
        const quorl::test::ScopedFileSizeLimit limit (
            obstacle == Obstacle::noRoom ? 0 : size - std::min<rlim_t> (600, size / 2));
        attempt();
    }

    EXPECT_TRUE (bytesOf (target) == before) << "the old file changed";
    // Comparing names catches more than temporaries. A rename that got half way would show the new
    // preset beside the old one, or neither.
    EXPECT_EQ (namesIn (folder), namesBefore) << "a file was left behind or went";
    EXPECT_TRUE (told.contains (reasonFor (obstacle))) << told;
    EXPECT_TRUE (told.contains (folder.getFullPathName())) << told;
}

// Seven cases with three obstacles each make 21 tests.
INSTANTIATE_TEST_SUITE_P (EveryFileQuorlWrites, WholeWrites,
                          ::testing::Combine (::testing::ValuesIn (writeCases),
                                              ::testing::Values (Obstacle::noRoom, Obstacle::roomForPart,
                                                                 Obstacle::readOnlyFolder)),
                          [] (const auto& param)
                          {
                              // Test names may hold only letters, digits and underscores, so the
                              // spaced wording of PrintTo can't be used here. A name comes out as,
                              // for example, RenderInAReadOnlyFolder.
                              const auto obstacle = std::get<1> (param.param);
                              return std::string (std::get<0> (param.param).name) +
                                     (obstacle == Obstacle::noRoom        ? "WithNoRoom"
                                      : obstacle == Obstacle::roomForPart ? "WithRoomForPart"
                                                                          : "InAReadOnlyFolder");
                          });
} // namespace
