#pragma once

#include "editor/AccessibleControls.h"
#include "editor/FocusRing.h"
#include "editor/PresetBar.h"
#include "editor/PresetPrompt.h"
#include "editor/RoomBrowser.h"
#include "editor/RoomNotice.h"
#include "lookandfeel/QuorlLookAndFeel.h"
#include "processor/PluginProcessor.h"
#include <array>

// The plug-in window: an 800 x 600 layout over the skin with the preset bar, two large knobs, eight
// small knobs, an editable read-out above each, the room selector and the selected room's picture. Every control is
// bound to its parameter, so the window keeps no values of its own. The host or the window manager
// sizes it from 75 % to 200 % at a fixed aspect ratio, and the whole layout scales as one.
// Beside the selector the user loads a room of their own (an impulse response file, through the room
// browser or dropped on the picture) and steps through the audio files in its folder; the selector lists
// it after the thirty rooms, and the picture shows it while it plays. A project that plays a built-in
// room as an earlier release did says so in the selector ("Matchbox Chamber (1.6)") and in the notice,
// which offers today's room.
class QuorlAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  public juce::FileDragAndDropTarget
{
public:
    // Knob order: reverb, lofi, input, predelay, length, width, preamp, noise, flutter, output.
    static constexpr int numKnobs = 10;

    QuorlAudioProcessorEditor (QuorlAudioProcessor& processorToEdit, juce::AudioProcessorValueTreeState& state);
    ~QuorlAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Any thread: has the picture follow a change of "space".
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Message thread: shows the picture of the room at roomIndex, or none for an index out of range.
    void updateRoomImage (int roomIndex);

    // Message thread: loads `file` as the user's room and remembers its folder for the room browser.
    void loadRoomFile (const juce::File& file);
    // Loads the audio file after (+1) or before (-1) the user's room in its folder, the folder of the
    // room the selector shows as the user's (from a file asked for since in that folder, going on past it
    // while it loads or after it was refused).
    void stepRoomFile (int direction);
    // Opens the room browser on the folder last loaded from, else the home folder.
    void showRoomBrowser();
    // Message thread: shows the user's room as the processor has it now (the poller calls it).
    void refreshUserRoom();

    // Only a single audio file, and only on the picture.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The picture area in the window, at the window's size.
    juce::Rectangle<float> getPictureArea() const noexcept;
    // What the picture area shows: the user's room's picture while it plays, else the built-in room's.
    const juce::Image& getShownPicture() const noexcept;

    // The size as a scale of the 800 x 600 layout.
    float getScale() const noexcept;

    juce::Slider& getKnob (int index) { return knobs[(size_t) index]; }
    juce::Label& getReadout (int index) { return readouts[(size_t) index]; }
    RoomSelector& getRoomSelector() { return roomSelector; }
    LoadRoomButton& getLoadRoomButton() { return loadRoomButton; }
    StepButton& getPreviousRoomButton() { return previousRoomButton; }
    StepButton& getNextRoomButton() { return nextRoomButton; }
    RoomBrowser& getRoomBrowser() { return roomBrowser; }
    RoomNotice& getRoomNotice() { return roomNotice; }
    PresetBar& getPresetBar() { return presetBar; }
    PresetPrompt& getPresetPrompt() { return presetPrompt; }
    FocusRing& getFocusRing() { return focusRing; }
    juce::TooltipWindow& getTooltipWindow() { return tooltipWindow; }

private:
    // Follows what changed on other threads: shows the picture of a room chosen there (host
    // automation, a restored state) and takes the size of a restored state.
    class IRPoller : public juce::Timer
    {
    public:
        explicit IRPoller (QuorlAudioProcessorEditor& editorToUpdate);
        ~IRPoller() override;
        void timerCallback() override;

    private:
        QuorlAudioProcessorEditor& editor;
    };

    void initializeControls();
    void initializeUserRoomControls();
    // Where the arrows step from, or why there is nothing to step to.
    struct RoomSteps
    {
        juce::File from;
        juce::String whyNot;
    };
    RoomSteps roomSteps() const;
    // The arrows on while there is something to step to, else off, saying why (to assistive technology
    // and as a tooltip).
    void refreshRoomSteps();
    // After the thirty rooms in the selector's menu: the earlier response playing, the user's room.
    void addItemsAfterRooms (juce::PopupMenu& menu);
    // The built-in room playing as an earlier release played it, or -1 (today's, or the user's room).
    int shownEarlierResponse() const;
    void followRestoredScale();

    // Declaration order is construction order: the look-and-feels outlive nothing that uses them
    // because the destructor detaches every control first, and the poller stops before all else.
    QuorlAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Image backgroundImage;
    std::array<juce::Slider, numKnobs> knobs;
    std::array<ValueReadout, numKnobs> readouts;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;
    std::unique_ptr<LargeKnobLookAndFeel> largeKnobLookAndFeel;
    std::unique_ptr<OutlineKnobLookAndFeel> outlineKnobLookAndFeel;
    RoomSelector roomSelector;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> roomSelectorAttachment;
    juce::Image roomImage;
    std::unique_ptr<RoundedComboBoxLAF> roomSelectorLookAndFeel;
    std::unique_ptr<PresetBarLookAndFeel> roomButtonsLookAndFeel;
    LoadRoomButton loadRoomButton;
    StepButton previousRoomButton{ true, "Previous room file" };
    StepButton nextRoomButton{ false, "Next room file" };
    RoomNotice roomNotice;
    RoomBrowser roomBrowser{ [this] (const juce::File& file) { loadRoomFile (file); } };
    // The file this window last asked to load: stepping goes on from it while it loads or after it failed.
    juce::File requestedRoomFile;
    bool toldFolderNotRemembered = false;
    UserRoomStatus shownStatus;
    // The user's room's picture, drawn once per room.
    std::shared_ptr<const quorl::UserRoom> pictureRoom;
    std::shared_ptr<const quorl::UserRoom> roomWarnedAsLarge; // each room's size is said once
    int earlierNoticeRoom = -1; // the earlier response the notice last spoke of, while it plays
    juce::Image userRoomPicture;
    bool dropHovering = false;
    PresetPrompt presetPrompt;
    PresetBar presetBar;
    FocusRing focusRing{ *this };
    // Shows the controls' tooltips, such as why the room arrows are off.
    juce::TooltipWindow tooltipWindow{ this };
    bool controlsInitialized = false;
    std::atomic<bool> roomChangedElsewhere{ false };
    float lastScaleSeen = quorl::EditorScale::standard; // the processor's scale when last followed or set
    std::unique_ptr<IRPoller> irPoller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlAudioProcessorEditor)
};
