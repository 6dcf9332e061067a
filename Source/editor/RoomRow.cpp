#include "editor/RoomRow.h"

#include "editor/UserRoomFiles.h"
#include "editor/UserRoomPicture.h"
#include "parameters/Parameters.h"
#include "rooms/ResponseRevisions.h"
#include "rooms/RoomTable.h"

namespace
{
// A file name as the room list shows it: a long one keeps its start and its end (the ending tells the
// format) around an ellipsis, so that it does not widen the list past the window.
juce::String shortenedForTheRoomList (const juce::String& fileName)
{
    constexpr int longest = 32, kept = 20;
    if (fileName.length() <= longest)
        return fileName;
    return fileName.substring (0, kept) + juce::String::charToString (0x2026) +
           fileName.substring (fileName.length() - (longest - kept - 1));
}
} // namespace

RoomRow::RoomRow (quorl::RoomChoice& choiceToShow, juce::AudioProcessorValueTreeState& state, PresetPrompt& prompt,
                  int pictureSizeToDraw)
    : choice (choiceToShow), valueTreeState (state), presetPrompt (prompt), pictureSize (pictureSizeToDraw)
{
    for (int i = 0; i < roomNames.size(); ++i)
        roomSelector.addItem (roomNames[i], i + 1);
    roomSelector.setTitle ("Room");
    roomSelector.setJustificationType (juce::Justification::centred);
    roomSelectorAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        valueTreeState, quorl::ParamIDs::space, roomSelector);
    const float spaceIndex = valueTreeState.getRawParameterValue (quorl::ParamIDs::space)->load();
    roomSelector.setSelectedId ((int) (spaceIndex + 1.0), juce::dontSendNotification);
    roomSelector.setLookAndFeel (&roomSelectorLookAndFeel);
    roomSelector.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFFFFFFFF));
    roomSelector.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    roomSelector.setColour (juce::ComboBox::textColourId, juce::Colour (0xFF000000));

    for (juce::Component* control :
         std::initializer_list<juce::Component*>{ &loadRoomButton, &previousRoomButton, &nextRoomButton })
    {
        control->setLookAndFeel (&roomButtonsLookAndFeel);
        control->setWantsKeyboardFocus (true);
    }
    loadRoomButton.onClick = [this] { showRoomBrowser(); };
    previousRoomButton.onClick = [this] { stepRoomFile (-1); };
    nextRoomButton.onClick = [this] { stepRoomFile (1); };

    roomSelector.addItemsAfterRooms = [this] (juce::PopupMenu& menu) { addItemsAfterRooms (menu); };
    // A built-in room chosen while the user's plays: "space" does not change when the same room is
    // chosen again (and the box may still hold that room's id under the user's room's name, so it
    // reports no change either), so the processor is told whenever a room is chosen.
    const auto builtInRoomChosen = [this]
    {
        if (roomSelector.getSelectedId() > 0 && choice.getUserRoomStatus().playing)
            choice.playBuiltInRoom();
        refresh();
    };
    // The box changes with the host's moves of "space" too, which play the room in the project's own
    // revision; a room the user chooses here is today's.
    roomSelector.onChange = builtInRoomChosen;
    roomSelector.onRoomChosen = [this, builtInRoomChosen]
    {
        choice.useLatestResponses();
        builtInRoomChosen();
    };
    roomNotice.onUseLatest = [this]
    {
        choice.useLatestResponses();
        refresh();
    };
    choice.addListener (this);
    refresh();
}

int RoomRow::shownEarlierResponse (const quorl::RoomChoice::Snapshot& choice) const
{
    const int room = quorl::roomIndexFromValue (valueTreeState.getRawParameterValue (quorl::ParamIDs::space)->load());
    const bool builtInPlays = ! choice.status.playing;
    return builtInPlays && quorl::isEarlierResponse (room, choice.responsesRevision) ? room : -1;
}

