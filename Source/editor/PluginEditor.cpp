#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/UserRoomFiles.h"
#include "editor/UserRoomPicture.h"
#include "rooms/ResponseRevisions.h"
#include "rooms/RoomTable.h"
#include <iomanip>
#include <sstream>

namespace
{
using quorl::EditorScale;

// The skin is drawn from its full-resolution image at any size; the picture window is fixed in
// skin pixels.
constexpr float skinWidth = 1600.0f;
constexpr float skinHeight = 1200.0f;
constexpr float pictureLeft = 474.1f;
constexpr float pictureTop = 349.1f;
constexpr float pictureSize = 651.9f;
constexpr float pictureCornerRadius = 26.0f;

constexpr int numLargeKnobs = 2;

struct KnobLayout
{
    const char* parameterID;
    int x, y, size;
};

// In member order: the two large knobs first, then the bottom row left to right. Bounds are in the
// 800 x 600 layout.
constexpr KnobLayout knobLayouts[QuorlAudioProcessorEditor::numKnobs] = {
    { quorl::ParamIDs::reverb, 44, 213, 200 },  { quorl::ParamIDs::lofi, 556, 213, 200 },
    { quorl::ParamIDs::input, 67, 524, 38 },    { quorl::ParamIDs::predelay, 145, 524, 38 },
    { quorl::ParamIDs::length, 224, 524, 38 },  { quorl::ParamIDs::width, 302, 524, 38 },
    { quorl::ParamIDs::preamp, 459, 524, 38 },  { quorl::ParamIDs::noise, 538, 524, 38 },
    { quorl::ParamIDs::flutter, 616, 524, 38 }, { quorl::ParamIDs::output, 695, 524, 38 },
};

const quorl::ParameterDeclaration& declarationOf (const KnobLayout& layout)
{
    const auto* declaration = quorl::findParameterDeclaration (layout.parameterID);
    jassert (declaration != nullptr);
    return *declaration;
}

// What a read-out shows after the value: " %", " dB", " ms".
juce::String unitSuffix (const quorl::ParameterDeclaration& declaration)
{
    return juce::String (" ") + declaration.unit;
}

const juce::Rectangle<int> roomSelectorBounds{ 239, 111, 320, 44 };
// Loading a room of one's own on the selector's left; stepping through its folder on its right.
const juce::Rectangle<int> loadRoomButtonBounds{ 197, 116, 34, 34 };
const juce::Rectangle<int> previousRoomButtonBounds{ 567, 116, 34, 34 };
const juce::Rectangle<int> nextRoomButtonBounds{ 605, 116, 34, 34 };
// Over the top of the picture, under the selector.
const juce::Rectangle<int> roomNoticeBounds{ 249, 184, 302, 36 };
// At the top right, under the maker's name and clear of the logo.
const juce::Rectangle<int> presetBarBounds{ 548, 54, 232, 30 };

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

// printf's "%.2f", but always with a '.', whatever locale the host has set.
juce::String formatTwoDecimals (double value)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << std::fixed << std::setprecision (2) << value;
    return text.str();
}

// Typing into a read-out: the value stays where it stood, white in a recess of the skin, the selection
// in the accent; the focus ring marks it, so the text field draws no outline of its own.
void styleReadoutWhileTyping (juce::Label& readout)
{
    using quorl::SkinColours::accent;
    const auto white = juce::Colour (0xFFFFFFFF);
    readout.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black.withAlpha (0.35f));
    readout.setColour (juce::Label::textWhenEditingColourId, white);
    readout.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // Handed on to the text field as it opens.
    readout.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    readout.setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.45f));
    readout.setColour (juce::TextEditor::highlightedTextColourId, white);
    readout.setColour (juce::CaretComponent::caretColourId, white);
    readout.onEditorShow = [&readout]
    {
        if (auto* field = readout.getCurrentTextEditor())
            field->setJustification (juce::Justification::centred);
    };
}

void styleKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

