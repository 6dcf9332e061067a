#include "editor/ResponseView.h"

#include "pictures/PixelCanvas.h"
#include "rooms/ResponseRevisions.h"
#include "rooms/RoomShaping.h"
#include "rooms/UserRoom.h"
#include <cmath>

namespace
{
using quorl::ParamIDs::length;
using quorl::ParamIDs::start;

// The shaping parameters that are times on the response's axis, each a marker on it.
struct MarkerEntry
{
    const char* parameterID;
    ResponseMarker::Scale scale;
};
const MarkerEntry markerEntries[] = {
    { start, ResponseMarker::Scale::milliseconds },
    { length, ResponseMarker::Scale::shareOfRoom },
};

// The parameters that shape the room and fit it into a mix, in host order, each a knob of the panel.
const std::vector<const char*> panelParameterIDs{ start,
                                                  quorl::ParamIDs::reverse,
                                                  quorl::ParamIDs::decay,
                                                  quorl::ParamIDs::damping,
                                                  quorl::ParamIDs::size,
                                                  quorl::ParamIDs::lowcut,
                                                  quorl::ParamIDs::highcut,
                                                  quorl::ParamIDs::lowcutslope,
                                                  quorl::ParamIDs::highcutslope,
                                                  quorl::ParamIDs::sync,
                                                  quorl::ParamIDs::note };

// The back of the frame in art pixels of its picture (163 across): the plot at the top, the time axis'
// labels and the room's facts under it, then the knob panel.
constexpr int artPixelsAcross = ResponseView::pictureSize / quorl::PixelCanvas::pixelSize;
const juce::Rectangle<int> plotInArt{ 8, 8, 147, 56 };
const juce::Rectangle<int> controlsPanelInArt{ 6, 92, 151, 66 };
constexpr float labelsTop = 130.0f, factsTop = 146.0f; // in frame units

// Envelopes are drawn from their peak down to 90 dB under the loudest: far enough for a long room's tail
// to reach its end, where "length" cuts it.
constexpr float shownRangeDb = 90.0f;

constexpr int pollPeriodMs = 50;

juce::Rectangle<float> artToFrame (juce::Rectangle<int> art, juce::Rectangle<float> frame)
{
    const auto unit = frame.getWidth() / (float) artPixelsAcross;
    return art.toFloat() * unit + frame.getPosition();
}

float largestPeak (const quorl::ResponseEnvelope& envelope)
{
    float largest = 0.0f;
    for (const auto& channel : envelope.peaks)
        for (const auto peak : channel)
            largest = std::max (largest, peak);
    return largest;
}

// Each column's height: the loudest bin it covers, from 0 at shownRangeDb under `reference` to 1 at it.
std::vector<float> columnHeights (const std::vector<float>& peaks, int columns, float reference)
{
    std::vector<float> heights ((size_t) columns, 0.0f);
    if (peaks.empty() || reference <= 0.0f)
        return heights;
    const auto bins = (int) peaks.size();
    for (int column = 0; column < columns; ++column)
    {
        const auto first = column * bins / columns;
        const auto end = juce::jmax (first + 1, (column + 1) * bins / columns);
        float peak = 0.0f;
        for (int bin = first; bin < end && bin < bins; ++bin)
            peak = std::max (peak, peaks[(size_t) bin]);
        const auto db = peak > 0.0f ? 20.0f * std::log10 (peak / reference) : -1000.0f;
        heights[(size_t) column] = juce::jlimit (0.0f, 1.0f, (db + shownRangeDb) / shownRangeDb);
    }
    return heights;
}

// A round step for the time grid: three to eight lines across the axis.
double gridStep (double axisSeconds)
{
    for (const auto step : { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0 })
        if (axisSeconds / step <= 8.0)
            return step;
    return 10.0;
}

juce::String secondsText (double seconds)
{
    return juce::String (seconds, seconds < 10.0 ? 2 : 1) + " s";
}

juce::String channelsText (int channels)
{
    if (channels == quorl::trueStereoRoomChannels)
        return "true stereo";
    return channels == 1 ? juce::String ("mono") : channels == 2 ? juce::String ("stereo")
                                                                  : juce::String (channels) + " channels";
}

juce::String rateText (double rate)
{
    return quorl::formatPlainValue ((float) (rate / 1000.0)) + " kHz";
}

const juce::String separator = juce::String::fromUTF8 ("  \xc2\xb7  ");

class ViewHandler : public juce::AccessibilityHandler
{
public:
    explicit ViewHandler (juce::Component& view) : juce::AccessibilityHandler (view, juce::AccessibilityRole::group) {}
};
} // namespace