void RoomRow::addItemsAfterRooms (juce::PopupMenu& menu)
{
    const auto now = choice.getSnapshot();
    // What plays, ticked: choosing its name among the rooms plays today's.
    if (const int earlier = shownEarlierResponse (now); earlier >= 0)
    {
        menu.addSectionHeader ("As the project was saved");
        menu.addItem (quorl::roomLabel (earlier, now.responsesRevision), true, true, nullptr);
    }
    // A section of its own, under the smallest rooms.
    menu.addSectionHeader ("Your room");
    // The menu's items run after it closes: the window, and with it this row, may be gone.
    const juce::Component::SafePointer<juce::Component> safe (&roomSelector);
    const auto row = this;
    if (const auto& room = now.room)
    {
        const bool playing = now.status.playing;
        menu.addItem (shortenedForTheRoomList (room->fileName), true, playing,
                      [safe, row]
                      {
                          if (safe == nullptr)
                              return;
                          row->choice.playUserRoom();
                          row->refresh();
                      });
        menu.addItem ("Remove your room",
                      [safe, row]
                      {
                          if (safe == nullptr)
                              return;
                          row->choice.removeUserRoom();
                          row->refresh();
                      });
    }
    menu.addItem ("Load your own room...",
                  [safe, row]
                  {
                      if (safe != nullptr)
                          row->showRoomBrowser();
                  });
}

//==============================================================================
void RoomRow::loadRoomFile (const juce::File& file)
{
    requestedRoomFile = file;
    choice.loadUserRoom (file);
    refresh();
    // The room loads all the same; the user hears once per window that the browser will not open there.
    if (const auto remembered = quorl::UserRoomFiles::rememberFolder (file.getParentDirectory());
        remembered.failed() && ! toldFolderNotRemembered)
    {
        toldFolderNotRemembered = true;
        presetPrompt.tell ("Could not remember the folder",
                           "The room browser will not open on this folder next time. " + remembered.getErrorMessage());
    }
}

RoomRow::RoomSteps RoomRow::roomSteps (const quorl::RoomChoice::Snapshot& now) const
{
    const auto& room = now.room;
    if (room == nullptr)
        return { {}, "Nothing to step to: load a room of your own first" };
    const juce::File roomFile (juce::File::isAbsolutePath (room->originalPath) ? room->originalPath : juce::String());
    const auto folder = roomFile.getParentDirectory();
    if (roomFile == juce::File() || ! folder.isDirectory())
        return { {}, "Nothing to step to: the folder of " + room->fileName + " is not on this computer" };

    // A file asked for in that folder, still loading or refused: the steps go on from it, past it. One from
    // another folder leaves the room's own folder to step through.
    using State = quorl::UserRoomStatus::State;
    const auto state = now.status.state;
    const bool fromRequest = requestedRoomFile != juce::File() && requestedRoomFile.getParentDirectory() == folder &&
                             (state == State::loading || state == State::failed);
    const auto from = fromRequest ? requestedRoomFile : roomFile;
    if (! quorl::UserRoomFiles::hasNeighbour (from))
        return { {}, "Nothing to step to: no other audio file in " + folder.getFileName() };
    return { from, {} };
}

void RoomRow::refreshRoomSteps (const quorl::RoomChoice::Snapshot& now)
{
    const auto steps = roomSteps (now);
    const bool canStep = steps.whyNot.isEmpty();
    const auto folderName = steps.from.getParentDirectory().getFileName();
    for (auto* button : { &previousRoomButton, &nextRoomButton })
    {
        const auto said = canStep ? button->getTitle() + " in " + folderName : steps.whyNot;
        button->setEnabled (canStep);
        if (button->getTooltip() != said)
        {
            button->setTooltip (said);
            button->setDescription (said);
        }
    }
}

void RoomRow::stepRoomFile (int direction)
{
    const auto now = choice.getSnapshot();
    const auto steps = roomSteps (now);
    if (const auto next =
            steps.whyNot.isEmpty() ? quorl::UserRoomFiles::neighbour (steps.from, direction) : std::nullopt)
        loadRoomFile (*next);
    else
        // The folder changed since the arrows were last looked at: they say so now.
        refreshRoomSteps (now);
}

