// The back of the picture frame: what it measures of a room (rooms/ResponseOverview.h), what it draws
// from that, its controls and their layout, and the side the window shows, kept with the project.
#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "rooms/ResponseCharacter.h"
#include "rooms/ResponseOverview.h"
#include "rooms/RoomResponses.h"
#include "rooms/RoomShaping.h"
#include "rooms/RoomSource.h"
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

using quorl::FrameSide;
using quorl::test::dispatchMessagesUntil;
using quorl::test::drainMessageQueue;

namespace
{
juce::AudioBuffer<float> decayingNoise (int channels, int frames, double rate, double decaySeconds, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> response (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            response.setSample (c, i,
                                (random.nextFloat() * 2.0f - 1.0f) *
                                    (float) std::exp (-6.9 * i / (rate * decaySeconds)) * (c == 0 ? 1.0f : 0.7f));
    return response;
}

// The largest magnitude in each bin, over the frames from its start up to the next bin's, each channel
// scaled as an engine plays it: the loudest channel at unit energy.
std::vector<std::vector<double>> referenceEnvelope (const juce::AudioBuffer<float>& response, double rate,
                                                    double binSeconds, int bins)
{
    double largestEnergy = 0.0;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        double energy = 0.0;
        for (int i = 0; i < response.getNumSamples(); ++i)
            energy += std::pow ((double) response.getSample (c, i), 2.0);
        largestEnergy = std::max (largestEnergy, energy);
    }
    std::vector<std::vector<double>> peaks ((size_t) response.getNumChannels(), std::vector<double> ((size_t) bins));
    for (int c = 0; c < response.getNumChannels(); ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
        {
            // The first bin whose start lies after frame i, less one.
            int bin = (int) std::floor (i / (rate * binSeconds));
            while (bin + 1 < bins && std::ceil ((bin + 1) * binSeconds * rate) <= i)
                ++bin;
            while (bin > 0 && std::ceil (bin * binSeconds * rate) > i)
                --bin;
            if (bin >= bins)
                continue;
            auto& peak = peaks[(size_t) c][(size_t) bin];
            peak = std::max (peak, std::abs ((double) response.getSample (c, i)) / std::sqrt (largestEnergy));
        }
    return peaks;
}
} // namespace

//==============================================================================
TEST (ResponseOverview, TheEnvelopeIsEachChannelsPeakInEachBinAtTheLevelItPlays)
{
    struct Case
    {
        int channels, frames;
        double rate, binSeconds;
        int bins;
    };
    const Case cases[] = {
        { 2, 48000, 48000.0, 1.0 / 1024.0, 1024 }, // bins of 46.875 frames
        { 1, 10000, 44100.0, 0.001, 300 },         // more bins than the response fills
        { 2, 96000, 96000.0, 0.01, 64 },           // fewer: the rest is left out
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, " << c.frames << " frames");
        const auto response = decayingNoise (c.channels, c.frames, c.rate, 0.3, c.frames);
        const auto envelope = quorl::measureEnvelope (response, c.rate, c.binSeconds, c.bins);
        const auto reference = referenceEnvelope (response, c.rate, c.binSeconds, c.bins);
        ASSERT_EQ (envelope.getNumChannels(), c.channels);
        ASSERT_EQ (envelope.getNumBins(), c.bins);
        EXPECT_EQ (envelope.binSeconds, c.binSeconds);
        for (int channel = 0; channel < c.channels; ++channel)
            for (int bin = 0; bin < c.bins; ++bin)
                ASSERT_NEAR (envelope.peaks[(size_t) channel][(size_t) bin], reference[(size_t) channel][(size_t) bin],
                             1.0e-6)
                    << "channel " << channel << ", bin " << bin;
    }

    // Samples that are not numbers are silence, and silence stays silence.
    juce::AudioBuffer<float> damaged (1, 100);
    damaged.clear();
    damaged.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    damaged.setSample (0, 20, std::numeric_limits<float>::infinity());
    damaged.setSample (0, 60, 0.5f);
    const auto envelope = quorl::measureEnvelope (damaged, 100.0, 0.5, 2);
    EXPECT_EQ (envelope.peaks[0][0], 0.0f);
    EXPECT_FLOAT_EQ (envelope.peaks[0][1], 1.0f);
}

TEST (ResponseOverview, TheRoomAndItsShapeShareOneAxisAndTheirFactsAreMeasured)
{
    const double rate = 48000.0;
    const auto room = decayingNoise (2, 48000, rate, 0.5, 1);
    auto shaped = room;
    shaped.setSize (2, 24000, true);
    auto longer = room;
    longer.setSize (2, 72000, true, true);

    for (const auto* other : { &shaped, &longer })
    {
        const auto overview = quorl::makeResponseOverview (room, *other, rate, 512);
        EXPECT_EQ (overview.room.frames, 48000);
        EXPECT_EQ (overview.room.channels, 2);
        EXPECT_EQ (overview.room.sampleRate, rate);
        EXPECT_EQ (overview.room.decaySeconds, quorl::measureResponseCharacter (room, rate).decaySeconds);
        EXPECT_EQ (overview.shaped.frames, other->getNumSamples());
        EXPECT_EQ (overview.shaped.decaySeconds, quorl::measureResponseCharacter (*other, rate).decaySeconds);
        EXPECT_DOUBLE_EQ (overview.getAxisSeconds(), std::max (1.0, other->getNumSamples() / rate));
        EXPECT_EQ (overview.roomEnvelope.getNumBins(), 512);
        EXPECT_EQ (overview.shapedEnvelope.binSeconds, overview.roomEnvelope.binSeconds);
    }
    // A decay of 0.5 s to 60 dB measures as one.
    EXPECT_NEAR (quorl::makeResponseOverview (room, room, rate, 16).room.decaySeconds, 0.5, 0.05);

    // Reversed, a swell has the decay of the tail it was turned from, and stands where its start was cut.
    auto reversed = room;
    for (int c = 0; c < 2; ++c)
        std::reverse (reversed.getWritePointer (c), reversed.getWritePointer (c) + reversed.getNumSamples());
    const auto swell = quorl::makeResponseOverview (room, reversed, rate, 100, 0.25, true);
    EXPECT_TRUE (swell.shapedReversed);
    EXPECT_EQ (swell.shaped.decaySeconds, quorl::measureResponseCharacter (room, rate).decaySeconds);
    EXPECT_DOUBLE_EQ (swell.getAxisSeconds(), 1.25);
    EXPECT_EQ (swell.shapedEnvelope.peaks[0][19], 0.0f) << "before the cut";
    EXPECT_GT (swell.shapedEnvelope.peaks[0][21], 0.0f);
}

//==============================================================================
namespace
{
constexpr double roomRate = 48000.0;
constexpr double earlyImpulse = 0.25, lateImpulse = 0.5; // seconds, each in the middle of a column

// A user's room one second long: an impulse at earlyImpulse on the left, one half as high at
// lateImpulse on the right.
std::shared_ptr<const quorl::UserRoom> twoImpulseRoom()
{
    auto room = std::make_shared<quorl::UserRoom>();
    room->fileName = "Two Clicks.wav";
    room->originalPath = "/rooms/Two Clicks.wav";
    room->sampleRate = roomRate;
    room->response.setSize (2, (int) roomRate);
    room->response.clear();
    room->response.setSample (0, (int) (earlyImpulse * roomRate), 1.0f);
    room->response.setSample (1, (int) (lateImpulse * roomRate), 0.5f);
    return room;
}

void setParameter (QuorlAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock savedState (QuorlAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return bytes;
}

std::unique_ptr<QuorlAudioProcessorEditor> openEditor (QuorlAudioProcessor& processor)
{
    return std::unique_ptr<QuorlAudioProcessorEditor> (
        dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
}

class ResponseViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        drainMessageQueue();
    }

    ResponseView& view() { return editor->getResponseView(); }

    // Turned over, until the view shows what plays now, in the shape it plays in.
    ::testing::AssertionResult showsWhatPlays()
    {
        view().showSide (FrameSide::response);
        const bool shown = dispatchMessagesUntil (
            [&]
            {
                view().refresh();
                const auto& asked = view().getAskedFor();
                return view().getShownOverview() != nullptr && view().getShownRoom() == asked &&
                       asked.room == processor.getRoomChoice().roomToPlay() &&
                       asked.shape == processor.getRoomPlayer().getShape();
            });
        return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the view showed nothing";
    }

    // Where a control of the view stands in the window.
    juce::Rectangle<float> inWindow (juce::Component& control)
    {
        return editor->getLocalArea (&control, control.getLocalBounds().toFloat());
    }

    QuorlAudioProcessor processor;
    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};

// The column of the plot a time falls in.
int columnAt (const quorl::ResponsePicture& layout, double seconds, double axisSeconds)
{
    return (int) std::floor (seconds / axisSeconds * layout.plot.getWidth());
}

std::vector<int> columnsAbove (const std::vector<float>& heights, float threshold)
{
    std::vector<int> columns;
    for (size_t i = 0; i < heights.size(); ++i)
        if (heights[i] > threshold)
            columns.push_back ((int) i);
    return columns;
}
} // namespace

TEST_F (ResponseViewTest, TheEnvelopesDrawnFollowTheRoomAndItsLength)
{
    processor.getRoomChoice().useUserRoom (twoImpulseRoom());
    ASSERT_TRUE (showsWhatPlays());

    const auto& layout = view().getPictureLayout();
    ASSERT_EQ (layout.getNumLanes(), 2);
    const auto axis = view().getShownOverview()->getAxisSeconds();
    EXPECT_DOUBLE_EQ (axis, 1.0);
    const auto early = columnAt (layout, earlyImpulse, axis), late = columnAt (layout, lateImpulse, axis);
    // Each lane a channel: the left's impulse at the top of the scale; the right's, half as high, 6 dB
    // down a 90 dB scale. At full length the room plays as it is.
    const auto halfHeight = (float) ((20.0 * std::log10 (0.5) + 90.0) / 90.0);
    for (const auto* lanes : { &layout.room, &layout.shaped })
    {
        EXPECT_EQ (columnsAbove ((*lanes)[0], 0.0f), std::vector<int>{ early });
        EXPECT_FLOAT_EQ ((*lanes)[0][(size_t) early], 1.0f);
        EXPECT_EQ (columnsAbove ((*lanes)[1], 0.0f), std::vector<int>{ late });
        EXPECT_NEAR ((*lanes)[1][(size_t) late], halfHeight, 1.0e-5f);
    }
    ASSERT_EQ (view().getFacts().size(), 2);
    EXPECT_EQ (view().getFacts()[0], "Two Clicks.wav");
    for (const auto* fact : { "1.00 s", "stereo", "48 kHz", "T30" })
        EXPECT_TRUE (view().getFacts()[1].contains (fact)) << view().getFacts()[1];

    // Cut to 40 %, the room plays without the right's impulse; the room's own envelope keeps it, behind.
    setParameter (processor, "length", 40.0f);
    ASSERT_TRUE (showsWhatPlays());
    const auto& cut = view().getPictureLayout();
    EXPECT_EQ (columnsAbove (cut.shaped[0], 0.0f), std::vector<int>{ early });
    EXPECT_TRUE (columnsAbove (cut.shaped[1], 0.0f).empty());
    EXPECT_EQ (columnsAbove (cut.room[1], 0.0f), std::vector<int>{ late });
    EXPECT_DOUBLE_EQ (view().getShownOverview()->getAxisSeconds(), 1.0);
    // 40 % and the fade after it.
    const auto playsSeconds =
        quorl::shapedLength ((int) roomRate, roomRate, quorl::RoomShape::withLength (40.0f)) / roomRate;
    EXPECT_EQ (view().getShownOverview()->shaped.frames, (int) std::lround (playsSeconds * roomRate));
    ASSERT_EQ (view().getFacts().size(), 3);
    EXPECT_TRUE (view().getFacts()[2].contains (juce::String (playsSeconds, 2) + " s")) << view().getFacts()[2];
}

// Every shaping step shows where it puts the room: "start" cuts its beginning, the part that plays staying
// where it lay; "reverse" turns that part around; "size" stretches it, and the axis with it. Each marker
// stands where its parameter cuts the room as it plays.
TEST_F (ResponseViewTest, TheEnvelopeDrawnFollowsEachShapingStepAndTheMarkersWhereTheyCut)
{
    struct Case
    {
        const char* what;
        std::map<std::string, float> values;
        double axisSeconds;
        double left, right;               // where the shaped lanes' impulses stand, in seconds
        double startMarker, lengthMarker; // in seconds
    };
    const double lastFrame = 1.0 / roomRate;
    const Case cases[] = {
        { "as the room is", {}, 1.0, earlyImpulse, lateImpulse, 0.0, 1.0 },
        { "its first 100 ms cut", { { "start", 100.0f } }, 1.0, earlyImpulse, lateImpulse, 0.1, 1.0 },
        { "reversed",
          { { "reverse", 1.0f } },
          1.0,
          1.0 - earlyImpulse - lastFrame,
          1.0 - lateImpulse - lastFrame,
          0.0,
          1.0 },
        { "twice its size", { { "size", 200.0f } }, 2.0, 2.0 * earlyImpulse, 2.0 * lateImpulse, 0.0, 2.0 },
        // The axis reaches past the cut by the fade-out after it.
        { "twice its size, cut to 60 %",
          { { "size", 200.0f }, { "length", 60.0f } },
          1.2 + 2048.0 / roomRate,
          2.0 * earlyImpulse,
          2.0 * lateImpulse,
          0.0,
          1.2 },
    };
    processor.getRoomChoice().useUserRoom (twoImpulseRoom());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto* id : { "start", "reverse", "size", "length" })
            setParameter (processor, id, quorl::findParameterDeclaration (id)->defaultValue);
        for (const auto& [id, value] : c.values)
            setParameter (processor, id.c_str(), value);
        ASSERT_TRUE (showsWhatPlays());