// Replaces the text functions the attachment installed: two decimals and the unit, and typed text
// read back with or without the unit.
void setValueText (juce::Slider& knob, const juce::String& unitSuffix)
{
    knob.setTextValueSuffix ({});
    knob.textFromValueFunction = [unitSuffix] (double value) { return formatTwoDecimals (value) + unitSuffix; };
    knob.valueFromTextFunction = [unitSuffix] (const juce::String& text)
    {
        const int suffixStart = text.lastIndexOf (unitSuffix);
        return (suffixStart >= 0 ? text.substring (0, suffixStart) : text).getDoubleValue();
    };
}

// The read-out shows every value change of its knob, whatever its source, and typing into it sets
// the knob, which passes the value on to the parameter.
void linkLabelToSlider (juce::Label& label, juce::Slider& slider)
{
    label.setEditable (true, true, false);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));

    const auto showValue = [&label, &slider]
    { label.setText (slider.textFromValueFunction (slider.getValue()), juce::dontSendNotification); };
    showValue();
    slider.onValueChange = showValue;

    label.onTextChange = [&label, &slider]
    { slider.setValue (slider.valueFromTextFunction (label.getText()), juce::sendNotificationSync); };
}
} // namespace

//==============================================================================
QuorlAudioProcessorEditor::QuorlAudioProcessorEditor (QuorlAudioProcessor& processorToEdit,
                                                      juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit), valueTreeState (state),
      presetBar (processorToEdit, presetPrompt)
{
    // Read before the controls' first layout records 100 %.
    const float remembered = audioProcessor.getEditorScale().get();

    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::Quorl_Skin_png, BinaryData::Quorl_Skin_pngSize);
    initializeControls();

    setResizable (true, false);
    setResizeLimits (juce::roundToInt (EditorScale::designWidth * EditorScale::minimum),
                     juce::roundToInt (EditorScale::designHeight * EditorScale::minimum),
                     juce::roundToInt (EditorScale::designWidth * EditorScale::maximum),
                     juce::roundToInt (EditorScale::designHeight * EditorScale::maximum));
    getConstrainer()->setFixedAspectRatio ((double) EditorScale::designWidth / EditorScale::designHeight);
    lastScaleSeen = remembered;
    setSize (juce::roundToInt (EditorScale::designWidth * remembered),
             juce::roundToInt (EditorScale::designHeight * remembered));

    irPoller = std::make_unique<IRPoller> (*this);
}

QuorlAudioProcessorEditor::~QuorlAudioProcessorEditor()
{
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
    roomSelector.setLookAndFeel (nullptr);
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{ &loadRoomButton, &previousRoomButton, &nextRoomButton })
        control->setLookAndFeel (nullptr);

    // Waits for a call in progress on another thread, so none can reach this editor afterwards.
    valueTreeState.removeParameterListener (quorl::ParamIDs::space, this);
}

