#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/KnobReadouts.h"
#include "editor/UserRoomFiles.h"
#include "rooms/RoomTable.h"
#include <string_view>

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

constexpr int preDelayKnobIndex = 3;
static_assert (std::string_view (knobLayouts[preDelayKnobIndex].parameterID) == quorl::ParamIDs::predelay);

const quorl::ParameterDeclaration& declarationOf (const KnobLayout& layout)
{
    const auto* declaration = quorl::findParameterDeclaration (layout.parameterID);
    jassert (declaration != nullptr);
    return *declaration;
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
// The back of the picture frame, inside it and clear of the large knobs either side; the button that turns
// the frame over, beside its lower right corner.
const juce::Rectangle<int> responseViewBounds{ 245, 175, 310, 325 };
const juce::Rectangle<int> turnOverButtonBounds{ 568, 474, 24, 24 };
} // namespace

//==============================================================================
QuorlAudioProcessorEditor::QuorlAudioProcessorEditor (QuorlAudioProcessor& processorToEdit,
                                                      juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit), valueTreeState (state),
      presetBar (processorToEdit, presetPrompt),
      roomRow (processorToEdit.getRoomChoice(), state, presetPrompt, (int) pictureSize),
      responseView (processorToEdit, state)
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
        quorl::styleKnob (knobs[(size_t) i]);
        attach (i);
    }
    for (int i = numLargeKnobs; i < numKnobs; ++i)
    {
        addAndMakeVisible (knobs[(size_t) i]);
        quorl::styleKnob (knobs[(size_t) i]);
    }
    for (int i = numLargeKnobs; i < numKnobs; ++i)
        attach (i);

    for (int i = 0; i < numKnobs; ++i)
        quorl::setValueText (knobs[(size_t) i], declarationOf (knobLayouts[i]));
    auto& preDelayKnob = knobs[(size_t) preDelayKnobIndex];
    preDelayKnob.textFromValueFunction = [this, milliseconds = preDelayKnob.textFromValueFunction] (double value)
    { return preDelayInTime.isNotEmpty() ? preDelayInTime : milliseconds (value); };

    for (auto& readout : readouts)
    {
        addAndMakeVisible (readout);
        quorl::styleReadout (readout);
    }

    for (int i = 0; i < numKnobs; ++i)
        quorl::linkReadoutToKnob (readouts[(size_t) i], knobs[(size_t) i]);

    // For assistive technology and the keyboard: the preset bar first (where a first look goes), the
    // room row left to right (loading one's own, the selector, stepping through the folder), the frame
    // (turning it over, and the controls on its back while they show), then each knob followed by its
    // read-out, left to right; the arrow keys move a focused knob.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    presetBar.setExplicitFocusOrder (1);
    getLoadRoomButton().setExplicitFocusOrder (2);
    getRoomSelector().setExplicitFocusOrder (3);
    getPreviousRoomButton().setExplicitFocusOrder (4);
    getNextRoomButton().setExplicitFocusOrder (5);
    getTurnOverButton().setExplicitFocusOrder (6);
    responseView.setExplicitFocusOrder (7);
    for (int i = 0; i < numKnobs; ++i)
    {
        auto& knob = knobs[(size_t) i];
        knob.setTitle (declarationOf (knobLayouts[i]).title);
        knob.setWantsKeyboardFocus (true);
        knob.setExplicitFocusOrder (8 + 2 * i);
        readouts[(size_t) i].setTitle (juce::String (declarationOf (knobLayouts[i]).title) + " value");
        readouts[(size_t) i].setExplicitFocusOrder (9 + 2 * i);
    }

    addChildComponent (responseView);
    addAndMakeVisible (getTurnOverButton());
    responseView.onSideChanged = [this] { repaint (getPictureArea().getSmallestIntegerContainer()); };
    responseView.onPictureChanged = [this] { repaint (getPictureArea().getSmallestIntegerContainer()); };

    addAndMakeVisible (getRoomSelector());
    updateRoomImage (getRoomSelector().getSelectedId() - 1);
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &getLoadRoomButton(), &getPreviousRoomButton(), &getNextRoomButton() })
        addAndMakeVisible (*control);
    addChildComponent (getRoomNotice());
    roomRow.onPictureChanged = [this] { repaint(); };
    roomRow.refresh();

    addAndMakeVisible (presetBar);
    // Over everything, shown only while open or asking.
    addChildComponent (getRoomBrowser());
    addChildComponent (presetPrompt);
    // Over all, on whichever control has the keyboard.
    addChildComponent (focusRing);
    showPreDelayInTime();

    setSize (EditorScale::designWidth, EditorScale::designHeight);
    controlsInitialized = true;
    resized();
}

