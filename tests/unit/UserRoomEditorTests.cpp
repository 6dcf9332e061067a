// The user's own room in the window: the room browser, a drop on the picture, stepping through the
// room's folder, the selector's items after the thirty rooms, and what a failed load says. Loading runs
// on the processor's background thread; the tests play silent blocks, as a host does, until it ends.
// The browser driven by real clicks and keys is checked on a virtual display at the end.
#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "editor/UserRoomFiles.h"
#include "rooms/RoomTable.h"
#include "support/ImageCompare.h"
#include "support/ProcessorHarness.h"
#include "support/TemporaryPresetFolder.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using quorl::test::dispatchMessagesUntil;
using quorl::test::drainMessageQueue;
using quorl::test::samePixels;
using State = quorl::UserRoomStatus::State;

namespace
{
// The fixture prepares the processor at this same rate, so the test rooms need no change of sample
// rate between file and playback. Lengths follow from it: the default 0.2 s is 9600 frames, and 31
// s is 1,488,000.
constexpr double fileRate = 48000.0;

// A decaying noise burst of `seconds` as a 24-bit WAV file; `amplitude` 0 writes silence.
void writeResponse (const juce::File& file, double seconds = 0.2, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> response (2, juce::roundToInt (seconds * fileRate));
    // Seeding from the file name gives a room the same noise on each run, while rooms of different
    // names get different noise.
    juce::Random random (file.getFileName().hashCode());
    // nextFloat() lies in 0..1, so the noise spans -amplitude to +amplitude. The envelope starts
    // at 1 and falls to about exp(-6), or 0.0025, at the last frame whatever the length.
    for (int c = 0; c < response.getNumChannels(); ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (c, i,
                                amplitude * (random.nextFloat() * 2.0f - 1.0f) *
                                    std::exp (-6.0f * (float) i / (float) response.getNumSamples()));

    // A FileOutputStream on an existing file starts at its end, so an old file of this name must
    // go first or the new WAV would be appended to it.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but runs
    // on, which is also why the helper has to return void.
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    // createWriterFor() takes ownership of the stream only when it succeeds. Until the writer is
    // known to exist, the unique_ptr must keep the stream, or a failure would leak it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release(); // the writer owns it now
    // The writer goes out of scope right after this, which completes the WAV header and closes the
    // file. A caller can therefore load the file as soon as the helper returns.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples()));
}

// Finds the first item whose text matches exactly and returns a copy of it, or an empty optional.
// The copy matters because callers pass the temporary menu from createMenu(), which is gone by the
// time they use the item. Submenus are not searched.
std::optional<juce::PopupMenu::Item> findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == text)
            return items.getItem();
    return {};
}

// The menu's texts in order, a separator as "---", a section's header as "[title]" and the end of a
// column as "|".
std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        // The separator is tested first because it carries no text of its own; a header is told
        // from a room by its flag, not its wording.
        texts.push_back (item.isSeparator       ? juce::String ("---")
                         : item.isSectionHeader ? "[" + item.text + "]"
                                                : item.text);
        // A column break is a flag on the last item of the column rather than an item, so its "|"
        // follows that item's text.
        if (item.shouldBreakAfter)
            texts.push_back ("|");
    }
    return texts;
}

// The raw value is in the parameter's own range, not 0..1, so the tests can compare it with an
// index into roomNames: 7.0 stands for roomNames[7].
float space (QuorlAudioProcessor& processor)
{
    return processor.apvts.getRawParameterValue ("space")->load();
}

// What both fixtures share: folders for settings and data, a folder of rooms and a prepared
// processor. It is no gtest fixture by itself; the derived classes add ::testing::Test and decide
// whether an editor is opened for them.
class UserRoomTest
{
protected:
    // createTempFile() only picks an unused path, so the directory still has to be made before
    // rooms can be written into it.
    UserRoomTest() : folder (juce::File::createTempFile ("quorl-rooms"))
    {
        folder.createDirectory();
        quorl::test::prepareLikeHost (processor, 48000.0, 512);
    }

    // The body runs before the members are destroyed, so the rooms' folder goes while the
    // processor still exists. Tests that have already deleted the folder themselves are not
    // disturbed by this.
    ~UserRoomTest() { folder.deleteRecursively(); }

    // Builds the path without touching the disk, so it serves for files still to be written as
    // well as for existing ones.
    juce::File room (const juce::String& name) const { return folder.getChildFile (name); }

    // Plays silent blocks and runs the window's messages until the load under way has its outcome.
    ::testing::AssertionResult waitForLoad (QuorlAudioProcessorEditor& editor)
    {
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), 512);
        // The condition does the work of a host: each time it is evaluated it processes one more
        // block. Without those blocks a loaded room could be ready yet never be reported as
        // playing.
        const bool ended = dispatchMessagesUntil (
            [&]
            {
                // process() leaves its output in the block, so the block is cleared each time to
                // keep the input silent.
                block.clear();
                quorl::test::process (processor, block);
                const auto status = processor.getRoomChoice().getUserRoomStatus();
                // A failed load counts as ended too. Success from this function therefore says
                // nothing about whether the room was accepted, and tests that care must look at
                // the status. A room that is ready but not yet playing keeps the wait going.
                return status.state == State::failed || (status.state == State::ready && status.playing);
            });
        // Brings the selector, arrows and notice up to date at once, so that tests can check them
        // without waiting for the window's own poll.
        editor.refreshUserRoom();
        if (! ended)
            return ::testing::AssertionFailure() << "the load did not end";
        return ::testing::AssertionSuccess();
    }

    // Must stay ahead of the processor: members are built in this order and destroyed in reverse,
    // so the temporary settings location is in place for the processor's whole life.
    quorl::test::TemporaryPresetFolder userFolders;
    juce::File folder;
    QuorlAudioProcessor processor;
};

