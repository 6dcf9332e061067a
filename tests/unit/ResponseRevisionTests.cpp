// A project plays the rooms it was made with: the responses of the four rooms redesigned in 1.7.0 are
// kept as 1.6.0 shipped them, a state says which revision of the responses it plays, a host's moves of
// "space" keep it, and the window shows it ("Matchbox Chamber (1.6)") and moves to today's rooms when
// the user chooses a room or "Use today's room".
#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomResponses.h"
#include "rooms/RoomTable.h"
#include "state/StateBytes.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using quorl::OfflinePlayer;
using quorl::test::drainMessageQueue;

namespace
{
// These are values of "space", which holds a room's index in the table as a float. The matchbox
// and the bucket are among the redesigned rooms. The cave is not, so it plays the same in both
// revisions.
constexpr int matchboxChamber = 29, plasticBucket = 24, shallowCave = 0;
const int redesignedIn170[] = { 18, 19, 24, 29 };

// The text has to be well-formed XML, because parseXML returns null otherwise and its result is
// dereferenced at once. copyXmlToBinary adds the header that getXmlFromBinary looks for, so the
// bytes have the form a host hands back.
juce::MemoryBlock stateFromXml (const juce::String& xml)
{
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), bytes);
    return bytes;
}

// QUORL_STATE_FIXTURES comes from the build and has to be an absolute path, as juce::File
// requires.
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock bytes;
    juce::File (QUORL_STATE_FIXTURES).getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

// The revision a saved state names, or "" when it names none.
juce::String savedRevision (const juce::MemoryBlock& state)
{
    // getXmlFromBinary gives null for bytes without JUCE's header. Answering "(no state)" then
    // keeps unreadable bytes apart from a readable state whose attribute is missing, which gives
    // "".
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return xml != nullptr ? xml->getStringAttribute ("responsesRevision") : "(no state)";
}

// Compares sample for sample with no tolerance, so a true result means the two renders took the
// same response through the same arithmetic.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The shapes are compared first because std::equal below takes its length from a alone and
    // would read past the end of a shorter b.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (! std::equal (a.getReadPointer (c), a.getReadPointer (c) + a.getNumSamples(), b.getReadPointer (c)))
            return false;
    return true;
}

// Shared by playNoise and the test that switches a playing instance, so both render at the same
// rate and block size.
const OfflinePlayer::Setup offline{ 48000.0, 512, 2, true };

// A second of noise through a player set up as `configure` leaves it, offline.
juce::AudioBuffer<float> playNoise (const std::function<void (OfflinePlayer&)>& configure)
{
    // Each call builds its own player, so no tail or setting carries over between renders.
    // configure runs before prepare, so the state and room are already chosen when playback is set
    // up. The noise is made with the same arguments each time, which leaves the configuration as
    // the only difference.
    OfflinePlayer player;
    configure (player);
    player.prepare (offline);
    return player.play (quorl::makeNoise (2, 48000, 3), 24000);
}
} // namespace

