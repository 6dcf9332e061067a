// States saved by released versions, loaded by today's. Each fixture in tests/fixtures/states was saved
// by the version its name begins with and is never edited: a project saved then must open now, and in
// every later version, to the same values and the same room, and sound as it did (tests/fixtures/renders
// holds each one rendered by its own version). Whoever changes what a state holds adds fixtures saved by
// the new version beside these, each with its render.
#include "presets/Presets.h"
#include "processor/PluginProcessor.h"
#include "rooms/RoomShaping.h"
#include "state/SavedState.h"
#include "support/ProcessorHarness.h"

#include <set>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace quorl::test;

namespace
{
using Kind = quorl::LoadedPreset::Kind;

// What the preset bar shows for a restored project: the preset it loaded, whether the values moved since
// (for a project that loaded none: whether they are off the defaults), and whether loading keeps the mix.
struct PresetShown
{
    Kind kind = Kind::none;
    const char* name = "";
    bool changed = false;
    bool keepsMix = false;
};

struct Fixture
{
    const char* file;
    std::map<std::string, float> values;
    float editorScale;
    int responseFrames; // of the room's file, as shipped (the user's room: as the state holds it)
    PresetShown preset = {};
    // The rooms' responses it plays: 1.6.0's for whatever 1.6.0 could have saved, else today's.
    int responsesRevision = quorl::oldestResponsesRevision;
    bool playsUserRoom = false;
};

// The room's shape a fixture's values ask for; a parameter its version had not yet is at its default.
quorl::RoomShape shapeOf (const Fixture& fixture)
{
    const auto value = [&] (const char* id)
    {
        const auto found = fixture.values.find (id);
        return found != fixture.values.end() ? found->second : quorl::findParameterDeclaration (id)->defaultValue;
    };
    quorl::RoomShape shape;
    shape.lengthPercent = value ("length");
    shape.startMs = value ("start");
    shape.reverse = value ("reverse") > 0.5f;
    shape.decayPercent = value ("decay");
    shape.dampingPercent = value ("damping");
    shape.sizePercent = value ("size");
    return shape;
}

const Fixture fixtures[] = {
    { "1.6.0-defaults.state",
      { { "reverb", 50 },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 20 },
        { "length", 100 },
        { "width", 100 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 0 },
        { "output", 0 } },
      1.0f,
      52446 },
    { "1.6.0-every-parameter-glacier-cathedral.state",
      { { "reverb", 73.5f },
        { "lofi", 41.25f },
        { "input", -7.5f },
        { "predelay", 133 },
        { "length", 62.5f },
        { "width", 35 },
        { "preamp", 9.75f },
        { "noise", 12.5f },
        { "flutter", 66 },
        { "space", 1 },
        { "output", -4.25f } },
      1.5f,
      173557,
      { Kind::none, "", true, false } },
    { "1.6.0-mono-room-coffee-can-echo.state",
      { { "reverb", 20 },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 20 },
        { "length", 40 },
        { "width", 0 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 22 },
        { "output", 3 } },
      0.75f,
      105344,
      { Kind::none, "", true, false } },
    { "1.6.0-96k-room-railway-car-at-the-range-ends.state",
      { { "reverb", 100 },
        { "lofi", 100 },
        { "input", 24 },
        { "predelay", 200 },
        { "length", 1 },
        { "width", 0 },
        { "preamp", 24 },
        { "noise", 100 },
        { "flutter", 100 },
        { "space", 12 },
        { "output", -24 } },
      2.0f,
      129690,
      { Kind::none, "", true, false } },
    { "1.7.0-factory-preset-tape-hall-vocals-keeping-the-mix.state",
      { { "reverb", 27.5f },
        { "lofi", 10 },
        { "input", 0 },
        { "predelay", 60 },
        { "length", 85 },
        { "width", 90 },
        { "preamp", 3 },
        { "noise", 4 },
        { "flutter", 25 },
        { "space", 4 },
        { "output", -3.5f } },
      1.0f,
      75259,
      { Kind::factory, "Tape Hall Vocals", false, true },
      2 },
    { "1.7.0-user-preset-changed-after-loading.state",
      { { "reverb", 42 },
        { "lofi", 12.5f },
        { "input", 1.5f },
        { "predelay", 35 },
        { "length", 70 },
        { "width", 55 },
        { "preamp", 3 },
        { "noise", 4 },
        { "flutter", 22 },
        { "space", 9 },
        { "output", -1 } },
      1.25f,
      66365,
      { Kind::user, "My Bus Verb", true, false },
      2 },
    // The four rooms redesigned in 1.7.0, as 1.6.0 saved them: they play as 1.6.0 played them.
    { "1.6.0-carpeted-closet-narrow.state",
      { { "reverb", 65 },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 15 },
        { "length", 100 },
        { "width", 40 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 18 },
        { "output", 2 } },
      1.0f,
      61114,
      { Kind::none, "", true, false } },
    { "1.6.0-foam-whisper-room-otherwise-defaults.state",
      { { "reverb", 50 },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 20 },
        { "length", 100 },
        { "width", 100 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 19 },
        { "output", 0 } },
      1.0f,
      92145,
      { Kind::none, "", true, false } },
    { "1.6.0-matchbox-chamber-crushed.state",
      { { "reverb", 70.00000f },
        { "lofi", 60.00000381469727f },
        { "input", 0 },
        { "predelay", 8 },
        { "length", 100 },
        { "width", 70 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 30.00000190734863f },
        { "space", 29 },
        { "output", 0 } },
      1.0f,
      80572,
      { Kind::none, "", true, false } },
    { "1.6.0-plastic-bucket-driven-shorter.state",
      { { "reverb", 60.00000381469727f },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 12 },
        { "length", 80 },
        { "width", 100 },
        { "preamp", 8 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 24 },
        { "output", 0 } },
      1.0f,
      100134,
      { Kind::none, "", true, false } },
    // A user's room, which only 1.7.0 saves: its project is 1.7.0's, and the bucket under it today's.
    { "1.7.0-user-room-over-plastic-bucket.state",
      { { "reverb", 80 },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 5 },
        { "length", 100 },
        { "width", 100 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 24 },
        { "output", 0 } },
      1.0f,
      0,
      { Kind::none, "", true, false },
      2,
      true },
    // A true-stereo room of the user's, shaped and cut, which 1.8.0 is the first to play.
    { "1.8.0-true-stereo-user-room-shaped-and-cut.state",
      { { "reverb", 70 },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 30 },
        { "length", 100 },
        { "width", 80 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 3 },
        { "output", 0 },
        { "start", 12 },
        { "reverse", 0 },
        { "decay", 140 },
        { "damping", 35 },
        { "size", 85 },
        { "lowcut", 150 },
        { "highcut", 8000 },
        { "lowcutslope", 1 },
        { "highcutslope", 0 },
        { "sync", 0 },
        { "note", 7 } },
      1.0f,
      0,
      { Kind::none, "", true, false },
      2,
      true },
    // A built-in room reversed, cut and behind a pre-delay in time with the song (120 BPM in the renderer).
    { "1.8.0-reverse-swell-synced-predelay-glacier-cathedral.state",
      { { "reverb", 60.00000381469727f },
        { "lofi", 0 },
        { "input", 0 },
        { "predelay", 20 },
        { "length", 60 },
        { "width", 100 },
        { "preamp", 0 },
        { "noise", 0 },
        { "flutter", 0 },
        { "space", 1 },
        { "output", 0 },
        { "start", 0 },
        { "reverse", 1 },
        { "decay", 100 },
        { "damping", 0 },
        { "size", 100 },
        { "lowcut", 20 },
        { "highcut", 5000.00048828125f },
        { "lowcutslope", 0 },
        { "highcutslope", 1 },
        { "sync", 1 },
        { "note", 4 } },
      1.0f,
      173557,
      { Kind::none, "", true, false },
      2 },
};