// The base order counts: UserRoomTest comes first, so the processor is ready before SetUp() opens
// an editor on it, and it is destroyed only after TearDown() has closed that editor.
class EditorUserRoom : public UserRoomTest, public ::testing::Test
{
protected:
    void SetUp() override { open(); }

    void TearDown() override
    {
        // The editor has to go before its processor. The queue is drained afterwards so that
        // messages still pending run while the processor exists and do not leak into the next
        // test.
        editor.reset();
        drainMessageQueue();
    }

    void open()
    {
        // createEditorIfNeeded() returns an editor the caller must delete, or the current one if
        // it is still open. So open() needs an empty `editor`; otherwise reset() would delete the
        // very object it was given.
        editor.reset (dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        // A fatal failure inside SetUp() makes gtest skip the test body, so the tests can use
        // `editor` without checking it.
        ASSERT_NE (editor, nullptr);
    }

    ::testing::AssertionResult load (const juce::File& file)
    {
        // Takes the path that skips both browser and drop. The result only says that the load
        // ended, so refused files return success here as well.
        editor->loadRoomFile (file);
        return waitForLoad (*editor);
    }

    ::testing::AssertionResult choose (const juce::String& text)
    {
        // The menu is built afresh for each choice and its action run directly, so no popup window
        // or display is needed. The text must match the item exactly.
        const auto item = findItem (editor->getRoomSelector().createMenu(), text);
        if (! item || item->action == nullptr)
            return ::testing::AssertionFailure() << "no item " << text;
        item->action();
        if (! drainMessageQueue()) // the selector reports its change asynchronously
            return ::testing::AssertionFailure() << "messages did not run";
        // No audio block is played in this function. A test that checks `playing` right after a
        // choice thus checks the switch itself, not a later effect of processing.
        editor->refreshUserRoom();
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
TEST (RoomFolderFiles, AudioEndingsInAnyCaseAreOffered)
{
    // None of these files is created, so the answer must come from the name alone. "wav" has no
    // dot and so no ending, and in "Hall.wav.txt" the last ending decides.
    const std::pair<const char*, bool> cases[] = {
        { "Hall.wav", true },  { "Hall.WAV", true },      { "Plate.aif", true }, { "Plate.aiff", true },
        { "Room.flac", true }, { "Spring.ogg", true },    { "Hall.mp3", false }, { "notes.txt", false },
        { "wav", false },      { "Hall.wav.txt", false },
    };
    for (const auto& [name, offered] : cases)
        EXPECT_EQ (quorl::UserRoomFiles::hasAudioFileEnding (juce::File ("/tmp").getChildFile (name)), offered) << name;
}

TEST (RoomFolderFiles, NeighboursGoInNameOrderRoundAndRoundAndFromAFileThatIsGone)
{
    const auto folder = juce::File::createTempFile ("quorl-neighbours");
    folder.createDirectory();
    // The files are empty, which suffices because neighbours are chosen by name and not by
    // content. "notes.txt" is there to be passed over.
    for (const auto* name : { "Hall 10.wav", "Hall 2.wav", "Plate.flac", "notes.txt" })
        folder.getChildFile (name).create();

    struct Case
    {
        const char* from;
        int direction;
        const char* to;
    };
    // The order is Hall 2, Hall 10, Plate, since numbers compare by value: 2 comes before 10.
    // Plate + 1 wraps to Hall 2, and Hall 2 - 1 wraps to Plate. Hall 5 does not exist, but its
    // place lies between 2 and 10, so it steps to either. Zoo would come last, so its next is the
    // first.
    const Case cases[] = {
        { "Hall 2.wav", 1, "Hall 10.wav" }, { "Hall 10.wav", 1, "Plate.flac" }, { "Plate.flac", 1, "Hall 2.wav" },
        { "Hall 2.wav", -1, "Plate.flac" }, { "Hall 5.wav", 1, "Hall 10.wav" }, { "Hall 5.wav", -1, "Hall 2.wav" },
        { "Zoo.wav", 1, "Hall 2.wav" },
    };
    for (const auto& c : cases)
    {
        const auto next = quorl::UserRoomFiles::neighbour (folder.getChildFile (c.from), c.direction);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE (next) << c.from;
        EXPECT_EQ (next->getFileName(), juce::String (c.to)) << c.from << " " << c.direction;
    }

    EXPECT_FALSE (quorl::UserRoomFiles::neighbour (folder.getChildFile ("gone/Hall.wav"), 1)) << "no folder";
    folder.deleteRecursively();
}

TEST (RoomFolderFiles, TheLastFolderIsTheUsersSettingAndOnlyWhileItExists)
{
    quorl::test::TemporaryPresetFolder userFolders;
    EXPECT_FALSE (quorl::UserRoomFiles::lastFolder());

    const auto folder = userFolders.getDataHome().getChildFile ("Responses");
    folder.createDirectory();
    // The folder must exist for lastFolder() to return it, which is why it is created before being
    // remembered.
    quorl::UserRoomFiles::rememberFolder (folder);
    EXPECT_EQ (quorl::UserRoomFiles::settingsFile(),
               userFolders.getConfigHome().getChildFile ("Olvane/Quorl/Plug-in.settings"));
    ASSERT_TRUE (quorl::UserRoomFiles::lastFolder());
    EXPECT_EQ (*quorl::UserRoomFiles::lastFolder(), folder);

    // Only the folder goes; the setting is not touched. An empty answer now shows that
    // lastFolder() checks the disk each time it is asked.
    folder.deleteRecursively();
    EXPECT_FALSE (quorl::UserRoomFiles::lastFolder());
}

// 1.7.0 remembered the folder in a file named as the standalone app's settings are: it is still read
// until a folder is remembered anew, and left as it was.
TEST (RoomFolderFiles, TheFolderThatAnEarlierVersionRememberedIsStillOffered)
{
    quorl::test::TemporaryPresetFolder userFolders;
    const auto earlier = userFolders.getDataHome().getChildFile ("Earlier");
    const auto later = userFolders.getDataHome().getChildFile ("Later");
    ASSERT_TRUE (earlier.createDirectory());
    ASSERT_TRUE (later.createDirectory());
    const auto oldFile = userFolders.getConfigHome().getChildFile ("Olvane/Quorl/Quorl.settings");
    ASSERT_TRUE (oldFile.getParentDirectory().createDirectory());
    // Written out by hand rather than through the settings code, so the text can be compared
    // character for character at the end.
    const auto oldText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"lastRoomFolder\" val=\"" +
        earlier.getFullPathName() + "\"/>\n</PROPERTIES>\n";
    // The last argument keeps line ends as "\n". The default would turn them into "\r\n", and the
    // final comparison with oldText would fail.
    ASSERT_TRUE (oldFile.replaceWithText (oldText, false, false, "\n"));

    ASSERT_TRUE (quorl::UserRoomFiles::lastFolder());
    EXPECT_EQ (*quorl::UserRoomFiles::lastFolder(), earlier);

    ASSERT_TRUE (quorl::UserRoomFiles::rememberFolder (later).wasOk());
    // Both settings files exist at this point, and both folders too, so this shows that the newer
    // file wins over the old one.
    ASSERT_TRUE (quorl::UserRoomFiles::lastFolder());
    EXPECT_EQ (*quorl::UserRoomFiles::lastFolder(), later);
    EXPECT_EQ (oldFile.loadFileAsString(), oldText);
}

//==============================================================================
TEST_F (EditorUserRoom, TheBrowserLoadsTheChosenFileAndOpensNextTimeOnItsFolder)
{
    writeResponse (room ("Church.wav"));
    writeResponse (room ("Stairwell.wav"));
    room ("notes.txt").replaceWithText ("not a room");

    auto& browser = editor->getRoomBrowser();
    EXPECT_FALSE (browser.isOpen());
    // triggerClick() only posts the click, so the queue has to run before the browser can be open.
    // The same holds for the other buttons in these tests.
    editor->getLoadRoomButton().triggerClick();
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (browser.isOpen());
    EXPECT_EQ (browser.getFileBrowser().getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory))
        << "nothing remembered yet";

    auto& files = browser.getFileBrowser();
    // Stands in for the user walking to the folder. What gets remembered later is the folder of
    // the file that was taken.
    files.setRoot (folder);
    EXPECT_FALSE (files.isFileSuitable (room ("notes.txt")));
    EXPECT_TRUE (files.isFileSuitable (room ("Church.wav")));
    // The name field reports its text asynchronously, as typing does.
    files.setFileName ("notes.txt");
    ASSERT_TRUE (drainMessageQueue());
    // The file exists, so it is the audio filter that keeps the button off, not a missing file.
    EXPECT_FALSE (browser.getOpenButton().isEnabled());
    files.setFileName ("Stairwell.wav");
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (browser.getOpenButton().isEnabled());
    browser.getOpenButton().triggerClick();
    ASSERT_TRUE (drainMessageQueue());
    // The browser closes on the click itself; the load is only waited for afterwards.
    EXPECT_FALSE (browser.isOpen());
    ASSERT_TRUE (waitForLoad (*editor));

    const auto loaded = processor.getRoomChoice().getUserRoom();
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->originalPath, room ("Stairwell.wav").getFullPathName());
    EXPECT_TRUE (processor.getRoomChoice().getUserRoomStatus().playing);
    EXPECT_EQ (editor->getRoomSelector().getText(), juce::String ("Stairwell.wav"));
    EXPECT_EQ (space (processor), 0.0f) << "the user's room leaves \"space\" as it was";

    // A window opened later, in this instance or another, starts where the user took the room from.
    editor.reset();
    // A second processor shares nothing with the first but the settings on disk, so the folder can
    // only have come from there. It is never prepared for playing, which the browser does not
    // need.
    QuorlAudioProcessor other;
    std::unique_ptr<QuorlAudioProcessorEditor> otherEditor (
        dynamic_cast<QuorlAudioProcessorEditor*> (other.createEditorIfNeeded()));
    ASSERT_NE (otherEditor, nullptr);
    otherEditor->showRoomBrowser();
    EXPECT_EQ (otherEditor->getRoomBrowser().getFileBrowser().getRoot(), folder);
    otherEditor->getRoomBrowser().getCancelButton().triggerClick();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (otherEditor->getRoomBrowser().isOpen());
    EXPECT_EQ (other.getRoomChoice().getUserRoom(), nullptr) << "cancelling loads nothing";
}

TEST_F (EditorUserRoom, AnAudioFileDroppedOnThePictureLoads)
{
    writeResponse (room ("Cellar.wav"));
    room ("Cellar.txt").replaceWithText ("not a room");
    const auto path = room ("Cellar.wav").getFullPathName();

    // One text file among the dragged files is enough to refuse them all, and a bare name without
    // a folder is refused although its ending fits.
    const std::pair<juce::StringArray, bool> offers[] = {
        { { path }, true },
        { { room ("Cellar.txt").getFullPathName() }, false },
        { { path, room ("Cellar.txt").getFullPathName() }, false },
        { { "Cellar.wav" }, false },
    };
    for (const auto& [files, interested] : offers)
        EXPECT_EQ (editor->isInterestedInFileDrag (files), interested) << files.joinIntoString (", ");

    const auto picture = editor->getPictureArea().getCentre().toInt();
    // The point (20, 20) lies outside the picture. filesDropped() must check the position itself,
    // since isInterestedInFileDrag() sees only the files.
    editor->filesDropped ({ path }, 20, 20);
    EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().state, State::none) << "dropped beside the picture";