void QuorlAudioProcessorEditor::initializeControls()
{
    valueTreeState.addParameterListener (quorl::ParamIDs::space, this);

    largeKnobLookAndFeel = std::make_unique<LargeKnobLookAndFeel>();
    outlineKnobLookAndFeel = std::make_unique<OutlineKnobLookAndFeel>();
    for (int i = 0; i < numKnobs; ++i)
    {
        if (i < numLargeKnobs)
            knobs[(size_t) i].setLookAndFeel (largeKnobLookAndFeel.get());
        else
            knobs[(size_t) i].setLookAndFeel (outlineKnobLookAndFeel.get());
    }

    const auto attach = [this] (int i)
    {
        knobAttachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            valueTreeState, knobLayouts[i].parameterID, knobs[(size_t) i]);
    };
    for (int i = 0; i < numLargeKnobs; ++i)
    {
        addAndMakeVisible (knobs[(size_t) i]);
        styleKnob (knobs[(size_t) i]);
        attach (i);
    }
    for (int i = numLargeKnobs; i < numKnobs; ++i)
    {
        addAndMakeVisible (knobs[(size_t) i]);
        styleKnob (knobs[(size_t) i]);
    }
    for (int i = numLargeKnobs; i < numKnobs; ++i)
        attach (i);

    for (int i = 0; i < numKnobs; ++i)
        setValueText (knobs[(size_t) i], unitSuffix (declarationOf (knobLayouts[i])));

    for (auto& readout : readouts)
    {
        addAndMakeVisible (readout);
        readout.setJustificationType (juce::Justification::centred);
        readout.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
        styleReadoutWhileTyping (readout);
    }

    for (int i = 0; i < numKnobs; ++i)
        linkLabelToSlider (readouts[(size_t) i], knobs[(size_t) i]);

    // For assistive technology and the keyboard: the preset bar first (where a first look goes), the
    // room row left to right (loading one's own, the selector, stepping through the folder), then each
    // knob followed by its read-out, left to right; the arrow keys move a focused knob.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    presetBar.setExplicitFocusOrder (1);
    loadRoomButton.setExplicitFocusOrder (2);
    roomSelector.setTitle ("Room");
    roomSelector.setExplicitFocusOrder (3);
    previousRoomButton.setExplicitFocusOrder (4);
    nextRoomButton.setExplicitFocusOrder (5);
    for (int i = 0; i < numKnobs; ++i)
    {
        auto& knob = knobs[(size_t) i];
        knob.setTitle (declarationOf (knobLayouts[i]).title);
        knob.setWantsKeyboardFocus (true);
        knob.setExplicitFocusOrder (6 + 2 * i);
        readouts[(size_t) i].setTitle (juce::String (declarationOf (knobLayouts[i]).title) + " value");
        readouts[(size_t) i].setExplicitFocusOrder (7 + 2 * i);
    }

    for (int i = 0; i < roomNames.size(); ++i)
        roomSelector.addItem (roomNames[i], i + 1);
    roomSelector.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (roomSelector);
    roomSelectorAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        valueTreeState, quorl::ParamIDs::space, roomSelector);

    const float spaceIndex = valueTreeState.getRawParameterValue (quorl::ParamIDs::space)->load();
    roomSelector.setSelectedId ((int) (spaceIndex + 1.0), juce::dontSendNotification);
    updateRoomImage (roomSelector.getSelectedId() - 1);

    roomSelectorLookAndFeel = std::make_unique<RoundedComboBoxLAF>();
    roomSelector.setLookAndFeel (roomSelectorLookAndFeel.get());
    roomSelector.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFFFFFFFF));
    roomSelector.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    roomSelector.setColour (juce::ComboBox::textColourId, juce::Colour (0xFF000000));

    initializeUserRoomControls();

    addAndMakeVisible (presetBar);
    // Over everything, shown only while open or asking.
    addChildComponent (roomBrowser);
    addChildComponent (presetPrompt);
    // Over all, on whichever control has the keyboard.
    addChildComponent (focusRing);

    setSize (EditorScale::designWidth, EditorScale::designHeight);
    controlsInitialized = true;
    resized();
}

void QuorlAudioProcessorEditor::initializeUserRoomControls()
{
    roomButtonsLookAndFeel = std::make_unique<PresetBarLookAndFeel>();
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{ &loadRoomButton, &previousRoomButton, &nextRoomButton })
    {
        control->setLookAndFeel (roomButtonsLookAndFeel.get());
        control->setWantsKeyboardFocus (true);
        addAndMakeVisible (*control);
    }
    loadRoomButton.onClick = [this] { showRoomBrowser(); };
    previousRoomButton.onClick = [this] { stepRoomFile (-1); };
    nextRoomButton.onClick = [this] { stepRoomFile (1); };
    addChildComponent (roomNotice);

    roomSelector.addItemsAfterRooms = [this] (juce::PopupMenu& menu) { addItemsAfterRooms (menu); };
    // A built-in room chosen while the user's plays: "space" does not change when the same room is
    // chosen again (and the box may still hold that room's id under the user's room's name, so it
    // reports no change either), so the processor is told whenever a room is chosen.
    const auto builtInRoomChosen = [this]
    {
        if (roomSelector.getSelectedId() > 0 && audioProcessor.getUserRoomStatus().playing)
            audioProcessor.playBuiltInRoom();
        refreshUserRoom();
    };
    // The box changes with the host's moves of "space" too, which play the room in the project's own
    // revision; a room the user chooses here is today's.
    roomSelector.onChange = builtInRoomChosen;
    roomSelector.onRoomChosen = [this, builtInRoomChosen]
    {
        audioProcessor.useLatestResponses();
        builtInRoomChosen();
    };
    roomNotice.onUseLatest = [this]
    {
        audioProcessor.useLatestResponses();
        refreshUserRoom();
    };
    refreshUserRoom();
}