        const auto overview = view().getShownOverview();
        EXPECT_NEAR (overview->getAxisSeconds(), c.axisSeconds, 1.0e-3);
        const auto& layout = view().getPictureLayout();
        const auto loudest = [] (const std::vector<float>& heights)
        { return (int) (std::max_element (heights.begin(), heights.end()) - heights.begin()); };
        EXPECT_NEAR (loudest (layout.shaped[0]), columnAt (layout, c.left, c.axisSeconds), 1);
        EXPECT_NEAR (loudest (layout.shaped[1]), columnAt (layout, c.right, c.axisSeconds), 1);
        // The room's own stays as it is.
        EXPECT_EQ (loudest (layout.room[0]), columnAt (layout, earlyImpulse, c.axisSeconds));

        const auto plot = view().getPlotArea();
        const auto xAt = [&] (double seconds)
        { return plot.getX() + (float) (seconds / c.axisSeconds) * plot.getWidth(); };
        EXPECT_NEAR ((float) view().findMarker ("start")->getBounds().getCentreX(), xAt (c.startMarker), 1.0f);
        EXPECT_NEAR ((float) view().findMarker ("length")->getBounds().getCentreX(), xAt (c.lengthMarker), 1.0f);
    }
}

TEST_F (ResponseViewTest, ATrueStereoRoomShowsItsFourPathsAndSaysSo)
{
    // Left to left, left to right, right to left, right to right, a lane each from the top, each path
    // an impulse of its own.
    auto room = std::make_shared<quorl::UserRoom> (*twoImpulseRoom());
    room->fileName = "Four Clicks.wav";
    room->response.setSize (4, (int) roomRate);
    room->response.clear();
    const double clicks[] = { 0.125, 0.375, 0.625, 0.875 };
    for (int c = 0; c < 4; ++c)
        room->response.setSample (c, (int) (clicks[c] * roomRate), 1.0f);
    processor.getRoomChoice().useUserRoom (room);
    ASSERT_TRUE (showsWhatPlays());

    const auto& layout = view().getPictureLayout();
    ASSERT_EQ (layout.getNumLanes(), 4);
    const auto axis = view().getShownOverview()->getAxisSeconds();
    for (int c = 0; c < 4; ++c)
    {
        // The clicks fall anywhere in a column: the one drawn is theirs or, at its edge, the next.
        const auto drawn = columnsAbove (layout.shaped[(size_t) c], 0.0f);
        ASSERT_EQ (drawn.size(), 1u) << "lane " << c;
        EXPECT_LE (std::abs (drawn[0] - columnAt (layout, clicks[c], axis)), 1) << "lane " << c;
    }
    ASSERT_EQ (view().getFacts().size(), 2);
    EXPECT_TRUE (view().getFacts()[1].contains ("true stereo")) << view().getFacts()[1];
}