    editor->fileDragEnter ({ path }, picture.x, picture.y);
    editor->filesDropped ({ path }, picture.x, picture.y);
    ASSERT_TRUE (waitForLoad (*editor));
    ASSERT_NE (processor.getRoomChoice().getUserRoom(), nullptr);
    EXPECT_EQ (processor.getRoomChoice().getUserRoom()->fileName, juce::String ("Cellar.wav"));
    EXPECT_EQ (editor->getRoomSelector().getText(), juce::String ("Cellar.wav"));
}

TEST_F (EditorUserRoom, PreviousAndNextStepThroughTheRoomsFolderInNameOrder)
{
    // Hall 10 is written before Hall 2, so neither the order of creation nor plain text order
    // would give the steps expected below.
    for (const auto* name : { "Hall 10.wav", "Hall 2.wav", "Vault.wav" })
        writeResponse (room (name));
    room ("readme.txt").replaceWithText ("not a room");

    auto& previous = editor->getPreviousRoomButton();
    auto& next = editor->getNextRoomButton();
    EXPECT_FALSE (previous.isEnabled()) << "no room of the user's yet";
    EXPECT_FALSE (next.isEnabled());

    ASSERT_TRUE (load (room ("Hall 2.wav")));
    EXPECT_TRUE (previous.isEnabled());
    EXPECT_TRUE (next.isEnabled());

    // On, they take their place in the keyboard's order, after the selector.
    const auto order = editor->createKeyboardFocusTraverser()->getAllComponents (editor.get());
    const auto selector = std::find (order.begin(), order.end(), &editor->getRoomSelector());
    // Guards the iterator arithmetic below: one component before the selector and two after it. It
    // also covers a selector that was not found, because end() - end() is 0.
    ASSERT_TRUE (selector != order.begin() && order.end() - selector >= 3);
    EXPECT_EQ (*(selector - 1), &editor->getLoadRoomButton());
    EXPECT_EQ (*(selector + 1), &previous);
    EXPECT_EQ (*(selector + 2), &next);

    // From Hall 2 the way is Hall 10, Vault, round to Hall 2, and then backwards round to Vault.
    // Both wraps are covered, and readme.txt is never a stop.
    const std::pair<StepButton*, const char*> steps[] = {
        { &next, "Hall 10.wav" }, { &next, "Vault.wav" }, { &next, "Hall 2.wav" }, { &previous, "Vault.wav" }
    };
    for (const auto& [button, expected] : steps)
    {
        button->triggerClick();
        ASSERT_TRUE (drainMessageQueue());
        ASSERT_TRUE (waitForLoad (*editor));
        ASSERT_NE (processor.getRoomChoice().getUserRoom(), nullptr);
        EXPECT_EQ (processor.getRoomChoice().getUserRoom()->fileName, juce::String (expected));
        EXPECT_EQ (editor->getRoomSelector().getText(), juce::String (expected));
    }

    // The folder gone: nothing to step to, and the room plays on.
    folder.deleteRecursively();
    // The arrows learn of changes on disk when the window is refreshed. The room itself no longer
    // needs its file.
    editor->refreshUserRoom();
    EXPECT_FALSE (previous.isEnabled());
    EXPECT_FALSE (next.isEnabled());
    EXPECT_TRUE (processor.getRoomChoice().getUserRoomStatus().playing);
}