//==============================================================================
TEST (EarlierResponses, TheFourRedesignedRoomsKeepTheirOlderResponseWithTheirFileFacts)
{
    using quorl::isEarlierResponse;
    for (int room = 0; room < quorl::numRooms; ++room)
    {
        SCOPED_TRACE (roomTable[room].name);
        const bool redesigned =
            std::find (std::begin (redesignedIn170), std::end (redesignedIn170), room) != std::end (redesignedIn170);
        // Checked in both directions: a listed room without an earlier response fails, and so does
        // an unlisted room that has one.
        EXPECT_EQ (isEarlierResponse (room, quorl::oldestResponsesRevision), redesigned);
        EXPECT_FALSE (isEarlierResponse (room, quorl::latestResponsesRevision));

        const auto today = quorl::roomResponseFile (room, quorl::latestResponsesRevision);
        // This compares pointers, not contents: the latest revision has to hand out the very data
        // the room table names.
        EXPECT_EQ (today.data, roomTable[room].irData);
        EXPECT_EQ (today.size, roomTable[room].irDataSize);

        const auto earlier = quorl::decodeRoomResponse (room, quorl::oldestResponsesRevision);
        const auto& format = quorl::assets::irFormats[room];
        // The shape is asserted before the samples are compared. sameSamples is also false for
        // buffers of different shapes, so a redesigned room with a wrong length would otherwise
        // pass as merely different.
        ASSERT_EQ (earlier.getNumChannels(), format.channels);
        ASSERT_EQ (earlier.getNumSamples(), format.frames);
        // Decoding without a revision stands for today's response. A redesigned room has to differ
        // from it, and every other room has to match it exactly.
        EXPECT_EQ (sameSamples (earlier, quorl::decodeRoomResponse (room)), ! redesigned);
        // Rules out an earlier response that decodes to the right shape but to silence, which
        // would also count as different from today's.
        EXPECT_GT (earlier.getMagnitude (0, earlier.getNumSamples()), 0.5f);

        const juce::String name (roomTable[room].name);
        EXPECT_EQ (quorl::roomLabel (room, quorl::oldestResponsesRevision), redesigned ? name + " (1.6)" : name);
        EXPECT_EQ (quorl::roomLabel (room, quorl::latestResponsesRevision), name);
    }
    // Indices just outside the table: numRooms is one past the last room and gives an empty label,
    // and -1 gives no data.
    EXPECT_EQ (quorl::roomLabel (quorl::numRooms, quorl::oldestResponsesRevision), juce::String());
    EXPECT_EQ (quorl::roomResponseFile (-1, quorl::oldestResponsesRevision).data, nullptr);
    EXPECT_STREQ (quorl::responsesRelease (quorl::oldestResponsesRevision), "1.6");
    EXPECT_STREQ (quorl::responsesRelease (quorl::latestResponsesRevision), "1.7");
}

//==============================================================================
TEST (ResponsesRevision, AStateSaysWhichResponsesItPlaysOrIsToldByWhatItHolds)
{
    // One saved state and the revision it should play. rootAttributes is pasted straight after the
    // root's name, so a non-empty one begins with a space. children go in after the "space"
    // parameter.
    struct Case
    {
        const char* what;
        const char* rootAttributes;
        const char* children;
        int plays;
    };
    // The rows pin down the rule. A named revision wins over the contents, so 1 beside a preset
    // still plays 1. With no name, a preset, the keep-mix choice or a user's room means 2, and
    // anything else means 1. A name that is not a whole number from 1 up plays the latest, and so
    // does one beyond it: 9 plays 2, and so do 1.5, 0 and an empty value.
    const Case cases[] = {
        { "1.6.0's (and 1.7.0's plain state)", "", "", 1 },
        { "a size, which 1.6.0 saved too", " editorScale=\"1.5\"", "", 1 },
        { "a loaded preset, which only 1.7.0 saves", " presetName=\"Bucket Drums\"", "", 2 },
        { "the choice to keep the mix alone", " presetKeepsMix=\"1\"", "", 2 },
        { "a user's room, even one whose audio is damaged", "", "<USERROOM file=\"a.wav\" flac=\"!!\"/>", 2 },
        { "revision 1 named", " responsesRevision=\"1\"", "", 1 },
        { "revision 1 named beside a preset", " responsesRevision=\"1\" presetName=\"Bucket Drums\"", "", 1 },
        { "revision 2 named", " responsesRevision=\"2\"", "", 2 },
        { "a newer version's revision: the latest there is", " responsesRevision=\"9\"", "", 2 },
        { "a revision with spaces", " responsesRevision=\" 1 \"", "", 1 },
        { "a fraction", " responsesRevision=\"1.5\"", "", 2 },
        { "zero", " responsesRevision=\"0\"", "", 2 },
        { "a negative number", " responsesRevision=\"-1\"", "", 2 },
        { "text", " responsesRevision=\"old\"", "", 2 },
        { "nothing", " responsesRevision=\"\"", "", 2 },
        { "too many digits to be a number", " responsesRevision=\"100000000000000000001\"", "", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto state = stateFromXml (juce::String ("<PARAMS") + c.rootAttributes +
                                         "><PARAM id=\"space\" value=\"29.0\"/>" + c.children + "</PARAMS>");
        QuorlAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.getRoomChoice().getResponsesRevision(), c.plays);
        // The user's room row holds audio that cannot be decoded, so no user room results, yet the
        // element's presence alone still decides for revision 2.
        EXPECT_EQ (processor.getRoomChoice().getUserRoom(), nullptr);
        // Working out the revision must not disturb the parameters: every row restores room 29.
        EXPECT_EQ (quorl::getParameter (processor, "space"), 29.0f);
        // And it is saved with the revision it plays.
        juce::MemoryBlock again;
        // Saving writes the revision out, so one worked out from the contents becomes explicit.
        // The row naming 9 is saved again as 2.
        processor.getStateInformation (again);
        EXPECT_EQ (savedRevision (again), juce::String (c.plays));
    }
}

