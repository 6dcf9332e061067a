#pragma once

#include "editor/AccessibleControls.h"
#include "editor/PresetPrompt.h"
#include "editor/RoomBrowser.h"
#include "editor/RoomNotice.h"
#include "lookandfeel/QuorlLookAndFeel.h"
#include "roomchoice/RoomChoice.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The room row and what it does: the selector (the thirty rooms as "space" has them, the earlier
// response a project plays, the user's room), loading a room of one's own (the button, the browser, a
// file dropped on the picture), stepping through its folder, and the notice over the picture. Bound to
// the room choice as an attachment binds a knob: it shows each change the choice tells it of. The window
// places its controls and draws the picture it holds.
class RoomRow : private quorl::RoomChoice::Listener
{
public:
    // `pictureSize`: the user's room's picture is drawn once per room at this many pixels.
    RoomRow (quorl::RoomChoice& choiceToShow, juce::AudioProcessorValueTreeState& state, PresetPrompt& prompt,
             int pictureSize);
    ~RoomRow() override;

    // Called when the picture the row holds, or whether it shows, changes.
    std::function<void()> onPictureChanged;

    // Message thread: shows the room choice as it is now.
    void refresh();
    // Loads `file` as the user's room and remembers its folder for the room browser.
    void loadRoomFile (const juce::File& file);
    // Loads the audio file after (+1) or before (-1) the user's room in its folder, the folder of the
    // room the selector shows as the user's (from a file asked for since in that folder, going on past it
    // while it loads or after it was refused).
    void stepRoomFile (int direction);
    // Opens the room browser on the folder last loaded from, else the home folder.
    void showRoomBrowser();

    // The user's room's picture while it plays, else an invalid image (the built-in room's shows).
    const juce::Image& getUserRoomPicture() const noexcept;

    RoomSelector& getRoomSelector() { return roomSelector; }
    LoadRoomButton& getLoadRoomButton() { return loadRoomButton; }
    StepButton& getPreviousRoomButton() { return previousRoomButton; }
    StepButton& getNextRoomButton() { return nextRoomButton; }
    RoomBrowser& getRoomBrowser() { return roomBrowser; }
    RoomNotice& getRoomNotice() { return roomNotice; }

private:
    void roomChoiceChanged (const quorl::RoomChoice::Snapshot& now) override;
    // After the thirty rooms in the selector's menu: the earlier response playing, the user's room.
    void addItemsAfterRooms (juce::PopupMenu& menu);
    // The built-in room playing as an earlier release played it, or -1 (today's, or the user's room).
    int shownEarlierResponse (const quorl::RoomChoice::Snapshot& choice) const;
    // Where the arrows step from, or why there is nothing to step to.
    struct RoomSteps
    {
        juce::File from;
        juce::String whyNot;
    };
    RoomSteps roomSteps (const quorl::RoomChoice::Snapshot& now) const;
    // The arrows on while there is something to step to, else off, saying why (to assistive technology
    // and as a tooltip).
    void refreshRoomSteps (const quorl::RoomChoice::Snapshot& now);

    quorl::RoomChoice& choice;
    juce::AudioProcessorValueTreeState& valueTreeState;
    PresetPrompt& presetPrompt;
    const int pictureSize;

    RoomSelector roomSelector;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> roomSelectorAttachment;
    RoundedComboBoxLAF roomSelectorLookAndFeel;
    PresetBarLookAndFeel roomButtonsLookAndFeel;
    LoadRoomButton loadRoomButton;
    StepButton previousRoomButton{ true, "Previous room file" };
    StepButton nextRoomButton{ false, "Next room file" };
    RoomNotice roomNotice;
    RoomBrowser roomBrowser{ [this] (const juce::File& file) { loadRoomFile (file); } };
    // The file this row last asked to load: stepping goes on from it while it loads or after it failed.
    juce::File requestedRoomFile;
    bool toldFolderNotRemembered = false;
    quorl::UserRoomStatus shownStatus;
    // The user's room's picture, drawn once per room.
    std::shared_ptr<const quorl::UserRoom> pictureRoom;
    std::shared_ptr<const quorl::UserRoom> roomWarnedAsLarge; // each room's size is said once
    int earlierNoticeRoom = -1; // the earlier response the notice last spoke of, while it plays
    juce::Image userRoomPicture;
    const juce::Image noPicture;
};