//==============================================================================
ResponseView::ResponseView (QuorlAudioProcessor& processorToShow, juce::AudioProcessorValueTreeState& state)
    : processor (processorToShow), knobPanel (state, panelParameterIDs)
{
    setTitle ("Room response");
    // Clicks away from its controls go to the window (a file dropped on the frame).
    setInterceptsMouseClicks (false, true);

    turnOverButton.setLookAndFeel (&buttonLook);
    turnOverButton.onClick = [this]
    { showSide (turnOverButton.getToggleState() ? quorl::FrameSide::response : quorl::FrameSide::picture); };

    int order = 1;
    for (const auto& entry : markerEntries)
    {
        auto* parameter = state.getParameter (entry.parameterID);
        const auto* declaration = quorl::findParameterDeclaration (entry.parameterID);
        jassert (parameter != nullptr && declaration != nullptr);
        auto& marker = *markers.emplace_back (std::make_unique<ResponseMarker> (*parameter, *declaration, entry.scale));
        marker.onMoved = [this] { placeMarkers(); };
        marker.setExplicitFocusOrder (order++);
        addChildComponent (marker);
    }
    knobPanel.setExplicitFocusOrder (order);
    addAndMakeVisible (knobPanel);

    overviews.onReady = [this] { showOverview(); };
    layout.plot = plotInArt;
    if (knobPanel.getNumEntries() > 0)
        layout.controlsPanel = controlsPanelInArt;
    picture = quorl::drawResponsePicture (layout, pictureSize);

    side = processor.getFrameSide().get();
    lastRestoredSide = side;
    showSide (side);
}

ResponseView::~ResponseView()
{
    turnOverButton.setLookAndFeel (nullptr);
}

//==============================================================================
void ResponseView::showSide (quorl::FrameSide sideToShow)
{
    const bool changed = sideToShow != side;
    side = sideToShow;
    lastRestoredSide = side;
    processor.getFrameSide().set (side);
    turnOverButton.show (side == quorl::FrameSide::response);
    setVisible (side == quorl::FrameSide::response);
    if (changed && onSideChanged != nullptr)
        onSideChanged();
}

void ResponseView::followRestoredSide()
{
    // Taken once, as the window's size is.
    const auto wanted = processor.getFrameSide().get();
    if (wanted != lastRestoredSide)
        showSide (wanted);
}

void ResponseView::visibilityChanged()
{
    if (isVisible())
    {
        refresh();
        startTimer (pollPeriodMs);
    }
    else
        stopTimer();
}

void ResponseView::refresh()
{
    auto& choice = processor.getRoomChoice();
    quorl::ShapedRoom now;
    now.room = choice.roomToPlay();
    now.responsesRevision = choice.getResponsesRevision();
    if (now.room.isUserRoom())
        now.userRoom = choice.getUserRoom();
    now.shape = processor.getRoomPlayer().getShape();
    if (now == askedFor)
        return;
    askedFor = now;
    overviews.request (now);
    placeMarkers(); // "size" moves the length marker at once
}

//==============================================================================
void ResponseView::showOverview()
{
    const auto latest = overviews.getLatest();
    if (latest == nullptr || latest == shown)
        return;
    shown = latest;
    shownRoom = askedFor;
    const auto& overview = *shown;

    const auto reference = std::max (largestPeak (overview.roomEnvelope), largestPeak (overview.shapedEnvelope));
    const auto lanes =
        juce::jmin (4, std::max (overview.roomEnvelope.getNumChannels(), overview.shapedEnvelope.getNumChannels()));
    layout.room.clear();
    layout.shaped.clear();
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto heightsOf = [&] (const quorl::ResponseEnvelope& envelope)
        {
            const auto channel = juce::jmin (lane, envelope.getNumChannels() - 1);
            return channel < 0 ? std::vector<float> ((size_t) layout.plot.getWidth(), 0.0f)
                               : columnHeights (envelope.peaks[(size_t) channel], layout.plot.getWidth(), reference);
        };
        layout.room.push_back (heightsOf (overview.roomEnvelope));
        layout.shaped.push_back (heightsOf (overview.shapedEnvelope));
    }

    layout.gridColumns.clear();
    gridLabels.clear();
    const auto axis = overview.getAxisSeconds();
    if (axis > 0.0)
    {
        const auto step = gridStep (axis);
        // Clear of the right end, where the length marker's handle stands at full length.
        for (int line = 1; line * step < 0.95 * axis; ++line)
        {
            const auto share = line * step / axis;
            layout.gridColumns.push_back (juce::roundToInt (share * layout.plot.getWidth()));
            gridLabels.emplace_back ((float) share, quorl::formatPlainValue ((float) (line * step)) + " s");
        }
    }
    picture = quorl::drawResponsePicture (layout, pictureSize);

    const auto& room = overview.room;
    const auto& shaped = overview.shaped;
    facts.clear();
    facts.add (roomName());
    facts.add (secondsText (room.getSeconds()) + separator + channelsText (room.channels) + separator +
               rateText (room.sampleRate) + separator + "T30 " + secondsText (room.decaySeconds));
    if (shaped.frames != room.frames || overview.shapedReversed ||
        std::abs (shaped.decaySeconds - room.decaySeconds) > 0.01 * room.decaySeconds)
        facts.add ("As it plays: " + secondsText (shaped.getSeconds()) + separator +
                   (overview.shapedReversed ? "reversed" + separator : juce::String()) + "T30 " +
                   secondsText (shaped.decaySeconds));

    placeMarkers();
    repaint();
    if (onPictureChanged != nullptr)
        onPictureChanged();
}