// A user's room may be large: the view lets go of one that was replaced, and shows it again at once while
// it is still the one loaded.
TEST_F (ResponseViewTest, AReplacedUserRoomIsLetGoAndOneStillLoadedShowsAgainAtOnce)
{
    std::weak_ptr<const quorl::UserRoom> first;
    {
        auto room = twoImpulseRoom();
        first = room;
        processor.getRoomChoice().useUserRoom (room);
    }
    ASSERT_TRUE (showsWhatPlays());
    const auto firstOverview = view().getShownOverview();

    // Back and forth between a built-in room and the user's: measured once each.
    processor.getRoomChoice().playBuiltInRoom();
    ASSERT_TRUE (showsWhatPlays());
    processor.getRoomChoice().playUserRoom();
    view().refresh();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (view().getShownOverview(), firstOverview);

    auto second = twoImpulseRoom();
    processor.getRoomChoice().useUserRoom (second);
    ASSERT_TRUE (showsWhatPlays());
    EXPECT_NE (view().getShownOverview(), firstOverview);
    EXPECT_TRUE (first.expired());
}

TEST_F (ResponseViewTest, ABuiltInRoomShowsItsOwnFactsInTheRevisionItPlays)
{
    const auto check = [&] (int index, int revision, const juce::String& name)
    {
        ASSERT_TRUE (showsWhatPlays());
        const auto overview = view().getShownOverview();
        const quorl::BuiltInRoom room (index, revision);
        EXPECT_EQ (view().getAskedFor().responsesRevision, revision);
        EXPECT_EQ (overview->room.frames, room.getFrames());
        EXPECT_EQ (overview->room.sampleRate, room.getSampleRate());
        EXPECT_EQ (overview->room.channels, room.getNumChannels());
        EXPECT_EQ (overview->room.decaySeconds,
                   quorl::measureResponseCharacter (quorl::decodeRoomResponse (index, revision), room.getSampleRate())
                       .decaySeconds);
        EXPECT_EQ (view().getFacts()[0], name);
    };
    {
        SCOPED_TRACE ("today's");
        setParameter (processor, "space", 14.0f);
        check (14, quorl::latestResponsesRevision, quorl::roomDisplayNames[14]);
    }
    {
        // A 1.6.0 project plays that release's Matchbox Chamber, and the view says so as the selector does.
        SCOPED_TRACE ("1.6.0's");
        juce::MemoryBlock state;
        ASSERT_TRUE (juce::File (QUORL_STATE_FIXTURES)
                         .getChildFile ("1.6.0-matchbox-chamber-crushed.state")
                         .loadFileAsData (state));
        processor.setStateInformation (state.getData(), (int) state.getSize());
        const auto index = processor.getRoomChoice().roomToPlay().builtInIndex();
        ASSERT_TRUE (quorl::isEarlierResponse (index, quorl::oldestResponsesRevision));
        check (index, quorl::oldestResponsesRevision, juce::String (quorl::roomDisplayNames[index]) + " (1.6)");
    }
}