void RoomRow::showRoomBrowser()
{
    presetPrompt.dismiss();
    if (const auto folder = quorl::UserRoomFiles::lastFolder())
        return roomBrowser.open (*folder);
    // A room restored with a project, from a folder not loaded from on this machine before.
    const auto room = choice.getUserRoom();
    const auto roomFolder = room != nullptr && juce::File::isAbsolutePath (room->originalPath)
                                ? juce::File (room->originalPath).getParentDirectory()
                                : juce::File();
    roomBrowser.open (roomFolder.isDirectory() ? roomFolder
                                               : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

RoomRow::~RoomRow()
{
    choice.removeListener (this);
    roomSelector.setLookAndFeel (nullptr);
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{ &loadRoomButton, &previousRoomButton, &nextRoomButton })
        control->setLookAndFeel (nullptr);
}

void RoomRow::refresh()
{
    roomChoiceChanged (choice.getSnapshot());
}

const juce::Image& RoomRow::getUserRoomPicture() const noexcept
{
    return pictureRoom != nullptr && shownStatus.playing ? userRoomPicture : noPicture;
}

void RoomRow::roomChoiceChanged (const quorl::RoomChoice::Snapshot& now)
{
    using State = quorl::UserRoomStatus::State;
    const auto& status = now.status;
    const auto& room = now.room;
    // A load this window did not ask for (a restored project) says no name that is not its own.
    const auto requestedName =
        requestedRoomFile != juce::File() ? requestedRoomFile.getFileName() : juce::String ("your room");
    const bool pictureChanges = room != pictureRoom || status.playing != shownStatus.playing;
    // A built-in room the project plays as an earlier release did, or -1.
    const int earlier = shownEarlierResponse (now);
    const int revision = now.responsesRevision;

    // The notice says a load is under way, and once why one failed.
    if (status.state == State::loading)
    {
        if (! roomNotice.isVisible() || roomNotice.getText() != RoomNotice::loadingText (requestedName))
            roomNotice.showLoading (requestedName);
    }
    else if (status.state == State::failed)
    {
        if (shownStatus.state != State::failed || shownStatus.message != status.message)
            roomNotice.showFailure (requestedName, status.message);
    }
    else if (status.state == State::ready && room != nullptr && room != roomWarnedAsLarge &&
             status.savedKilobytes > RoomNotice::largestStateMostHostsSaveKilobytes)
    {
        // Known once the room's audio is encoded for the project, just after it starts playing.
        roomWarnedAsLarge = room;
        roomNotice.showLargeRoom (room->fileName, status.savedKilobytes);
    }
    else if (earlier >= 0 && earlier != earlierNoticeRoom)
    {
        // Once per room: clicked away, it stays away while that room plays.
        earlierNoticeRoom = earlier;
        roomNotice.showEarlierResponse (quorl::responsesRelease (revision));
    }
    else if (roomNotice.isVisible() && ! roomNotice.showsFailure() &&
             (earlier < 0 || ! roomNotice.showsEarlierResponse()))
        roomNotice.dismiss();
    if (earlier < 0)
        earlierNoticeRoom = -1;
    shownStatus = status;

    // The selector shows the user's room by its name while it plays, else the room "space" names, with
    // the release of its response when that is an earlier one.
    if (status.playing && room != nullptr)
    {
        if (roomSelector.getText() != room->fileName)
            roomSelector.setText (room->fileName, juce::dontSendNotification);
    }
    else if (earlier >= 0)
    {
        const auto label = quorl::roomLabel (earlier, revision);
        if (roomSelector.getText() != label)
            roomSelector.setText (label, juce::dontSendNotification);
    }
    else if (roomSelector.getSelectedId() == 0)
    {
        // Back from the user's room: the attachment keeps the built-in rooms in step with "space".
        const int spaceId = (int) valueTreeState.getRawParameterValue (quorl::ParamIDs::space)->load() + 1;
        roomSelector.setSelectedId (spaceId, juce::dontSendNotification);
    }

    refreshRoomSteps (now);

    // Drawn at the picture's full skin resolution, the size it shows at 200 %.
    if (room != pictureRoom)
    {
        pictureRoom = room;
        userRoomPicture = room != nullptr ? quorl::drawUserRoomPicture (*room, pictureSize) : juce::Image();
    }
    if (pictureChanges && onPictureChanged != nullptr)
        onPictureChanged();
}