// The arrows step through the folder of the user's room, whatever was asked for elsewhere since: a
// file refused from another folder (where the browser now opens) leaves them stepping through the room's
// own, and one refused in the room's folder is stepped past. With nothing to step to they are off and say
// why, as a tooltip and as their description for assistive technology (EditorAccessibility reads it
// there), rather than lighting up and doing nothing.
TEST_F (EditorUserRoom, TheArrowsStayWithTheRoomsFolderAndSayWhyWhenThereIsNothingToStepTo)
{
    auto& previous = editor->getPreviousRoomButton();
    auto& next = editor->getNextRoomButton();
    // Checks both arrows at once, since they are on or off together. The reason is looked for
    // inside a longer description, and tooltip and description must be the same text.
    const auto expectOff = [&] (const juce::String& why)
    {
        for (auto* button : { &previous, &next })
        {
            EXPECT_FALSE (button->isEnabled());
            EXPECT_TRUE (button->getDescription().contains (why)) << button->getDescription();
            EXPECT_EQ (button->getTooltip(), button->getDescription());
        }
    };
    const auto expectOn = [&] (const juce::String& folderName)
    {
        for (auto* button : { &previous, &next })
        {
            EXPECT_TRUE (button->isEnabled());
            EXPECT_EQ (button->getTooltip(), button->getTitle() + " in " + folderName);
        }
    };
    // Names the room the processor holds, or gives an empty string if there is none. After a
    // refused load this is still the earlier room.
    const auto playing = [this]
    {
        return processor.getRoomChoice().getUserRoom() != nullptr ? processor.getRoomChoice().getUserRoom()->fileName
                                                                  : juce::String();
    };
    // For clicks that start a load. The last click of this test starts none, so it goes through
    // triggerClick() directly.
    const auto step = [&] (StepButton& button)
    {
        button.triggerClick();
        EXPECT_TRUE (drainMessageQueue());
        return waitForLoad (*editor);
    };

    expectOff ("load a room of your own first");

    const auto halls = folder.getChildFile ("Halls");
    const auto elsewhere = folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (halls.createDirectory() && elsewhere.createDirectory());
    writeResponse (halls.getChildFile ("Only.wav"));
    halls.getChildFile ("notes.txt").replaceWithText ("not a room");
    // Only.wav is the folder's one audio file. Stepping round to itself does not count as
    // somewhere to go, so the arrows stay off.
    ASSERT_TRUE (load (halls.getChildFile ("Only.wav")));
    expectOff ("no other audio file in Halls");

    writeResponse (halls.getChildFile ("Other.wav"));
    halls.getChildFile ("Broken.wav").replaceWithText ("not audio");
    // The files were added without the editor's knowledge; the refresh makes it look at the folder
    // again.
    editor->refreshUserRoom();
    expectOn ("Halls");

    // Refused from another folder, where the browser now opens: the arrows go on through the room's own.
    elsewhere.getChildFile ("Refused.wav").replaceWithText ("not audio either");
    ASSERT_TRUE (load (elsewhere.getChildFile ("Refused.wav")));
    ASSERT_EQ (processor.getRoomChoice().getUserRoomStatus().state, State::failed);
    EXPECT_EQ (quorl::UserRoomFiles::lastFolder(), std::optional (elsewhere));
    EXPECT_EQ (playing(), juce::String ("Only.wav"));
    expectOn ("Halls");
    // The order in Halls is Broken, Only, Other. The held room is Only.wav, so next gives
    // Other.wav, untouched by the refusal in Elsewhere.
    ASSERT_TRUE (step (next));
    EXPECT_EQ (playing(), juce::String ("Other.wav"));

    // Refused in the room's folder: the next step goes past it.
    ASSERT_TRUE (step (next)); // round to Broken.wav, which is refused
    EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().state, State::failed);
    EXPECT_EQ (playing(), juce::String ("Other.wav"));
    // The step counts from Broken.wav, the file last tried in this folder, and so reaches
    // Only.wav. Counted from Other.wav, which still plays, it would land on Broken.wav again and
    // never get past it.
    ASSERT_TRUE (step (next));
    EXPECT_EQ (playing(), juce::String ("Only.wav"));

    // The folder gone, as for a project opened on another computer: off, and a click does nothing but say so.
    halls.deleteRecursively();
    next.setEnabled (true); // as if clicked before the window looked again
    next.triggerClick();
    ASSERT_TRUE (drainMessageQueue());
    expectOff ("the folder of Only.wav is not on this computer");
    // The state is still that of Only.wav's load. Had the click tried a file in the missing
    // folder, it would be loading or failed.
    EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().state, State::ready);
}

