#pragma once

#include "editor/AccessibleControls.h"
#include "editor/FocusRing.h"
#include "editor/PresetBar.h"
#include "editor/PresetPrompt.h"
#include "editor/ResponseView.h"
#include "editor/RoomBrowser.h"
#include "editor/RoomNotice.h"
#include "editor/RoomRow.h"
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
// which offers today's room. The picture frame turns over (the button beside it, or a click on the picture)
// to the room's response with the controls that shape it, and back; the project remembers the side.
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
    void loadRoomFile (const juce::File& file) { roomRow.loadRoomFile (file); }
    // Loads the audio file after (+1) or before (-1) the user's room in its folder (RoomRow::stepRoomFile).
    void stepRoomFile (int direction) { roomRow.stepRoomFile (direction); }
    // Opens the room browser on the folder last loaded from, else the home folder.
    void showRoomBrowser() { roomRow.showRoomBrowser(); }
    // Message thread: shows the room choice as it is now (it tells the window of every change itself).
    void refreshUserRoom() { roomRow.refresh(); }

    // Only a single audio file, and only on the picture.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // A click on the picture turns it over.
    void mouseUp (const juce::MouseEvent& e) override;

    // The picture area in the window, at the window's size.
    juce::Rectangle<float> getPictureArea() const noexcept;
    // What the picture area shows: turned over, the room's response; else the user's room's picture while
    // it plays, else the built-in room's.
    const juce::Image& getShownPicture() const noexcept;

    // The size as a scale of the 800 x 600 layout.
    float getScale() const noexcept;

    juce::Slider& getKnob (int index) { return knobs[(size_t) index]; }
    juce::Label& getReadout (int index) { return readouts[(size_t) index]; }
    RoomSelector& getRoomSelector() { return roomRow.getRoomSelector(); }
    LoadRoomButton& getLoadRoomButton() { return roomRow.getLoadRoomButton(); }
    StepButton& getPreviousRoomButton() { return roomRow.getPreviousRoomButton(); }
    StepButton& getNextRoomButton() { return roomRow.getNextRoomButton(); }
    RoomBrowser& getRoomBrowser() { return roomRow.getRoomBrowser(); }
    RoomNotice& getRoomNotice() { return roomRow.getRoomNotice(); }
    PresetBar& getPresetBar() { return presetBar; }
    PresetPrompt& getPresetPrompt() { return presetPrompt; }
    ResponseView& getResponseView() { return responseView; }
    TurnOverButton& getTurnOverButton() { return responseView.getTurnOverButton(); }
    FocusRing& getFocusRing() { return focusRing; }
    juce::TooltipWindow& getTooltipWindow() { return tooltipWindow; }

private:
    // Follows what changed on other threads: shows the picture of a room chosen there (host
    // automation, a restored state) and takes the size and the frame's side of a restored state. The room choice tells the
    // window of its own changes.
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
    void followRestoredScale();
    // In time with the song the pre-delay's read-out shows the note and the tempo it follows (the host's,
    // the last it gave, or 120 BPM), and takes no typing; the knob's milliseconds wait for sync to end.
    void showPreDelayInTime();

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
    juce::Image roomImage;
    bool dropHovering = false;
    PresetPrompt presetPrompt;
    PresetBar presetBar;
    RoomRow roomRow;
    ResponseView responseView;
    FocusRing focusRing{ *this };
    // Shows the controls' tooltips, such as why the room arrows are off.
    juce::TooltipWindow tooltipWindow{ this };
    bool controlsInitialized = false;
    std::atomic<bool> roomChangedElsewhere{ false };
    float lastScaleSeen = quorl::EditorScale::standard; // the processor's scale when last followed or set
    juce::String preDelayInTime; // what the pre-delay's read-out shows in time with the song, or nothing
    std::unique_ptr<IRPoller> irPoller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlAudioProcessorEditor)
};