int QuorlAudioProcessorEditor::shownEarlierResponse() const
{
    const int room = quorl::roomIndexFromValue (valueTreeState.getRawParameterValue (quorl::ParamIDs::space)->load());
    const bool builtInPlays = ! audioProcessor.getUserRoomStatus().playing;
    return builtInPlays && quorl::isEarlierResponse (room, audioProcessor.getResponsesRevision()) ? room : -1;
}

void QuorlAudioProcessorEditor::addItemsAfterRooms (juce::PopupMenu& menu)
{
    // What plays, ticked: choosing its name among the rooms plays today's.
    if (const int earlier = shownEarlierResponse(); earlier >= 0)
    {
        menu.addSectionHeader ("As the project was saved");
        menu.addItem (quorl::roomLabel (earlier, audioProcessor.getResponsesRevision()), true, true, nullptr);
    }
    // A section of its own, under the smallest rooms.
    menu.addSectionHeader ("Your room");
    if (const auto room = audioProcessor.getUserRoom())
    {
        const bool playing = audioProcessor.getUserRoomStatus().playing;
        menu.addItem (shortenedForTheRoomList (room->fileName), true, playing,
                      [editor = SafePointer<QuorlAudioProcessorEditor> (this)]
                      {
                          if (editor == nullptr)
                              return;
                          editor->audioProcessor.playUserRoom();
                          editor->refreshUserRoom();
                      });
        menu.addItem ("Remove your room",
                      [editor = SafePointer<QuorlAudioProcessorEditor> (this)]
                      {
                          if (editor == nullptr)
                              return;
                          editor->audioProcessor.removeUserRoom();
                          editor->refreshUserRoom();
                      });
    }
    menu.addItem ("Load your own room...",
                  [editor = SafePointer<QuorlAudioProcessorEditor> (this)]
                  {
                      if (editor != nullptr)
                          editor->showRoomBrowser();
                  });
}

//==============================================================================
void QuorlAudioProcessorEditor::loadRoomFile (const juce::File& file)
{
    requestedRoomFile = file;
    audioProcessor.loadUserRoom (file);
    refreshUserRoom();
    // The room loads all the same; the user hears once per window that the browser will not open there.
    if (const auto remembered = quorl::UserRoomFiles::rememberFolder (file.getParentDirectory());
        remembered.failed() && ! toldFolderNotRemembered)
    {
        toldFolderNotRemembered = true;
        presetPrompt.tell ("Could not remember the folder",
                           "The room browser will not open on this folder next time. " + remembered.getErrorMessage());
    }
}

QuorlAudioProcessorEditor::RoomSteps QuorlAudioProcessorEditor::roomSteps() const
{
    const auto room = audioProcessor.getUserRoom();
    if (room == nullptr)
        return { {}, "Nothing to step to: load a room of your own first" };
    const juce::File roomFile (juce::File::isAbsolutePath (room->originalPath) ? room->originalPath : juce::String());
    const auto folder = roomFile.getParentDirectory();
    if (roomFile == juce::File() || ! folder.isDirectory())
        return { {}, "Nothing to step to: the folder of " + room->fileName + " is not on this computer" };

    // A file asked for in that folder, still loading or refused: the steps go on from it, past it. One from
    // another folder leaves the room's own folder to step through.
    using State = UserRoomStatus::State;
    const auto state = audioProcessor.getUserRoomStatus().state;
    const bool fromRequest = requestedRoomFile != juce::File() && requestedRoomFile.getParentDirectory() == folder &&
                             (state == State::loading || state == State::failed);
    const auto from = fromRequest ? requestedRoomFile : roomFile;
    if (! quorl::UserRoomFiles::hasNeighbour (from))
        return { {}, "Nothing to step to: no other audio file in " + folder.getFileName() };
    return { from, {} };
}