TEST (ResponsesRevision, EveryStateSavedNamesTheRevisionItsInstancePlays)
{
    OfflinePlayer fresh;
    EXPECT_EQ (fresh.getProcessor().getRoomChoice().getResponsesRevision(), quorl::latestResponsesRevision);
    EXPECT_EQ (savedRevision (fresh.saveState()), "2");

    OfflinePlayer reopened;
    // The fixture's revision is 1, and the save below has to write it down even though this
    // instance began, like any fresh one, at the latest.
    reopened.restoreState (fixture ("1.6.0-matchbox-chamber-crushed.state"));
    EXPECT_EQ (savedRevision (reopened.saveState()), "1");
    // Saved and reopened again, it stays the project it was.
    OfflinePlayer again;
    again.restoreState (reopened.saveState());
    EXPECT_EQ (again.getProcessor().getRoomChoice().getResponsesRevision(), 1);

    // The change applies to the instance at once, so the next save names 2 although the project
    // was opened as 1.
    reopened.getProcessor().getRoomChoice().useLatestResponses();
    EXPECT_EQ (savedRevision (reopened.saveState()), "2");

    // Versions that know no revision restore the parameters and pass the attribute over: what 1.6.0's
    // and 1.7.0's setStateInformation do with the bytes, the checks, then the tree to JUCE as it is.
    fresh.set ("reverb", 35.0f);
    fresh.set ("space", (float) matchboxChamber);
    const auto saved = fresh.saveState();
    const auto tree = quorl::parameterTreeFromStateBytes (saved.getData(), (int) saved.getSize());
    // Stops here if the bytes fail the checks, so that an invalid tree never reaches replaceState.
    ASSERT_TRUE (tree.isValid());
    OfflinePlayer older;
    // Goes straight to the parameter tree instead of through setStateInformation, so none of the
    // revision handling runs. The tree still carries the extra attribute, which must not keep the
    // parameters from being restored.
    older.getProcessor().apvts.replaceState (tree);
    EXPECT_FLOAT_EQ (older.get ("reverb"), 35.0f);
    EXPECT_FLOAT_EQ (older.get ("space"), (float) matchboxChamber);
}

