// The built LV2 bundle loaded through JUCE's LV2 hosting (lilv), as Linux hosts load it.
#include "HostedPlugins.h"
#include "rooms/RoomTable.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using quorl::host::normalised;

namespace
{
// JUCE's LV2 hosting names a control port's parameter "sym:" and the port's symbol.
juce::AudioProcessorParameter* portParameter (juce::AudioPluginInstance& instance, const char* symbol)
{
    for (auto* parameter : instance.getParameters())
        if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == "sym:" + juce::String (symbol))
                return parameter;
    ADD_FAILURE() << "no control port " << symbol;
    return nullptr;
}

// Everything that shapes the sound at once, away from its default. Room and length are left out:
// a change of either builds a new engine, which the hosted plug-in and the reference would do at
// different times.
const std::vector<std::pair<const char*, float>> settings = { { "reverb", 70 }, { "lofi", 25 },  { "predelay", 12 },
                                                              { "width", 80 },  { "preamp", 6 }, { "input", 2 },
                                                              { "output", -3 } };

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// JUCE's LV2 hosting builds a new instance from the old one's state whenever it prepares, and the
// plug-in takes a restored state's values over the ports it finds at the next cycle: values are set
// once it plays, as in a host.
void prepare (juce::AudioPluginInstance& hosted)
{
    hosted.setRateAndBufferSizeDetails (sampleRate, blockSize);
    hosted.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    hosted.processBlock (silence, midi);
}

void setThroughHost (juce::AudioPluginInstance& hosted, const std::vector<std::pair<const char*, float>>& values)
{
    for (const auto& [id, value] : values)
        if (auto* parameter = portParameter (hosted, id))
            parameter->setValueNotifyingHost (normalised (id, value));
}

void runSilence (juce::AudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        silence.clear();
        processor.processBlock (silence, midi);
    }
}

// The reference processor with the given values, prepared. A second of silence through both lets
// the hosted plug-in's gains finish gliding to values that reached it as it ran; then both hear noise.
quorl::host::OutputComparison compareSettled (juce::AudioPluginInstance& hosted,
                                              const std::vector<std::pair<const char*, float>>& values, int firstSeed)
{
    QuorlAudioProcessor reference;
    for (const auto& [id, value] : values)
        quorl::test::setParameter (reference, id, value);
    quorl::test::prepareLikeHost (reference, sampleRate, blockSize);
    EXPECT_NE (reference.getRoomPlayer().getPlayingResponseFrames(), 0);

    runSilence (hosted, 100);
    runSilence (reference, 100);
    return quorl::host::compareWithReference (reference, hosted, blockSize, 6, firstSeed, false);
}
} // namespace

TEST (Lv2Host, LoadsUnderItsIdentity)
{
    auto plugin = quorl::host::loadLv2();
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.name, "Quorl");
    EXPECT_EQ (description.manufacturerName, "Olvane");
    EXPECT_EQ (description.fileOrIdentifier, "https://olvane.audio/plugins/quorl");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    juce::StringArray names;
    for (auto* parameter : plugin->getParameters())
        names.add (parameter->getName (64));
    // Every parameter plus the wrapper's bypass, each once.
    EXPECT_EQ (names.size(), (int) std::size (quorl::parameterDeclarations) + 1) << names.joinIntoString (", ");
    for (const auto& spec : quorl::parameterDeclarations)
        EXPECT_TRUE (names.contains (spec.name)) << spec.name << " in " << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("Bypass")) << names.joinIntoString (", ");
}

TEST (Lv2Host, EveryParameterIsAControlPortShowingItsValueFromTheStart)
{
    auto plugin = quorl::host::loadLv2();
    ASSERT_NE (plugin, nullptr);

    for (const auto& spec : quorl::parameterDeclarations)
    {
        SCOPED_TRACE (spec.id);
        auto* parameter = portParameter (*plugin, spec.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (64), spec.name);
        EXPECT_NEAR (parameter->getDefaultValue(), normalised (spec.id, spec.defaultValue), 1.0e-6);
        EXPECT_NEAR (parameter->getValue(), normalised (spec.id, spec.defaultValue), 1.0e-6);
        // The port's range is the parameter's own, in its own units (rooms are read by name, below).
        if (! parameter->isDiscrete())
        {
            EXPECT_NEAR (parameter->getValueForText (juce::String (spec.minimum)), 0.0f, 1.0e-6);
            EXPECT_NEAR (parameter->getValueForText (juce::String (spec.maximum)), 1.0f, 1.0e-6);
        }
        EXPECT_TRUE (parameter->isAutomatable());
    }
}