void QuorlAudioProcessorEditor::refreshRoomSteps()
{
    const auto steps = roomSteps();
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

void QuorlAudioProcessorEditor::stepRoomFile (int direction)
{
    const auto steps = roomSteps();
    if (const auto next =
            steps.whyNot.isEmpty() ? quorl::UserRoomFiles::neighbour (steps.from, direction) : std::nullopt)
        loadRoomFile (*next);
    else
        // The folder changed since the arrows were last looked at: they say so now.
        refreshRoomSteps();
}

void QuorlAudioProcessorEditor::showRoomBrowser()
{
    presetPrompt.dismiss();
    if (const auto folder = quorl::UserRoomFiles::lastFolder())
        return roomBrowser.open (*folder);
    // A room restored with a project, from a folder not loaded from on this machine before.
    const auto room = audioProcessor.getUserRoom();
    const auto roomFolder = room != nullptr && juce::File::isAbsolutePath (room->originalPath)
                                ? juce::File (room->originalPath).getParentDirectory()
                                : juce::File();
    roomBrowser.open (roomFolder.isDirectory() ? roomFolder
                                               : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

void QuorlAudioProcessorEditor::refreshUserRoom()
{
    using State = UserRoomStatus::State;
    const auto status = audioProcessor.getUserRoomStatus();
    const auto room = audioProcessor.getUserRoom();
    // A load this window did not ask for (a restored project) says no name that is not its own.
    const auto requestedName =
        requestedRoomFile != juce::File() ? requestedRoomFile.getFileName() : juce::String ("your room");
    const bool pictureChanges = room != pictureRoom || status.playing != shownStatus.playing;
    // A built-in room the project plays as an earlier release did, or -1.
    const int earlier = shownEarlierResponse();
    const int revision = audioProcessor.getResponsesRevision();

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

    refreshRoomSteps();

    // Drawn at the picture's full skin resolution, the size it shows at 200 %.
    if (room != pictureRoom)
    {
        pictureRoom = room;
        userRoomPicture = room != nullptr ? quorl::drawUserRoomPicture (*room, (int) pictureSize) : juce::Image();
    }
    if (pictureChanges)
        repaint();
}

//==============================================================================
bool QuorlAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Not while the browser or a prompt covers the picture.
    return ! roomBrowser.isOpen() && ! presetPrompt.isOpen() && files.size() == 1 &&
           juce::File::isAbsolutePath (files[0]) && quorl::UserRoomFiles::hasAudioFileEnding (juce::File (files[0]));
}

void QuorlAudioProcessorEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void QuorlAudioProcessorEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    const bool overPicture = getPictureArea().contains ((float) x, (float) y);
    if (overPicture != dropHovering)
    {
        dropHovering = overPicture;
        repaint();
    }
}

void QuorlAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    dropHovering = false;
    repaint();
}

void QuorlAudioProcessorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    dropHovering = false;
    repaint();
    if (isInterestedInFileDrag (files) && getPictureArea().contains ((float) x, (float) y))
        loadRoomFile (juce::File (files[0]));
}

//==============================================================================
juce::Rectangle<float> QuorlAudioProcessorEditor::getPictureArea() const noexcept
{
    const float sx = (float) getWidth() / skinWidth;
    const float sy = (float) getHeight() / skinHeight;
    return { pictureLeft * sx, pictureTop * sy, pictureSize * sx, pictureSize * sy };
}

const juce::Image& QuorlAudioProcessorEditor::getShownPicture() const noexcept
{
    return pictureRoom != nullptr && shownStatus.playing ? userRoomPicture : roomImage;
}

void QuorlAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    const float sx = (float) getWidth() / skinWidth;
    const float sy = (float) getHeight() / skinHeight;
    const auto area = getPictureArea();
    const float cornerRadius = (sy + sx) * pictureCornerRadius * 0.5f;

    juce::Path frame;
    frame.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerRadius, cornerRadius,
                               true, true, true, true);

    if (const auto& picture = getShownPicture(); picture.isValid())
    {
        g.saveState();
        g.reduceClipRegion (frame);
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);
        g.restoreState();
    }

    // A file held over the picture would land there.
    if (dropHovering)
    {
        g.setColour (quorl::SkinColours::accent);
        g.strokePath (frame, juce::PathStrokeType (3.0f * sx * skinWidth / (float) EditorScale::designWidth));
    }
}