TEST (ResponsesRevision, AnEarlierProjectPlaysEveryRoomAsItsRevisionHasItWhateverMovesSpace)
{
    // As 1.6.0 saved them: with the matchbox, and with the bucket.
    const auto withMatchbox = stateFromXml ("<PARAMS><PARAM id=\"space\" value=\"29.0\"/></PARAMS>");
    const auto withBucket = stateFromXml ("<PARAMS><PARAM id=\"space\" value=\"24.0\"/></PARAMS>");

    // A 1.6.0 project whose automation moves from the matchbox to the bucket plays 1.6.0's bucket.
    const auto automated = playNoise (
        [&] (OfflinePlayer& player)
        {
            // The restore comes first, since it would otherwise put "space" back to 29 and undo
            // the move to the bucket.
            player.restoreState (withMatchbox);
            player.set ("space", (float) plasticBucket);
            EXPECT_EQ (player.getProcessor().getRoomChoice().getResponsesRevision(), 1);
        });
    const auto savedWithBucket = playNoise ([&] (OfflinePlayer& player) { player.restoreState (withBucket); });
    const auto today = playNoise ([] (OfflinePlayer& player) { player.set ("space", (float) plasticBucket); });
    EXPECT_TRUE (sameSamples (automated, savedWithBucket));
    // Without this, the equality above would also hold if both renders had used today's bucket.
    EXPECT_FALSE (sameSamples (automated, today));

    // Today's project plays today's rooms, also those that "space" moves to.
    const auto movedToday = playNoise (
        [] (OfflinePlayer& player)
        {
            player.set ("space", (float) matchboxChamber);
            player.set ("space", (float) plasticBucket);
        });
    // Passing through the matchbox on the way leaves no trace: only the room "space" ends on is
    // heard.
    EXPECT_TRUE (sameSamples (movedToday, today));
}

TEST (ResponsesRevision, UsingTheLatestResponsesPlaysTodaysRoomAndARestoreSwitchesAPlayingInstance)
{
    const auto matchboxIn160 = fixture ("1.6.0-matchbox-chamber-crushed.state");
    // Three renders of one project: as saved, moved to today's rooms in place, and moved in
    // another instance and then reopened from its save. The last two must match exactly, which
    // shows that the save carries the choice.
    const auto asSaved = playNoise ([&] (OfflinePlayer& player) { player.restoreState (matchboxIn160); });
    const auto moved = playNoise (
        [&] (OfflinePlayer& player)
        {
            player.restoreState (matchboxIn160);
            player.getProcessor().getRoomChoice().useLatestResponses();
        });
    const auto today = playNoise (
        [&] (OfflinePlayer& player)
        {
            // The source goes away when the lambda ends, so what the player knows of the choice
            // came through the saved state.
            OfflinePlayer source;
            source.restoreState (matchboxIn160);
            source.getProcessor().getRoomChoice().useLatestResponses();
            player.restoreState (source.saveState());
        });
    EXPECT_FALSE (sameSamples (asSaved, moved));
    EXPECT_TRUE (sameSamples (moved, today));

    // An instance already playing the matchbox as today has it is given a 1.6.0 project of the same
    // settings: "space" does not move, and the room is built again as 1.6.0 had it. Once crossfaded, it
    // plays what the project plays opened on its own.
    const auto withMatchbox = stateFromXml ("<PARAMS><PARAM id=\"space\" value=\"29.0\"/></PARAMS>");
    const int blockSize = offline.blockSize;
    // Three seconds are 144000 samples, or 281 whole blocks of 512. The loop stops there and
    // leaves the last 128 samples unplayed.
    const auto input = quorl::makeNoise (2, 3 * 48000, 5);
    OfflinePlayer playing;
    playing.set ("space", (float) matchboxChamber);
    playing.prepare (offline);
    OfflinePlayer opened;
    // This player has the project before prepare and never plays another room, so it is the
    // reference for the one that switches.
    opened.restoreState (withMatchbox);
    opened.prepare (offline);
    float largestDifference = 0, peak = 0;
    for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
    {
        // play works in place, so each player needs its own copy of the same input.
        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        for (int c = 0; c < 2; ++c)
        {
            a.copyFrom (c, 0, input, c, start, blockSize);
            b.copyFrom (c, 0, input, c, start, blockSize);
        }
        // The switch comes before the fifth block, at sample 2048 or about 43 ms in, when the
        // instance has already put four blocks through today's room.
        if (start == 4 * blockSize)
            playing.restoreState (withMatchbox);
        playing.play (a);
        opened.play (b);
        // Output is compared only after two seconds, to let the crossfade finish and the old
        // room's tail die away. As 96000 is not a multiple of 512, the first block compared starts
        // at 96256.
        if (start < 2 * 48000)
            continue;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                largestDifference = std::max (largestDifference, std::abs (a.getSample (c, i) - b.getSample (c, i)));
                peak = std::max (peak, std::abs (b.getSample (c, i)));
            }
    }
    EXPECT_EQ (playing.getProcessor().getRoomChoice().getResponsesRevision(), 1);
    // The limit scales with the reference's peak: for a peak of 0.5 the outputs may differ by
    // 0.000005. Exact equality is not asked for, since the two players have different histories.
    EXPECT_LE (largestDifference, 1.0e-5f * peak);
}