juce::MemoryBlock fixtureBytes (const char* file)
{
    juce::MemoryBlock bytes;
    juce::File (QUORL_STATE_FIXTURES).getChildFile (file).loadFileAsData (bytes);
    return bytes;
}

// The state as saved again today: the same, with the revision of the responses it plays on its root.
juce::MemoryBlock withResponsesRevision (const juce::MemoryBlock& state, int revision)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return {};
    xml->setAttribute ("responsesRevision", revision);
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
    return bytes;
}

// The same as a processor saves it again, with the parameters it was saved without (by an earlier
// release), which load at their defaults: JUCE adds them after the others, in the order of their IDs,
// and leaves their value out while it is the default.
juce::MemoryBlock savedAgainByAProcessor (const juce::MemoryBlock& state, int revision)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return {};
    xml->setAttribute ("responsesRevision", revision);
    std::set<juce::String> missing;
    for (const auto& declaration : quorl::parameterDeclarations)
        if (xml->getChildByAttribute ("id", declaration.id) == nullptr)
            missing.insert (declaration.id);
    int after = 0; // the state's own elements follow the parameters
    for (auto* child : xml->getChildIterator())
        after += child->hasTagName ("PARAM") ? 1 : 0;
    for (const auto& id : missing)
    {
        auto* parameter = new juce::XmlElement ("PARAM");
        parameter->setAttribute ("id", id);
        xml->insertChildElement (parameter, after++);
    }
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
    return bytes;
}
} // namespace