TEST_F (ResponseViewTest, TheLengthMarkerStandsAtTheCutAndSetsLengthWhenDraggedOrMovedWithTheKeys)
{
    processor.getRoomChoice().useUserRoom (twoImpulseRoom());
    ASSERT_TRUE (showsWhatPlays());
    auto* marker = view().findMarker ("length");
    ASSERT_NE (marker, nullptr);
    EXPECT_TRUE (marker->isVisible());
    EXPECT_TRUE (marker->getWantsKeyboardFocus());
    EXPECT_EQ (marker->getTitle(), "Length");
    EXPECT_EQ (marker->getValueText(), "100.00 %");

    const auto plot = view().getPlotArea();
    const auto markerX = [&] { return (float) marker->getBounds().getCentreX(); };
    EXPECT_NEAR (markerX(), plot.getRight(), 1.0f);
    const auto left = plot.getX(), rightEnd = plot.getRight();

    // Followed from another thread, as automation moves it.
    std::thread automation ([&] { setParameter (processor, "length", 50.0f); });
    automation.join();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return marker->getValue() == 50.0f; }));
    EXPECT_NEAR (markerX(), left + 0.5f * (rightEnd - left), 1.0f);
    EXPECT_EQ (marker->getValueText(), "50.00 %");

    // The arrow keys move it by a hundredth of the range, as a knob.
    EXPECT_TRUE (marker->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("length")->load(), 50.99f, 1.0e-4f);
    EXPECT_TRUE (marker->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("length")->load(), 50.0f, 1.0e-4f);

    // Dragged to three quarters of the axis, it sets 75 %.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto at = [&] (float parentX)
    {
        const juce::Point<float> position (parentX - (float) marker->getX(), 10.0f);
        return juce::MouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 marker, marker, now, {}, now, 1, true);
    };
    marker->mouseDown (at (markerX()));
    marker->mouseDrag (at (left + 0.75f * (rightEnd - left)));
    marker->mouseUp (at (left + 0.75f * (rightEnd - left)));
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("length")->load(), 75.0f, 0.5f);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_NEAR (markerX(), left + 0.75f * (rightEnd - left), 1.0f);
}