//==============================================================================
namespace
{
// Looks only at the top level of the menu and matches the whole text, so "Matchbox Chamber" does
// not find "Matchbox Chamber (1.6)". The item is returned as a copy, so it stays valid after a
// temporary menu is gone.
std::optional<juce::PopupMenu::Item> findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == text)
            return items.getItem();
    return {};
}

class EditorEarlierResponse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto state = fixture ("1.6.0-matchbox-chamber-crushed.state");
        // The state goes in before the editor is created, so the tests start with a window that
        // opened on an earlier project.
        processor.setStateInformation (state.getData(), (int) state.getSize());
        quorl::prepareLikeHost (processor, 48000.0, 512);
        // The caller owns the editor that createEditorIfNeeded returns, hence the unique_ptr.
        editor.reset (dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // The window goes first, while its processor still exists. The queue is drained afterwards
        // so that messages it left behind do not run during the next test.
        editor.reset();
        drainMessageQueue();
    }

    RoomSelector& selector() { return editor->getRoomSelector(); }
    RoomNotice& notice() { return editor->getRoomNotice(); }
    float space() { return quorl::getParameter (processor, "space"); }

    // Runs the selector's posted change, as the message loop does, and the window's poll.
    void settle()
    {
        // The queue runs before the poll, so the poll sees the change already made. The poll is
        // called by hand, so the tests need not wait for a timer. A failed assertion here leaves
        // settle only, and the calling test goes on.
        ASSERT_TRUE (drainMessageQueue());
        editor->refreshUserRoom();
    }

    // Declared before the editor so that it is destroyed after it.
    QuorlAudioProcessor processor;
    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorEarlierResponse, TheSelectorNamesTheReleaseAndTheNoticeOffersTodaysRoom)
{
    EXPECT_EQ (selector().getText(), "Matchbox Chamber (1.6)");
    ASSERT_TRUE (notice().isVisible());
    EXPECT_EQ (notice().getText(), RoomNotice::earlierResponseText ("1.6"));
    EXPECT_TRUE (notice().getUseLatestButton().isVisible());
    EXPECT_EQ (notice().getUseLatestButton().getButtonText(), "Use today's room");
    EXPECT_EQ (selector().getNumItems(), roomNames.size()) << "the attachment's list stays the thirty rooms";

    // The menu lists today's rooms as ever, and what plays after them, ticked.
    const auto menu = selector().createMenu();
    // The two entries differ only in the suffix, and the tick has to follow the revision as well
    // as the room.
    EXPECT_FALSE (findItem (menu, "Matchbox Chamber")->isTicked);
    const auto playing = findItem (menu, "Matchbox Chamber (1.6)");
    ASSERT_TRUE (playing.has_value());
    EXPECT_TRUE (playing->isTicked);

    // A host's move of "space" plays the next room in the project's revision, and the window says so.
    quorl::setParameter (processor, "space", (float) plasticBucket);
    settle();
    EXPECT_EQ (processor.getRoomChoice().getResponsesRevision(), 1);
    EXPECT_EQ (selector().getText(), "Plastic Bucket (1.6)");
    EXPECT_TRUE (notice().showsEarlierResponse());

    // A room that 1.7.0 left as it was shows as it is, and needs no notice.
    quorl::setParameter (processor, "space", (float) shallowCave);
    settle();
    EXPECT_EQ (selector().getText(), "Shallow Cave");
    // Item ids are the room's index plus one, because JUCE keeps id 0 for no selection. Room 0
    // therefore has id 1.
    EXPECT_EQ (selector().getSelectedId(), shallowCave + 1);
    EXPECT_FALSE (notice().isVisible());

    // The button plays today's room and the project is saved with today's rooms.
    quorl::setParameter (processor, "space", (float) plasticBucket);
    settle();
    ASSERT_TRUE (notice().showsEarlierResponse());
    // Calls the button's handler directly, with no mouse event involved.
    notice().getUseLatestButton().onClick();
    settle();
    EXPECT_EQ (processor.getRoomChoice().getResponsesRevision(), quorl::latestResponsesRevision);
    EXPECT_EQ (selector().getText(), "Plastic Bucket");
    EXPECT_EQ (selector().getSelectedId(), plasticBucket + 1);
    EXPECT_FALSE (notice().isVisible());
    // The button changes the revision alone, so "space" stays at 24 and the host sees no new room.
    EXPECT_EQ (space(), (float) plasticBucket);
    // Once nothing earlier plays, the menu has to drop the extra entry.
    EXPECT_FALSE (findItem (selector().createMenu(), "Plastic Bucket (1.6)").has_value());
}