TEST (SavedStates, EveryReleasedVersionsStateLoadsToItsValuesAndPlaysItsRoom)
{
    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.file);
        const auto bytes = fixtureBytes (fixture.file);
        ASSERT_GT (bytes.getSize(), 8u);

        QuorlAudioProcessor processor;
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        for (const auto& [id, value] : fixture.values)
            EXPECT_EQ (processor.apvts.getRawParameterValue (id)->load(), value) << id;
        // What came after the fixture's version is at its default: such a state sounds as it did.
        for (const auto& declaration : quorl::parameterDeclarations)
            if (fixture.values.count (declaration.id) == 0)
                EXPECT_EQ (processor.apvts.getRawParameterValue (declaration.id)->load(), declaration.defaultValue)
                    << declaration.id;
        EXPECT_TRUE (processor.getRoomPlayer().getShape() == shapeOf (fixture));
        EXPECT_EQ (processor.getEditorScale().get(), fixture.editorScale);
        // Every released version's window showed the picture alone.
        EXPECT_EQ (processor.getFrameSide().get(), quorl::FrameSide::picture);
        const auto& loaded = processor.getPresets().getLoadedPreset();
        EXPECT_EQ (loaded.getIdentity().kind, fixture.preset.kind);
        EXPECT_EQ (loaded.getIdentity().name, fixture.preset.name);
        EXPECT_EQ (loaded.isChanged (processor.apvts), fixture.preset.changed);
        EXPECT_EQ (loaded.keepsMix(), fixture.preset.keepsMix);
        EXPECT_EQ (processor.getRoomChoice().getResponsesRevision(), fixture.responsesRevision);
        EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().playing, fixture.playsUserRoom);

        prepareLikeHost (processor, 48000.0, 256);
        const auto room = fixture.playsUserRoom ? quorl::RoomId::userRoom()
                                                : quorl::RoomId::builtIn ((int) fixture.values.at ("space"));
        EXPECT_TRUE (processor.getRoomPlayer().getCurrentRoom() == room);
        const int playingFrames = processor.getRoomPlayer().getPlayingResponseFrames();
        ASSERT_GT (playingFrames, 0);
        const int responseFrames =
            fixture.playsUserRoom ? processor.getRoomChoice().getUserRoom()->response.getNumSamples() : fixture.responseFrames;
        EXPECT_EQ (playingFrames, quorl::shapedLength (responseFrames, 48000.0, shapeOf (fixture)));

        auto block = impulseBlock (2, 256, 0.5f);
        process (processor, block);
        // Twenty blocks on, or the last block of a shorter room.
        const int lastBlock = std::min (19, playingFrames / 256 - 1);
        for (int i = 0; i <= lastBlock; ++i)
        {
            auto silence = juce::AudioBuffer<float> (2, 256);
            silence.clear();
            process (processor, silence);
            if (i == lastBlock)
            {
                EXPECT_GT (rms (silence, 0), 0.0) << "the room rings on after the impulse";
            }
        }

        // Saved again, the state is the same bytes but for the revision of the responses it plays, which
        // every state now names, and the parameters that came after its version, at their defaults:
        // nothing is lost or added on the way through.
        juce::MemoryBlock again;
        processor.getStateInformation (again);
        EXPECT_EQ (again, savedAgainByAProcessor (bytes, fixture.responsesRevision));
    }
}