//==============================================================================
TEST (FrameSide, TurnedOverTheWindowSavesTheSideAndAProjectReopensOnIt)
{
    QuorlAudioProcessor never;
    const auto neverTurned = savedState (never);

    QuorlAudioProcessor saved;
    {
        auto editor = openEditor (saved);
        EXPECT_EQ (editor->getResponseView().getSide(), FrameSide::picture);
        EXPECT_FALSE (editor->getTurnOverButton().getToggleState());
        editor->getTurnOverButton().triggerClick();
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_EQ (editor->getResponseView().getSide(), FrameSide::response);
        EXPECT_TRUE (editor->getResponseView().isVisible());
        EXPECT_TRUE (editor->getTurnOverButton().getToggleState());
        // The frame shows the response's picture.
        EXPECT_TRUE (editor->getShownPicture().getPixelData() == editor->getResponseView().getPicture().getPixelData());
    }
    const auto turned = savedState (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (turned.getData(), (int) turned.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("frameSide"), "response");

    // Reopened, the project shows the response at once; turned back, it saves what was never turned.
    QuorlAudioProcessor reopened;
    reopened.setStateInformation (turned.getData(), (int) turned.getSize());
    EXPECT_EQ (reopened.getFrameSide().get(), FrameSide::response);
    {
        auto editor = openEditor (reopened);
        EXPECT_EQ (editor->getResponseView().getSide(), FrameSide::response);
        EXPECT_TRUE (editor->getResponseView().isVisible());
        EXPECT_TRUE (editor->getTurnOverButton().getToggleState());
        editor->getTurnOverButton().triggerClick();
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_FALSE (editor->getResponseView().isVisible());
    }
    EXPECT_EQ (savedState (reopened), neverTurned);
    ASSERT_TRUE (drainMessageQueue());
}

TEST (FrameSide, AnOpenWindowTakesTheSideOfARestoredStateOnceAndAnySideButResponseIsThePicture)
{
    QuorlAudioProcessor source;
    source.getFrameSide().set (FrameSide::response);
    const auto turned = savedState (source);

    QuorlAudioProcessor processor;
    auto editor = openEditor (processor);
    std::thread host ([&] { processor.setStateInformation (turned.getData(), (int) turned.getSize()); });
    host.join();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return editor->getResponseView().isVisible(); }));
    // The window's own turn counts afterwards: the poll does not turn it back.
    editor->getResponseView().showSide (FrameSide::picture);
    quorl::test::dispatchMessagesFor (300);
    EXPECT_FALSE (editor->getResponseView().isVisible());
    editor.reset();

    for (const auto* saved : { "picture", "Response", "", "1", "response " })
    {
        SCOPED_TRACE (saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary (turned.getData(), (int) turned.getSize());
        xml->setAttribute ("frameSide", saved);
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
        QuorlAudioProcessor restored;
        restored.setStateInformation (bytes.getData(), (int) bytes.getSize());
        // Trimmed, as every attribute is read.
        EXPECT_EQ (restored.getFrameSide().get(),
                   juce::String (saved).trim() == "response" ? FrameSide::response : FrameSide::picture);
    }
    ASSERT_TRUE (drainMessageQueue());
}