juce::String ResponseView::roomName() const
{
    // As the selector names it: "Matchbox Chamber (1.6)" where an earlier response plays.
    if (shownRoom.room.isBuiltIn())
        return quorl::roomLabel (shownRoom.room.builtInIndex(), shownRoom.responsesRevision);
    return shownRoom.userRoom != nullptr ? shownRoom.userRoom->fileName : juce::String();
}

ResponseMarker* ResponseView::findMarker (const juce::String& parameterID)
{
    for (auto& marker : markers)
        if (parameterID == marker->getParameterID())
            return marker.get();
    return nullptr;
}

//==============================================================================
void ResponseView::setFrame (juce::Rectangle<float> frameInView)
{
    frame = frameInView;
    resized();
}

juce::Rectangle<float> ResponseView::getPlotArea() const
{
    return artToFrame (layout.plot, frame);
}

void ResponseView::resized()
{
    knobPanel.setBounds (artToFrame (controlsPanelInArt, frame).reduced (2.0f).getSmallestIntegerContainer());
    placeMarkers();
}

void ResponseView::placeMarkers()
{
    const auto plot = getPlotArea();
    const auto axis = shown != nullptr ? shown->getAxisSeconds() : 0.0;
    // "length" is a share of the room as "size" scales it.
    const auto scaledRoomSeconds =
        shown != nullptr && shown->room.sampleRate > 0.0
            ? quorl::scaledFrames (shown->room.frames, askedFor.shape.sizePercent * 0.01f) / shown->room.sampleRate
            : 0.0;
    for (auto& marker : markers)
    {
        marker->setVisible (axis > 0.0);
        if (axis <= 0.0)
            continue;
        marker->setAxis (plot.getX(), (float) (plot.getWidth() / axis), scaledRoomSeconds);
        // A start past the room's end stands at its end, as it cuts no further.
        const auto x = plot.getX() + (float) juce::jlimit (0.0, 1.0, marker->getSeconds() / axis) * plot.getWidth();
        marker->setBounds (juce::roundToInt (x) - 6, juce::roundToInt (plot.getY()), 12,
                           juce::roundToInt (plot.getHeight()) + 6);
    }
}

void ResponseView::paint (juce::Graphics& g)
{
    using namespace quorl::SkinColours;
    const auto plot = getPlotArea();

    g.setFont (quorl::skinFont (9.0f, false));
    g.setColour (dimPaper);
    for (const auto& [share, text] : gridLabels)
    {
        const auto x = plot.getX() + share * plot.getWidth();
        g.drawText (text, juce::Rectangle<float> (x - 20.0f, frame.getY() + labelsTop, 40.0f, 11.0f),
                    juce::Justification::centred, false);
    }
    // Left of each lane, when there are two.
    if (layout.getNumLanes() == 2)
        for (int lane = 0; lane < 2; ++lane)
        {
            const auto area = artToFrame (layout.getLaneArea (lane), frame);
            g.drawText (lane == 0 ? "L" : "R", area.withX (area.getX() - 10.0f).withWidth (8.0f).withHeight (12.0f),
                        juce::Justification::centredRight, false);
        }

    auto text = juce::Rectangle<float> (plot.getX(), frame.getY() + factsTop, plot.getWidth(), 14.0f);
    for (int line = 0; line < facts.size(); ++line)
    {
        g.setColour (line == 0 ? paper : dimPaper);
        g.setFont (quorl::skinFont (line == 0 ? 13.0f : 10.5f, line == 0));
        g.drawFittedText (facts[line], text.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
        text = text.withY (text.getBottom()).withHeight (12.0f);
    }
}

std::unique_ptr<juce::AccessibilityHandler> ResponseView::createAccessibilityHandler()
{
    return std::make_unique<ViewHandler> (*this);
}