TEST_F (EditorUserRoom, TheSelectorListsTheUsersRoomAfterTheThirtyAndSwitchesWithoutMovingSpace)
{
    // The thirty rooms by size, a column each, and the user's own under the smallest.
    auto& selector = editor->getRoomSelector();
    std::vector<juce::String> rooms;
    // Each title goes with the index of its first room: 0 to 9, 10 to 19 and 20 to 29. The last
    // group gets no column break, because the user's section follows in the same column.
    for (const auto& [title, first] : { std::pair ("[Large spaces]", 0), { "[Rooms]", 10 }, { "[Containers]", 20 } })
    {
        rooms.push_back (title);
        for (int i = first; i < first + 10; ++i)
            rooms.push_back (roomNames[i]);
        if (first < 20)
            rooms.push_back ("|");
    }
    // Checks that a menu begins with the thirty rooms and returns what follows them. jmin keeps
    // the start within the list when the menu is shorter than expected, so the test fails instead
    // of reading past the end.
    const auto afterRooms = [&rooms] (const std::vector<juce::String>& texts)
    {
        EXPECT_TRUE (texts.size() >= rooms.size() && std::equal (rooms.begin(), rooms.end(), texts.begin()));
        return std::vector<juce::String> (texts.begin() + (long) juce::jmin (rooms.size(), texts.size()), texts.end());
    };
    auto texts = itemTexts (selector.createMenu());
    ASSERT_GT (texts.size(), rooms.size());
    EXPECT_EQ (afterRooms (texts), (std::vector<juce::String>{ "[Your room]", "Load your own room..." }));

    writeResponse (room ("Chapel.wav"));
    ASSERT_TRUE (load (room ("Chapel.wav")));
    texts = itemTexts (selector.createMenu());
    ASSERT_GT (texts.size(), rooms.size());
    EXPECT_EQ (afterRooms (texts),
               (std::vector<juce::String>{ "[Your room]", "Chapel.wav", "Remove your room", "Load your own room..." }));
    EXPECT_TRUE (findItem (selector.createMenu(), "Chapel.wav")->isTicked);
    EXPECT_EQ (selector.getNumItems(), roomNames.size()) << "the attachment's list stays the thirty rooms";

    struct Step
    {
        juce::String choice;
        bool userRoomPlays;
        float space;
        juce::String shown;
    };
    // In the first step "space" is 0 already, so its value does not change, and the choice must
    // still switch away from the user's room. Later "space" moves to 7 and stays there when
    // Chapel.wav returns, with no new load in between.
    const Step steps[] = {
        { roomNames[0], false, 0.0f, roomNames[0] }, // the room "space" already names
        { "Chapel.wav", true, 0.0f, "Chapel.wav" },
        { roomNames[7], false, 7.0f, roomNames[7] },
        { "Chapel.wav", true, 7.0f, "Chapel.wav" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.choice);
        ASSERT_TRUE (choose (step.choice));
        EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().playing, step.userRoomPlays);
        EXPECT_EQ (space (processor), step.space);
        EXPECT_EQ (selector.getText(), step.shown);
        EXPECT_EQ (findItem (selector.createMenu(), "Chapel.wav")->isTicked, step.userRoomPlays);
    }

    ASSERT_TRUE (choose ("Remove your room"));
    EXPECT_EQ (processor.getRoomChoice().getUserRoom(), nullptr);
    EXPECT_FALSE (processor.getRoomChoice().getUserRoomStatus().playing);
    // With the user's room gone, the selector falls back to the room "space" has named all along,
    // index 7 from the steps above.
    EXPECT_EQ (selector.getText(), roomNames[7]);
    EXPECT_FALSE (findItem (selector.createMenu(), "Chapel.wav"));
    EXPECT_FALSE (findItem (selector.createMenu(), "Remove your room"));
}

