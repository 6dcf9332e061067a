#pragma once

#include "editor/AccessibleControls.h"
#include "editor/KnobPanel.h"
#include "editor/ResponseMarker.h"
#include "editor/ResponseOverviews.h"
#include "pictures/ResponsePicture.h"
#include "processor/PluginProcessor.h"
#include "state/FrameSide.h"

// The back of the window's picture frame: the room that plays, drawn as it sounds. Each channel's envelope
// over time as the room's shape plays it, the room's own faint behind it, markers on it for the shaping
// parameters that are times (dragged along it), the room's facts (name, length, channels, rate, T30) and a
// panel of knobs for the parameters that shape the room and fit it into a mix, so that the front of the
// window keeps its layout. It follows the room and shape that play, measured off the message thread.
//
// The turn-over button beside the frame shows one side or the other, remembered with the project. The
// window draws getPicture() in the frame as it draws a room's picture; this view lays its text and controls
// over it and lets clicks elsewhere through to the window.
class ResponseView : public juce::Component, private juce::Timer
{
public:
    ResponseView (QuorlAudioProcessor& processorToShow, juce::AudioProcessorValueTreeState& state);
    ~ResponseView() override;

    // The picture frame in this view's coordinates, which the view lays itself out in.
    void setFrame (juce::Rectangle<float> frameInView);
    // What the frame shows while this side faces the user: the envelopes in the pixel style, the size of
    // the room pictures.
    const juce::Image& getPicture() const noexcept { return picture; }
    // Called when getPicture() changes.
    std::function<void()> onPictureChanged;

    // Which side of the frame shows. Showing one remembers it for the project.
    quorl::FrameSide getSide() const noexcept { return side; }
    void showSide (quorl::FrameSide sideToShow);
    // Message thread: takes the side of a restored state, once.
    void followRestoredSide();
    // Called when the side changes.
    std::function<void()> onSideChanged;
    TurnOverButton& getTurnOverButton() noexcept { return turnOverButton; }

    // Message thread: asks for the room and shape that play now; done every 50 ms while shown.
    void refresh();
    // What the view shows: the room it asked for, the overview it draws (nothing until the first is
    // measured), the picture's lanes and the lines of facts.
    const quorl::ShapedRoom& getAskedFor() const noexcept { return askedFor; }
    const quorl::ShapedRoom& getShownRoom() const noexcept { return shownRoom; }
    std::shared_ptr<const quorl::ResponseOverview> getShownOverview() const noexcept { return shown; }
    // Where the envelopes are drawn, in this view's coordinates: the time axis runs across it.
    juce::Rectangle<float> getPlotArea() const;
    const quorl::ResponsePicture& getPictureLayout() const noexcept { return layout; }
    const juce::StringArray& getFacts() const noexcept { return facts; }
    // The marker of `parameterID`, or nullptr.
    ResponseMarker* findMarker (const juce::String& parameterID);
    int getNumMarkers() const noexcept { return (int) markers.size(); }
    ResponseMarker& getMarker (int index) { return *markers[(size_t) index]; }
    KnobPanel& getKnobPanel() noexcept { return knobPanel; }

    // The picture's size in pixels: two to a unit of the frame, which is 326 units across.
    static constexpr int pictureSize = 652;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void timerCallback() override { refresh(); }
    void showOverview();
    void placeMarkers();
    juce::String roomName() const;

    QuorlAudioProcessor& processor;
    quorl::FrameSide side = quorl::FrameSide::picture;
    quorl::FrameSide lastRestoredSide = quorl::FrameSide::picture; // the processor's side when last followed or set
    TurnOverButton turnOverButton;
    PresetBarLookAndFeel buttonLook;

    quorl::ResponseOverviews overviews;
    quorl::ShapedRoom askedFor;
    std::shared_ptr<const quorl::ResponseOverview> shown;
    quorl::ShapedRoom shownRoom;
    quorl::ResponsePicture layout;
    juce::Image picture;
    juce::StringArray facts;
    std::vector<std::pair<float, juce::String>> gridLabels; // x in this view, text

    juce::Rectangle<float> frame;
    std::vector<std::unique_ptr<ResponseMarker>> markers;
    KnobPanel knobPanel;
};