TEST_F (ResponseViewTest, AClickOnThePictureTurnsItOverAndClicksOnTheBackGoToItsControls)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto click = [&] (juce::Point<float> at)
    {
        return juce::MouseEvent (source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(), now, at, now,
                                 1, false);
    };
    // Beside the picture nothing turns.
    editor->mouseUp (click ({ 20.0f, 20.0f }));
    EXPECT_EQ (view().getSide(), FrameSide::picture);
    editor->mouseUp (click (editor->getPictureArea().getCentre()));
    EXPECT_EQ (view().getSide(), FrameSide::response);
    EXPECT_EQ (processor.getFrameSide().get(), FrameSide::response);
    // On the back, the view takes no clicks of its own: they reach its controls, or the window (a file
    // dropped on the frame), which does not turn it back.
    editor->setVisible (true);
    EXPECT_EQ (editor->getComponentAt (editor->getPictureArea().getCentre().toInt()), editor.get());
    editor->mouseUp (click (editor->getPictureArea().getCentre()));
    EXPECT_EQ (view().getSide(), FrameSide::response);
}

// On the back as on the front: every control inside the window, none overlapping another, each read-out
// over its knob; the back's controls inside the picture frame.
TEST_F (ResponseViewTest, TheBacksControlsAreInsideTheFrameNoneOverlapsAndEachReadoutIsOverItsKnob)
{
    processor.getRoomChoice().useUserRoom (twoImpulseRoom());
    ASSERT_TRUE (showsWhatPlays());

    std::vector<std::pair<juce::String, juce::Rectangle<float>>> controls;
    std::vector<std::pair<juce::Rectangle<float>, juce::Rectangle<float>>> readoutsAndKnobs;
    for (int i = 0; i < QuorlAudioProcessorEditor::numKnobs; ++i)
    {
        controls.push_back ({ "knob " + juce::String (i), editor->getKnob (i).getBounds().toFloat() });
        controls.push_back ({ "read-out " + juce::String (i), editor->getReadout (i).getBounds().toFloat() });
    }
    for (auto* front : std::initializer_list<juce::Component*>{
             &editor->getRoomSelector(), &editor->getLoadRoomButton(), &editor->getPreviousRoomButton(),
             &editor->getNextRoomButton(), &editor->getPresetBar(), &editor->getTurnOverButton() })
        controls.push_back ({ front->getTitle(), front->getBounds().toFloat() });

    std::vector<std::pair<juce::String, juce::Rectangle<float>>> back;
    for (int i = 0; i < view().getNumMarkers(); ++i)
        back.push_back ({ view().getMarker (i).getTitle() + " marker", inWindow (view().getMarker (i)) });
    auto& panel = view().getKnobPanel();
    for (int i = 0; i < panel.getNumEntries(); ++i)
    {
        back.push_back ({ panel.getControl (i).getTitle(), inWindow (panel.getControl (i)) });
        if (panel.isSwitch (i))
            continue;
        back.push_back ({ panel.getReadout (i).getTitle(), inWindow (panel.getReadout (i)) });
        readoutsAndKnobs.push_back ({ inWindow (panel.getReadout (i)), inWindow (panel.getKnob (i)) });
    }
    // Two markers, the five shaping parameters and the six that fit the room into a mix.
    ASSERT_EQ (view().getNumMarkers(), 2);
    ASSERT_EQ (panel.getNumEntries(), 11);
    // The view's own bounds stand inside the frame, clear of the large knobs either side.
    EXPECT_TRUE (editor->getPictureArea().contains (inWindow (view())));
    EXPECT_FALSE (inWindow (view()).intersects (editor->getKnob (0).getBounds().toFloat()));
    EXPECT_FALSE (inWindow (view()).intersects (editor->getKnob (1).getBounds().toFloat()));
    for (const auto& [name, bounds] : back)
    {
        EXPECT_TRUE (editor->getPictureArea().contains (bounds)) << name << " at " << bounds.toString();
        EXPECT_TRUE (inWindow (view()).contains (bounds)) << name << " at " << bounds.toString();
    }
    controls.insert (controls.end(), back.begin(), back.end());
    for (size_t a = 0; a < controls.size(); ++a)
    {
        EXPECT_FALSE (controls[a].second.isEmpty()) << controls[a].first;
        EXPECT_TRUE (editor->getLocalBounds().toFloat().contains (controls[a].second)) << controls[a].first;
        for (size_t b = a + 1; b < controls.size(); ++b)
            EXPECT_FALSE (controls[a].second.intersects (controls[b].second))
                << controls[a].first << " overlaps " << controls[b].first;
    }
    for (const auto& [readout, knob] : readoutsAndKnobs)
    {
        EXPECT_LE (readout.getBottom(), knob.getY());
        EXPECT_NEAR (readout.getCentreX(), knob.getCentreX(), 0.01f);
    }
}