TEST_F (EditorUserRoom, AFailedLoadSaysWhyForAWhileAndTheRoomPlaysOn)
{
    writeResponse (room ("Good.wav"));
    // Amplitude 0 makes a valid WAV of zeros, so this load is refused for its content and not its
    // format. Long.wav, at 31 s, is one second over the limit.
    writeResponse (room ("Silent.wav"), 0.2, 0.0f);
    writeResponse (room ("Long.wav"), 31.0);
    room ("Text.wav").replaceWithText ("this is no audio at all");

    ASSERT_TRUE (load (room ("Good.wav")));
    auto& notice = editor->getRoomNotice();
    EXPECT_FALSE (notice.isVisible());

    const std::pair<const char*, const char*> failures[] = {
        { "Silent.wav", "silent" },
        { "Long.wav", "longer than 30 s" },
        { "Text.wav", "" }, // the reader's words for a file it cannot decode
    };
    for (const auto& [name, reason] : failures)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (load (room (name)));
        const auto status = processor.getRoomChoice().getUserRoomStatus();
        EXPECT_EQ (status.state, State::failed);
        EXPECT_TRUE (status.message.contains (reason));
        EXPECT_TRUE (notice.isVisible());
        EXPECT_TRUE (notice.showsFailure());
        EXPECT_TRUE (notice.getText().contains (name));
        EXPECT_TRUE (notice.getText().contains (status.message));
        // The processor keeps the earlier room through all three refusals, so the notice can name
        // one file while another plays.
        EXPECT_EQ (processor.getRoomChoice().getUserRoom()->fileName, juce::String ("Good.wav")) << "the room plays on";
        EXPECT_TRUE (status.playing);

        // The poll keeps the message up, once: a click closes it.
        editor->refreshUserRoom();
        EXPECT_TRUE (notice.isVisible());
        // The event is handed straight to the notice, so no window or real pointer is needed. The
        // last arguments make it a single click without a drag.
        notice.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &notice, &notice, juce::Time::getCurrentTime(), {},
                                          juce::Time::getCurrentTime(), 1, false));
        EXPECT_FALSE (notice.isVisible());
        // The status is still failed here, so the window must remember that this failure was
        // already shown, or each poll would bring the closed message back.
        editor->refreshUserRoom();
        EXPECT_FALSE (notice.isVisible());
    }

    // Unless clicked, it goes by itself after a few seconds.
    ASSERT_TRUE (load (room ("Silent.wav")));
    EXPECT_TRUE (notice.isVisible());
    // The notice runs on a real timer, so the test waits out the full time, with 2 s to spare for
    // a slow machine.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return ! notice.isVisible(); }, RoomNotice::failureMilliseconds + 2000));
}