void QuorlAudioProcessorEditor::resized()
{
    if (! controlsInitialized)
        return;

    // The controls keep their bounds in the 800 x 600 layout and are drawn through one scale, so
    // text, strokes and corners grow with them and every size shows the same layout.
    const auto scale = juce::AffineTransform::scale ((float) getWidth() / (float) EditorScale::designWidth,
                                                     (float) getHeight() / (float) EditorScale::designHeight);
    const auto place = [&scale] (juce::Component& control, juce::Rectangle<int> bounds)
    {
        control.setBounds (bounds);
        control.setTransform (scale);
    };

    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& layout = knobLayouts[i];
        place (knobs[(size_t) i], { layout.x, layout.y, layout.size, layout.size });

        if (i < numLargeKnobs)
            place (readouts[(size_t) i], { layout.x + 40, 185, 120, 20 });
        else
            place (readouts[(size_t) i], { layout.x + layout.size / 2 - 34, layout.y - 18, 68, 18 });
    }

    place (roomSelector, roomSelectorBounds);
    place (loadRoomButton, loadRoomButtonBounds);
    place (previousRoomButton, previousRoomButtonBounds);
    place (nextRoomButton, nextRoomButtonBounds);
    place (roomNotice, roomNoticeBounds);
    place (presetBar, presetBarBounds);
    place (roomBrowser, { 0, 0, EditorScale::designWidth, EditorScale::designHeight });
    place (presetPrompt, { 0, 0, EditorScale::designWidth, EditorScale::designHeight });
    focusRing.update();

    auto& remembered = audioProcessor.getEditorScale();
    remembered.set (getScale());
    lastScaleSeen = remembered.get();
}

float QuorlAudioProcessorEditor::getScale() const noexcept
{
    return (float) getWidth() / (float) EditorScale::designWidth;
}

void QuorlAudioProcessorEditor::followRestoredScale()
{
    // A restored state changes the processor's scale; the window takes it once, so a host that
    // refuses the size is not asked again and again.
    const float wanted = audioProcessor.getEditorScale().get();
    if (std::abs (wanted - lastScaleSeen) < 1.0e-6f)
        return;
    lastScaleSeen = wanted;
    setSize (juce::roundToInt (EditorScale::designWidth * wanted),
             juce::roundToInt (EditorScale::designHeight * wanted));
}

//==============================================================================
void QuorlAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != quorl::ParamIDs::space)
        return;

    // Another thread may be the audio thread, where posting a message would allocate and lock: the
    // change is only marked there, and the poller shows it.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        roomChangedElsewhere = true;
        return;
    }

    const int roomIndex = (int) newValue;
    // The window may close before the call runs; the safe pointer then drops it.
    juce::MessageManager::callAsync (
        [editor = SafePointer<QuorlAudioProcessorEditor> (this), roomIndex]
        {
            if (editor != nullptr)
                editor->updateRoomImage (roomIndex);
        });
}

void QuorlAudioProcessorEditor::updateRoomImage (int roomIndex)
{
    roomImage = {};

    if (roomIndex >= 0 && roomIndex < roomNames.size())
    {
        int size = 0;
        const auto resourceName = quorl::pictureResourceName (roomNames[roomIndex]);
        if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
            roomImage = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    repaint();
}

//==============================================================================
QuorlAudioProcessorEditor::IRPoller::IRPoller (QuorlAudioProcessorEditor& editorToUpdate) : editor (editorToUpdate)
{
    startTimer (200);
}

QuorlAudioProcessorEditor::IRPoller::~IRPoller()
{
    stopTimer();
}

void QuorlAudioProcessorEditor::IRPoller::timerCallback()
{
    if (editor.roomChangedElsewhere.exchange (false))
        editor.updateRoomImage ((int) editor.valueTreeState.getRawParameterValue (quorl::ParamIDs::space)->load());
    editor.refreshUserRoom();
    editor.followRestoredScale();
}