// Each fixture read by the state's own reader, without a processor: what it records, and written again to
// the bytes a processor saves for it.
TEST (SavedStates, EveryReleasedVersionsStateReadsAndWritesThroughTheStateFormat)
{
    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.file);
        const auto bytes = fixtureBytes (fixture.file);
        const auto state = quorl::readSavedState (bytes.getData(), (int) bytes.getSize());
        ASSERT_TRUE (state.has_value());
        for (const auto& [id, value] : fixture.values)
        {
            const auto entry = state->parameters.getChildWithProperty ("id", juce::String (id));
            ASSERT_TRUE (entry.isValid()) << id;
            EXPECT_EQ ((float) entry.getProperty ("value"), value) << id;
        }
        EXPECT_EQ ((float) state->editorScale, fixture.editorScale);
        EXPECT_EQ (state->frameSide, quorl::FrameSide::picture);
        EXPECT_EQ (state->preset.name, juce::String (fixture.preset.name));
        EXPECT_EQ (state->preset.isUser, fixture.preset.kind == Kind::user);
        EXPECT_EQ (state->preset.keepsMix, fixture.preset.keepsMix);
        EXPECT_EQ (state->responsesRevision, fixture.responsesRevision);
        ASSERT_EQ (state->userRooms.size(), fixture.playsUserRoom ? 1u : 0u);
        if (fixture.playsUserRoom)
        {
            EXPECT_TRUE (state->userRooms.front().playing);
            EXPECT_TRUE (state->userRooms.front().fileName.isNotEmpty());
            EXPECT_TRUE (state->userRooms.front().audio.isNotEmpty());
        }

        EXPECT_EQ (quorl::writeSavedState (*state), withResponsesRevision (bytes, fixture.responsesRevision));
    }
}