// However many parameters the panel holds, in one row or two: every knob, read-out and switch inside it,
// none overlapping another, each read-out over its knob, Tab along each row from each knob to its read-out.
TEST (KnobPanel, LaysOutItsParametersInOneRowOrTwo)
{
    QuorlAudioProcessor processor;
    const KnobPanel::Row shaping{ "start", "reverse", "decay", "damping", "size" };
    const KnobPanel::Row fitting{ "lowcut", "lowcutslope", "highcut", "highcutslope", "sync", "note" };
    const KnobPanel::Row many{ "reverb", "lofi", "input", "width", "preamp", "noise", "flutter", "output" };
    const std::vector<std::vector<KnobPanel::Row>> layouts{
        { { "start" } }, { shaping }, { fitting }, { shaping, fitting }, { fitting, { "reverse" } }, { many, shaping },
    };
    for (const auto& rows : layouts)
    {
        SCOPED_TRACE (testing::Message() << rows.size() << " rows, the first of " << rows.front().size());
        KnobPanel panel (processor.apvts, rows);
        panel.setBounds (0, 0, 298, 128);
        std::vector<const char*> ids;
        for (const auto& row : rows)
            ids.insert (ids.end(), row.begin(), row.end());
        ASSERT_EQ (panel.getNumEntries(), (int) ids.size());
        std::vector<juce::Rectangle<int>> bounds;
        std::set<int> rowsSeen;
        int lastOrder = 0;
        for (int i = 0; i < panel.getNumEntries(); ++i)
        {
            auto& control = panel.getControl (i);
            EXPECT_EQ (juce::String (panel.getDeclaration (i).id), ids[(size_t) i]);
            EXPECT_EQ (control.getTitle(), panel.getDeclaration (i).title);
            EXPECT_TRUE (control.getWantsKeyboardFocus());
            EXPECT_GT (control.getExplicitFocusOrder(), lastOrder);
            lastOrder = control.getExplicitFocusOrder();
            bounds.push_back (control.getBounds());
            rowsSeen.insert (control.getBounds().getCentreY());
            EXPECT_EQ (panel.isSwitch (i), panel.getDeclaration (i).kind == quorl::ParameterKind::onOff);
            if (panel.isSwitch (i))
                continue;
            const auto knob = panel.getKnob (i).getBounds(), readout = panel.getReadout (i).getBounds();
            EXPECT_LE (readout.getBottom(), knob.getY());
            EXPECT_EQ (readout.getCentreX(), knob.getCentreX());
            EXPECT_EQ (panel.getReadout (i).getTitle(), panel.getKnob (i).getTitle() + " value");
            EXPECT_GT (panel.getReadout (i).getExplicitFocusOrder(), lastOrder);
            lastOrder = panel.getReadout (i).getExplicitFocusOrder();
            bounds.push_back (readout);
        }
        for (size_t a = 0; a < bounds.size(); ++a)
        {
            EXPECT_TRUE (panel.getLocalBounds().contains (bounds[a]));
            for (size_t b = a + 1; b < bounds.size(); ++b)
                EXPECT_FALSE (bounds[a].intersects (bounds[b]));
        }
    }

    // Each shows its value as the window does: a cut at its default is off, a choice by its name (the
    // cuts' read-outs are tested below).
    KnobPanel panel (processor.apvts, { { "start", "lowcut", "highcut", "lowcutslope", "note" } });
    const char* const shown[] = { "0.00 ms", "Off", "Off", "12 dB/oct", "1/16" };
    for (int i = 0; i < panel.getNumEntries(); ++i)
        EXPECT_EQ (panel.getReadout (i).getText(), juce::String (shown[i])) << panel.getDeclaration (i).id;

    // A switch turns its parameter on and off, and follows it.
    {
        KnobPanel switches (processor.apvts, { { "reverse" } });
        auto& reverse = switches.getSwitch (0);
        EXPECT_FALSE (reverse.getToggleState());
        reverse.triggerClick();
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_EQ (processor.apvts.getRawParameterValue ("reverse")->load(), 1.0f);
        setParameter (processor, "reverse", 0.0f);
        EXPECT_FALSE (reverse.getToggleState());
    }

    // A choice's knob steps through its choices, its read-out naming the one it stands at; a name typed
    // there chooses it.
    KnobPanel rooms (processor.apvts, { { "space" } });
    ASSERT_EQ (rooms.getNumEntries(), 1);
    EXPECT_EQ (rooms.getReadout (0).getText(), juce::String (quorl::roomDisplayNames[0]));
    EXPECT_TRUE (rooms.getKnob (0).keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (processor.apvts.getRawParameterValue ("space")->load(), 1.0f);
    EXPECT_EQ (rooms.getReadout (0).getText(), juce::String (quorl::roomDisplayNames[1]));
    rooms.getReadout (0).setText (quorl::roomDisplayNames[14], juce::sendNotificationSync);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("space")->load(), 14.0f);
    EXPECT_EQ (rooms.getReadout (0).getText(), juce::String (quorl::roomDisplayNames[14]));
}

// A cut's read-out says "Off" at its default and the cutoff in whole hertz elsewhere; "off" typed there
// turns the cut off, a number sets the cutoff, with or without its unit.
TEST (KnobPanel, ACutsReadoutSaysOffAtItsDefaultAndTakesOffTyped)
{
    QuorlAudioProcessor processor;
    KnobPanel panel (processor.apvts, { { "lowcut", "highcut" } });
    ASSERT_EQ (panel.getNumEntries(), 2);
    auto& lowCut = panel.getReadout (0);
    EXPECT_EQ (lowCut.getText(), juce::String ("Off"));
    EXPECT_EQ (panel.getReadout (1).getText(), juce::String ("Off"));

    lowCut.setText ("150 Hz", juce::sendNotificationSync);
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("lowcut")->load(), 150.0f, 0.01f);
    EXPECT_EQ (lowCut.getText(), juce::String ("150 Hz"));
    setParameter (processor, "highcut", 8000.5f);
    EXPECT_EQ (panel.getReadout (1).getText(), juce::String ("8001 Hz"));

    lowCut.setText ("off", juce::sendNotificationSync);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("lowcut")->load(), 20.0f);
    EXPECT_EQ (lowCut.getText(), juce::String ("Off"));
}