TEST_F (EditorEarlierResponse, ChoosingTheRoomAgainPlaysTodaysWithoutMovingSpace)
{
    const auto item = findItem (selector().createMenu(), "Matchbox Chamber");
    ASSERT_TRUE (item.has_value() && item->action != nullptr);
    // Runs what the menu would run when the item is picked. "space" is already 29, so no parameter
    // change can announce the choice: the action itself has to move the project to the latest
    // responses.
    item->action();
    settle();
    EXPECT_EQ (processor.getRoomChoice().getResponsesRevision(), quorl::latestResponsesRevision);
    EXPECT_EQ (space(), (float) matchboxChamber);
    EXPECT_EQ (selector().getText(), "Matchbox Chamber");
    EXPECT_FALSE (notice().isVisible());
    EXPECT_TRUE (findItem (selector().createMenu(), "Matchbox Chamber")->isTicked);
}

TEST_F (EditorEarlierResponse, ARoomSteppedToWithTheKeysIsTodays)
{
    // A key step counts as the user's own choice and moves the project to today's responses,
    // unlike a host's move of "space", which keeps the revision.
    ASSERT_TRUE (selector().keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    settle();
    EXPECT_EQ (processor.getRoomChoice().getResponsesRevision(), quorl::latestResponsesRevision);
    // The shown name matches no list item, so there is no selected position to step from, and down
    // lands on index 0.
    EXPECT_EQ (space(), 0.0f) << "down from a name that is not in the list goes to the first room";
    EXPECT_FALSE (notice().isVisible());
}

TEST_F (EditorEarlierResponse, TheNoticeClickedAwayStaysAwayWhileThatRoomPlays)
{
    ASSERT_TRUE (notice().showsEarlierResponse());
    // A single click without a drag, handed straight to the notice as both the event's component
    // and its originator.
    notice().mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, &notice(), &notice(), juce::Time::getCurrentTime(), {},
                                        juce::Time::getCurrentTime(), 1, false));
    // The poll runs after the click, so this also shows that refreshing the window does not bring
    // the notice back for the same room.
    settle();
    EXPECT_FALSE (notice().isVisible());
    EXPECT_EQ (selector().getText(), "Matchbox Chamber (1.6)");
    // Dismissing the notice is not a choice of room: the project keeps its revision and the
    // selector keeps the suffix.
    EXPECT_EQ (processor.getRoomChoice().getResponsesRevision(), 1);

    // Another of the four rooms brings it back.
    quorl::setParameter (processor, "space", (float) plasticBucket);
    settle();
    EXPECT_TRUE (notice().showsEarlierResponse());
}