namespace
{
std::optional<juce::AudioBuffer<float>> readWav (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

// Every state fixture as the version that saved it rendered it (tests/fixtures/renders, made once with
// that release's quorl-render: the hit in render-input.wav, "--set noise=0" for no hiss, "--bits 32f",
// a tail reaching past the pre-delay into the room), rendered again the same way by today's renderer.
TEST (SavedStateRenders, EveryReleasedVersionsStateSoundsAsThatVersionRenderedIt)
{
    const juce::File states (QUORL_STATE_FIXTURES);
    const auto input = states.getSiblingFile ("render-input.wav");
    double inputRate = 0;
    const auto hit = readWav (input, inputRate);
    ASSERT_TRUE (hit.has_value());

    const juce::TemporaryFile output (".wav");
    const auto files = states.findChildFiles (juce::File::findFiles, false, "*.state");
    ASSERT_EQ (files.size(), (int) std::size (fixtures));
    for (const auto& state : files)
    {
        SCOPED_TRACE (state.getFileName());
        double rate = 0;
        const auto committed = readWav (
            states.getSiblingFile ("renders").getChildFile (state.getFileNameWithoutExtension() + ".wav"), rate);
        ASSERT_TRUE (committed.has_value()) << "every state has the render its own version made";
        ASSERT_EQ (rate, inputRate);

        // The same length again: the input and the tail after it.
        const int tailFrames = committed->getNumSamples() - hit->getNumSamples();
        juce::ChildProcess render;
        ASSERT_TRUE (render.start (juce::StringArray{ QUORL_RENDER_PATH, input.getFullPathName(),
                                                      output.getFile().getFullPathName(), "--state",
                                                      state.getFullPathName(), "--set", "noise=0", "--bits", "32f",
                                                      "--tail", juce::String (tailFrames / rate, 9), "--quiet" }));
        const auto said = render.readAllProcessOutput();
        ASSERT_TRUE (render.waitForProcessToFinish (60000));
        ASSERT_EQ (render.getExitCode(), 0u) << said;

        double todayRate = 0;
        const auto today = readWav (output.getFile(), todayRate);
        ASSERT_TRUE (today.has_value());
        ASSERT_EQ (today->getNumChannels(), committed->getNumChannels());
        ASSERT_EQ (today->getNumSamples(), committed->getNumSamples());
        const float peak = committed->getMagnitude (0, committed->getNumSamples());
        ASSERT_GT (peak, 0.0f);
        float largestDifference = 0;
        for (int c = 0; c < committed->getNumChannels(); ++c)
            for (int i = 0; i < committed->getNumSamples(); ++i)
                largestDifference =
                    std::max (largestDifference, std::abs (today->getSample (c, i) - committed->getSample (c, i)));
        EXPECT_LE (largestDifference, 1.0e-6f * peak) << largestDifference / peak << " of the peak";
    }
}

// Preset files saved by released versions, read by today's to the same values: users keep them for years
// and carry them between machines. Never edited, as the states above.
TEST (SavedPresets, EveryReleasedVersionsPresetFileReadsToItsValues)
{
    struct PresetFixture
    {
        const char* file;
        std::map<juce::String, float> values;
        int roomChannels = 0; // of the user's room it carries; 0 for none
    };
    const PresetFixture fixtures[] = {
        { "1.7.0-Every Knob Off Home.quorlpreset",
          { { "reverb", 61 },
            { "lofi", 33.5f },
            { "input", -4 },
            { "predelay", 88 },
            { "length", 45.5f },
            { "width", 20 },
            { "preamp", 6.5f },
            { "noise", 7 },
            { "flutter", 48 },
            { "space", 26 },
            { "output", 2.5f } } },
        // Every parameter 1.8.0 has, and a true-stereo room of the user's carried in the file.
        { "1.8.0-Four Path Swell.quorlpreset",
          { { "reverb", 64 },      { "lofi", 0 },     { "input", 0 },       { "predelay", 12 },
            { "length", 80 },      { "width", 90 },   { "preamp", 0 },      { "noise", 0 },
            { "flutter", 0 },      { "space", 12 },   { "output", 0 },      { "start", 4 },
            { "reverse", 1 },      { "decay", 160 },  { "damping", 25 },    { "size", 120 },
            { "lowcut", 180 },     { "highcut", 9500 }, { "lowcutslope", 1 }, { "highcutslope", 0 },
            { "sync", 1 },         { "note", 10 } },
          4 },
    };
    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.file);
        const auto preset =
            quorl::readPresetFile (juce::File (QUORL_STATE_FIXTURES).getSiblingFile ("presets").getChildFile (fixture.file));
        ASSERT_TRUE (preset.has_value());
        // Parameters newer than the file take their defaults.
        auto expected = fixture.values;
        for (const auto& declaration : quorl::parameterDeclarations)
            expected.emplace (declaration.id, declaration.defaultValue);
        EXPECT_EQ (preset->values, expected);
        ASSERT_EQ (preset->room.has_value(), fixture.roomChannels > 0);
        if (preset->room.has_value())
        {
            const auto room = quorl::decodeSavedUserRoom (*preset->room);
            ASSERT_NE (room.room, nullptr) << room.error;
            EXPECT_EQ (room.room->response.getNumChannels(), fixture.roomChannels);
            EXPECT_EQ (room.room->sampleRate, 48000.0);
        }

        QuorlAudioProcessor processor;
        quorl::applyPreset (*preset, processor.apvts, false);
        for (const auto& [id, value] : fixture.values)
        {
            const auto applied = processor.apvts.getRawParameterValue (id)->load();
            // A cut's cutoff reaches the host through its octave scale, which gives it back to the float.
            if (quorl::findParameterDeclaration (id)->kind == quorl::ParameterKind::cutoff)
                EXPECT_FLOAT_EQ (applied, value) << id;
            else
                EXPECT_EQ (applied, value) << id;
        }
    }
}