TEST_F (EditorUserRoom, LoadingSaysSoAndThePictureShowsTheUsersRoomWhileItPlays)
{
    writeResponse (room ("Tunnel.wav"), 4.0);
    const auto builtIn = editor->getShownPicture();
    ASSERT_TRUE (builtIn.isValid());

    editor->loadRoomFile (room ("Tunnel.wav"));
    // The background thread may finish before this line is reached, even with a 4 s room, so the
    // loading message is checked only if the load is still under way. No refresh comes before it:
    // loadRoomFile() shows the message itself.
    if (processor.getRoomChoice().getUserRoomStatus().state == State::loading)
    {
        EXPECT_TRUE (editor->getRoomNotice().isVisible());
        EXPECT_EQ (editor->getRoomNotice().getText(), juce::String ("Loading Tunnel.wav..."));
    }
    ASSERT_TRUE (waitForLoad (*editor));
    EXPECT_FALSE (editor->getRoomNotice().isVisible());

    const auto userPicture = editor->getShownPicture();
    EXPECT_TRUE (userPicture.isValid());
    // The built-in picture is decoded afresh whenever a room is shown: compared by its pixels.
    EXPECT_FALSE (samePixels (userPicture, builtIn));
    editor->refreshUserRoom();
    // Comparing two juce::Image objects with == asks whether they share the same pixel data, not
    // whether they look alike. Equality thus proves that the picture was kept and not drawn again.
    EXPECT_TRUE (editor->getShownPicture() == userPicture) << "drawn once per room";

    ASSERT_TRUE (choose (roomNames[0]));
    EXPECT_TRUE (samePixels (editor->getShownPicture(), builtIn));
    ASSERT_TRUE (choose ("Tunnel.wav"));
    // Still the same image after a built-in room was shown in between, so switching back does not
    // redraw it either.
    EXPECT_TRUE (editor->getShownPicture() == userPicture);
}

//==============================================================================
namespace
{
// Runs the editor in a real window. It opens no editor in SetUp(), so each test makes its own,
// puts it on the desktop and must close it before the processor goes.
class UserRoomOnADisplay : public UserRoomTest, public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running, so without a display these tests
        // are reported as skipped, not failed.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display: run under xvfb-run, as ctest does";
        quorl::test::ignoreXErrors();
    }

    // A left click at the control's centre, where a window's mouse events arrive.
    static void click (juce::ComponentPeer& peer, juce::Component& control)
    {
        const auto& editor = peer.getComponent();
        // The peer expects positions relative to its own top component, while the control may be
        // nested several levels deep.
        const auto at = editor.getLocalPoint (&control, control.getLocalBounds().getCentre()).toFloat();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const auto now = juce::Time::currentTimeMillis();
        // The pointer moves there with no button down first, then presses and releases. The times
        // rise by 10 and 50 ms, so it reads as one short click.
        peer.handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, now);
        peer.handleMouseEvent (mouse, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, now + 10);
        peer.handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, now + 60);
    }
};
} // namespace