//==============================================================================
bool QuorlAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Not while the browser or a prompt covers the picture.
    return ! getRoomBrowser().isOpen() && ! presetPrompt.isOpen() && files.size() == 1 &&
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

void QuorlAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    if (responseView.getSide() == quorl::FrameSide::picture && e.mouseWasClicked() &&
        getPictureArea().contains (e.position))
        responseView.showSide (quorl::FrameSide::response);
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
    if (responseView.getSide() == quorl::FrameSide::response)
        return responseView.getPicture();
    const auto& userRoomPicture = roomRow.getUserRoomPicture();
    return userRoomPicture.isValid() ? userRoomPicture : roomImage;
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

    place (getRoomSelector(), roomSelectorBounds);
    place (getLoadRoomButton(), loadRoomButtonBounds);
    place (getPreviousRoomButton(), previousRoomButtonBounds);
    place (getNextRoomButton(), nextRoomButtonBounds);
    place (getRoomNotice(), roomNoticeBounds);
    place (presetBar, presetBarBounds);
    place (responseView, responseViewBounds);
    const auto frameInLayout = juce::Rectangle<float> (pictureLeft, pictureTop, pictureSize, pictureSize) *
                               ((float) EditorScale::designWidth / skinWidth);
    responseView.setFrame (frameInLayout - responseViewBounds.getPosition().toFloat());
    place (getTurnOverButton(), turnOverButtonBounds);
    place (getRoomBrowser(), { 0, 0, EditorScale::designWidth, EditorScale::designHeight });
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
            {
                editor->updateRoomImage (roomIndex);
                editor->refreshUserRoom(); // a move of "space" plays the built-in room it names
            }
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
    {
        editor.updateRoomImage ((int) editor.valueTreeState.getRawParameterValue (quorl::ParamIDs::space)->load());
        editor.refreshUserRoom(); // a move of "space" plays the built-in room it names
    }
    editor.followRestoredScale();
    editor.responseView.followRestoredSide();
    editor.showPreDelayInTime();
}

void QuorlAudioProcessorEditor::showPreDelayInTime()
{
    const auto p = quorl::ParameterReader (valueTreeState).read();
    const auto& tempo = audioProcessor.getSignalChain().getTempo();
    const auto text = p.preDelaySync ? quorl::syncedPreDelayText (p.preDelayNote, tempo.getBpm()) : juce::String();
    auto& readout = readouts[(size_t) preDelayKnobIndex];
    const auto bpm = text.fromLastOccurrenceOf (" ", false, false) + " BPM";
    readout.setTooltip (text.isEmpty()        ? juce::String()
                        : tempo.isFromHost() ? "In time with the song at " + bpm + ", the host's tempo"
                                             : "In time with the song at " + bpm +
                                                   ", the last tempo the host gave (120 BPM until one gives a tempo)");
    if (text == preDelayInTime)
        return;
    preDelayInTime = text;
    auto& knob = knobs[(size_t) preDelayKnobIndex];
    readout.setEditable (text.isEmpty(), text.isEmpty(), false);
    readout.setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
}