TEST (Lv2Host, SpaceListsTheThirtyRoomsByName)
{
    auto plugin = quorl::host::loadLv2();
    ASSERT_NE (plugin, nullptr);
    auto* space = portParameter (*plugin, "space");
    ASSERT_NE (space, nullptr);

    EXPECT_TRUE (space->isDiscrete());
    EXPECT_EQ (space->getNumSteps(), 30);
    EXPECT_EQ (space->getAllValueStrings(), roomNames);
    for (int room = 0; room < 30; ++room)
    {
        EXPECT_EQ (space->getText (normalised ("space", (float) room), 64), roomNames[room]) << room;
        EXPECT_NEAR (space->getValueForText (roomNames[room]), normalised ("space", (float) room), 1.0e-6)
            << roomNames[room];
    }
    EXPECT_EQ (space->getCurrentValueAsText(), "Shallow Cave");

    // A saved room comes back by name.
    prepare (*plugin);
    space->setValueNotifyingHost (normalised ("space", 27));
    runSilence (*plugin, 1);
    juce::MemoryBlock session;
    plugin->getStateInformation (session);
    plugin->releaseResources();

    auto reloaded = quorl::host::loadLv2();
    ASSERT_NE (reloaded, nullptr);
    reloaded->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_EQ (portParameter (*reloaded, "space")->getCurrentValueAsText(), "Tin Can Telephone");
}

TEST (Lv2Host, ProcessesTheSameSamplesAsTheProcessor)
{
    // Both at their defaults: the engine of the default room is built when playback is prepared.
    QuorlAudioProcessor reference;
    quorl::test::prepareLikeHost (reference, sampleRate, blockSize);
    ASSERT_NE (reference.getRoomPlayer().getPlayingResponseFrames(), 0);

    auto hosted = quorl::host::loadLv2();
    ASSERT_NE (hosted, nullptr);
    hosted->setRateAndBufferSizeDetails (sampleRate, blockSize);
    hosted->prepareToPlay (sampleRate, blockSize);

    const auto comparison = quorl::host::compareWithReference (reference, *hosted, blockSize, 6, 2000, false);

    EXPECT_TRUE (comparison.allFinite);
    EXPECT_LE (comparison.largestDifference, 1.0e-6);
    EXPECT_GT (comparison.energy, 1.0);
    hosted->releaseResources();
}

TEST (Lv2Host, ValuesThatAreNotFiniteNumbersNeitherCrashNorReachTheMix)
{
    auto hosted = quorl::host::loadLv2();
    ASSERT_NE (hosted, nullptr);
    hosted->setRateAndBufferSizeDetails (48000.0, 256);
    hosted->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (quorl::host::everySampleStaysFiniteUnderNonFiniteParameterValues (*hosted, 256));
    hosted->releaseResources();
}

TEST (Lv2Host, PortValuesReachTheSound)
{
    auto hosted = quorl::host::loadLv2();
    ASSERT_NE (hosted, nullptr);
    prepare (*hosted);
    setThroughHost (*hosted, settings);

    const auto comparison = compareSettled (*hosted, settings, 3000);
    EXPECT_TRUE (comparison.allFinite);
    EXPECT_LE (comparison.largestDifference, 1.0e-6);
    EXPECT_GT (comparison.energy, 1.0);
    hosted->releaseResources();
}

TEST (Lv2Host, AReloadedInstanceShowsAndPlaysTheSavedValues)
{
    auto saved = quorl::host::loadLv2();
    ASSERT_NE (saved, nullptr);
    prepare (*saved);
    setThroughHost (*saved, settings);
    runSilence (*saved, 1);
    juce::MemoryBlock session;
    saved->getStateInformation (session);
    saved->releaseResources();

    auto reloaded = quorl::host::loadLv2();
    ASSERT_NE (reloaded, nullptr);
    reloaded->setStateInformation (session.getData(), (int) session.getSize());
    for (const auto& [id, value] : settings)
    {
        auto* parameter = portParameter (*reloaded, id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), normalised (id, value), 1.0e-6) << id;
    }

    // The restored values are the plug-in's too, not only the host's.
    prepare (*reloaded);
    const auto comparison = compareSettled (*reloaded, settings, 4000);
    EXPECT_TRUE (comparison.allFinite);
    EXPECT_LE (comparison.largestDifference, 1.0e-6);
    EXPECT_GT (comparison.energy, 1.0);
    reloaded->releaseResources();
}