TEST_F (UserRoomOnADisplay, ARoomChosenInTheBrowserByClicksAndKeysLoads)
{
    writeResponse (room ("Boathouse.wav"));
    writeResponse (room ("Crypt.wav"));
    quorl::UserRoomFiles::rememberFolder (folder); // as an earlier session left it

    std::unique_ptr<QuorlAudioProcessorEditor> editor (
        dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    // Only a component on the desktop has a peer, and the clicks and keys below go in through that
    // peer.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    click (*peer, editor->getLoadRoomButton());
    ASSERT_TRUE (drainMessageQueue());
    auto& browser = editor->getRoomBrowser();
    ASSERT_TRUE (browser.isOpen());
    EXPECT_EQ (browser.getFileBrowser().getRoot(), folder);

    // Type the name into the browser's file field and press Return.
    juce::TextEditor* nameField = nullptr;
    // The file browser offers no access to its name field, so it is found by type among the direct
    // children.
    for (auto* child : browser.getFileBrowser().getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            nameField = field;
    ASSERT_NE (nameField, nullptr);
    click (*peer, *nameField);
    ASSERT_TRUE (drainMessageQueue());
    // Keys sent to the peer go to the component that has the focus. Without it the typed name
    // would end up elsewhere.
    ASSERT_TRUE (nameField->hasKeyboardFocus (false));
    // One key press per character, carrying both key code and text character, since a text field
    // inserts the latter.
    for (const auto character : juce::String ("Crypt.wav"))
        peer->handleKeyPress (juce::KeyPress ((int) character, {}, character));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (browser.getOpenButton().isEnabled());
    click (*peer, browser.getOpenButton());
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (browser.isOpen());

    ASSERT_TRUE (waitForLoad (*editor));
    ASSERT_NE (processor.getRoomChoice().getUserRoom(), nullptr);
    EXPECT_EQ (processor.getRoomChoice().getUserRoom()->fileName, juce::String ("Crypt.wav"));
    EXPECT_EQ (editor->getRoomSelector().getText(), juce::String ("Crypt.wav"));

    // Escape closes the browser without loading.
    click (*peer, editor->getLoadRoomButton());
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (browser.isOpen());
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (browser.isOpen());

    // A click on the selector opens its menu, with the user's room after the thirty.
    auto& selector = editor->getRoomSelector();
    click (*peer, selector);
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (selector.isMenuShowing());
    // Returns true only if a menu was open, so this also confirms that the click really brought
    // one up. Its closing is reported by message, hence the drain before the next check.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (selector.isMenuShowing());
    editor.reset();
    ASSERT_TRUE (drainMessageQueue());
}

// Opened on a display, the room list shows every room, the user's and its actions at once: it is never
// wider or taller than the window, at 100 % and at 150 %, and nothing in it needs scrolling to.
TEST_F (UserRoomOnADisplay, TheRoomListShowsEverythingInViewAtEverySize)
{
    std::unique_ptr<QuorlAudioProcessorEditor> editor (
        dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    writeResponse (room ("A rather long name for a room of my own.wav"));
    editor->loadRoomFile (room ("A rather long name for a room of my own.wav"));
    ASSERT_TRUE (waitForLoad (*editor));
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    // The height follows the width at 4:3, so the sizes are 800 x 600 and 1200 x 900, the second
    // being 150 % of the first.
    for (const int width : { 800, 1200 })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, width * 3 / 4);
        // Puts the window in a known corner, so that where the list opens does not depend on the
        // window manager or the previous round.
        editor->setTopLeftPosition (0, 0);
        ASSERT_TRUE (drainMessageQueue());
        click (*peer, editor->getRoomSelector());
        ASSERT_TRUE (drainMessageQueue());
        ASSERT_TRUE (editor->getRoomSelector().isMenuShowing());

        juce::Component* list = nullptr;
        auto& desktop = juce::Desktop::getInstance();
        // An open menu is a desktop window of its own, not a child of the editor. It is found as
        // the showing window that is not the editor.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != editor.get() && window->isShowing())
                list = window;
        ASSERT_NE (list, nullptr);
        const auto shown = list->getScreenBounds();
        EXPECT_LE (shown.getWidth(), editor->getScreenBounds().getWidth());
        EXPECT_LE (shown.getHeight(), editor->getScreenBounds().getHeight());
        const auto* display = desktop.getDisplays().getDisplayForRect (shown);
        ASSERT_NE (display, nullptr);
        // userArea leaves out taskbars and the like, so a list reaching under one would fail here
        // even if it fitted the screen.
        EXPECT_TRUE (display->userArea.contains (shown)) << shown.toString();
        int rows = 0;
        for (auto* row : list->getChildren())
        {
            // A row that had to be scrolled to would lie partly or wholly outside the list's own
            // bounds.
            EXPECT_TRUE (list->getLocalBounds().contains (row->getBounds())) << row->getBounds().toString();
            ++rows;
        }
        // That makes at least 30 + 3 + 4 = 37 rows; the last four are the header of the user's
        // section, the room, and the items to remove it and load another.
        EXPECT_GE (rows, roomNames.size() + 3 + 4) << "the rooms, three sizes, and the user's room and actions";
        // The long name keeps its start and its ending.
        EXPECT_TRUE (findItem (editor->getRoomSelector().createMenu(),
                               "A rather long name f" + juce::String::charToString (0x2026) + " my own.wav"));

        // The list must be closed before the next size, or the next click would meet an open menu
        // and the search could find the old window.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        ASSERT_TRUE (drainMessageQueue());
    }
    editor.reset();
    ASSERT_TRUE (drainMessageQueue());
}

// Some hosts fail to save plug-in states above about 1 MB: a room that takes the project past that says
// so when it arrives, and a small one says nothing.
TEST_F (EditorUserRoom, ARoomThatMakesTheProjectLargerThanHostsSaveSaysSo)
{
    writeResponse (room ("Small.wav"));
    // At 20 s it stays under the 30 s limit and loads, yet its raw audio is 48000 x 20 x 2 x 3
    // bytes, about 5.8 MB. Being noise, it also compresses poorly.
    writeResponse (room ("Huge.wav"), 20.0);
    auto& notice = editor->getRoomNotice();

    ASSERT_TRUE (load (room ("Small.wav")));
    EXPECT_FALSE (notice.isVisible());

    ASSERT_TRUE (load (room ("Huge.wav")));
    // Its size is known once its audio is encoded for the project, just after it starts playing.
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            // The refresh belongs inside the condition: the size arrives in the status later, and
            // the notice appears when a refresh finds it there.
            editor->refreshUserRoom();
            return notice.isVisible();
        }));
    EXPECT_GT (processor.getRoomChoice().getUserRoomStatus().savedKilobytes,
               RoomNotice::largestStateMostHostsSaveKilobytes);
    EXPECT_TRUE (notice.getText().contains ("Huge.wav"));
    EXPECT_TRUE (notice.getText().contains ("MB to the project"));
    editor->refreshUserRoom();
    EXPECT_TRUE (notice.isVisible()) << "the poll keeps it up until it times out or is clicked";
}
