// The built VST3 as a host sees it through JUCE's VST3 hosting: its description, parameters, layouts,
// saved state and audio, compared with the product's processor where the two must agree.
#include "HostedPlugins.h"
#include "presets/Presets.h"
#include "support/HostileXml.h"
#include "MessagePump.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>
#include <optional>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>
#include <set>
#include <stdexcept>

using Set = juce::AudioChannelSet;
using quorl::host::normalised;

namespace
{
constexpr juce::uint32 bypassId = 0x62797073; // 'byps', the wrapper's own bypass parameter

// Hosts keep automation under these IDs: the 31-bit hash of the string ID.
juce::uint32 expectedVst3ParameterId (const juce::String& stringId)
{
    juce::uint32 hash = 0;
    for (auto p = stringId.getCharPointer(); ! p.isEmpty();)
        hash = hash * 31u + (juce::uint32) p.getAndAdvance();
    return hash & 0x7fffffffu;
}

juce::uint32 vst3IdOf (const juce::AudioProcessorParameter& parameter)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    return hosted != nullptr ? (juce::uint32) hosted->getParameterID().getLargeIntValue() : 0u;
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

// The state the VST3 component hands a host for its project.
juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    auto* component = componentOf (instance);
    if (component == nullptr)
        return {};
    Steinberg::MemoryStream stream;
    if (component->getState (&stream) != Steinberg::kResultOk)
        return {};
    return { stream.getData(), (size_t) stream.getSize() };
}

// JUCE's VST3 component state: processor state, eight zero bytes, the private data as a value tree, its
// size as a 64-bit number, then the text "JUCEPrivateData".
struct SplitComponentState
{
    juce::MemoryBlock processorState;
    juce::ValueTree privateData;
    bool valid = false;
};

SplitComponentState split (const juce::MemoryBlock& state)
{
    static const juce::String marker ("JUCEPrivateData");
    const auto markerSize = (size_t) marker.length();
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto size = state.getSize();
    SplitComponentState result;
    if (size < markerSize + 16)
        return result;
    if (juce::String::createStringFromData (bytes + size - markerSize, (int) markerSize) != marker)
        return result;

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - markerSize - 8, 8);
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
    const auto privateStart = size - markerSize - 8 - (size_t) privateSize;

    result.processorState = juce::MemoryBlock (bytes, privateStart - 8);
    result.privateData = juce::ValueTree::readFromData (bytes + privateStart, (size_t) privateSize);
    result.valid = true;
    return result;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& processorState)
{
    return juce::AudioProcessor::getXmlFromBinary (processorState.getData(), (int) processorState.getSize());
}

juce::AudioProcessor::BusesLayout layoutOf (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& instance, const char* stringId)
{
    for (auto* parameter : instance.getParameters())
        if (vst3IdOf (*parameter) == expectedVst3ParameterId (stringId))
            return parameter;
    ADD_FAILURE() << "no hosted parameter for " << stringId;
    return nullptr;
}

} // namespace

TEST (Vst3Host, Description)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, quorl::host::vst3Bundle().getFullPathName());
    ASSERT_EQ (types.size(), 1);

    const auto& d = *types[0];
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Quorl");
    EXPECT_EQ (d.manufacturerName, "Olvane");
    EXPECT_EQ (d.version, JucePlugin_VersionString);
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
#if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 describes a bundle from its moduleinfo.json, which holds no channel counts.
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 0);
#else
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
#endif

    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST (Vst3Host, EveryParameterInHostOrderThenTheWrappersBypass)
{
    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (quorl::parameterDeclarations) + 1);
    // The eleven of every release keep their places; what came later follows them.
    const juce::StringArray hostOrder{ "Reverb", "Lo-Fi",  "Input", "PreDelay", "Length", "Width",
                                       "Preamp", "Noise",  "Flutter", "Space",  "Output", "Start",
                                       "Reverse", "Decay", "Damping", "Size" };
    for (int i = 0; i < hostOrder.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (64), hostOrder[i]) << i;

    for (int i = 0; i < (int) std::size (quorl::parameterDeclarations); ++i)
    {
        const auto& spec = quorl::parameterDeclarations[i];
        const auto& parameter = *parameters[i];
        SCOPED_TRACE (spec.id);
        EXPECT_EQ (parameter.getName (64), spec.name);
        EXPECT_NEAR (parameter.getDefaultValue(), normalised (spec.id, spec.defaultValue), 1.0e-6);
        EXPECT_NEAR (parameter.getValue(), normalised (spec.id, spec.defaultValue), 1.0e-6);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_EQ (parameter.isDiscrete(),
                   spec.kind == quorl::ParameterKind::choice || spec.kind == quorl::ParameterKind::onOff);
        if (spec.kind == quorl::ParameterKind::onOff)
        {
            EXPECT_EQ (parameter.getNumSteps(), 2); // a toggle: off and on
            EXPECT_EQ (parameter.getText (0.0f, 16), "Off");
            EXPECT_EQ (parameter.getText (1.0f, 16), "On");
        }
        EXPECT_EQ (vst3IdOf (parameter), expectedVst3ParameterId (spec.id));
    }

    const auto& bypass = *parameters.getLast();
    EXPECT_EQ (plugin->getBypassParameter(), &bypass);
    EXPECT_EQ (bypass.getName (64), "Bypass");
    EXPECT_EQ (vst3IdOf (bypass), bypassId);
    EXPECT_EQ (bypass.getDefaultValue(), 0.0f);

    std::set<juce::uint32> ids;
    for (auto* parameter : parameters)
        ids.insert (vst3IdOf (*parameter));
    EXPECT_EQ ((int) ids.size(), parameters.size()) << "VST3 parameter IDs must be unique";
}

TEST (Vst3Host, ParameterIdsAreTheNumbersSavedProjectsHold)
{
    // Worked by hand from the hashing rule, so the plug-in is held to numbers rather than to the helper
    // above; the helper, checked against the plug-in for every parameter, is held to them that way.
    struct Case
    {
        int index;
        juce::uint32 expected;
    };
    const Case cases[] = { { 1, 0x0032C586u },    // "lofi"
                           { 0, 0x484EE9D2u },    // "reverb": 0xC84EE9D2 before bit 31 is cleared
                           { 3, 0x331434C0u },    // "predelay": 0xB31434C0
                           { 10, 0x44111901u } }; // "output": 0xC4111901

    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ (vst3IdOf (*plugin->getParameters()[c.index]), c.expected)
            << quorl::parameterDeclarations[c.index].id;
}

TEST (Vst3Host, AcceptsMonoOrStereoIntoStereoOnly)
{
    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    const auto before = plugin->getBusesLayout();

    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        { "mono -> stereo", Set::mono(), Set::stereo(), true },
        { "stereo -> stereo", Set::stereo(), Set::stereo(), true },
        { "stereo -> mono", Set::stereo(), Set::mono(), false },
        { "mono -> mono", Set::mono(), Set::mono(), false },
        { "LCR -> stereo", Set::createLCR(), Set::stereo(), false },
        { "stereo -> 5.1", Set::stereo(), Set::create5point1(), false },
        { "5.1 -> stereo", Set::create5point1(), Set::stereo(), false },
        { "5.1 -> 5.1", Set::create5point1(), Set::create5point1(), false },
        { "7.1 -> 7.1", Set::create7point1(), Set::create7point1(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted) << c.name;

    EXPECT_TRUE (plugin->getBusesLayout() == before) << "asking must not change the layout";
    EXPECT_TRUE (plugin->setBusesLayout (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 1);
    EXPECT_FALSE (plugin->setBusesLayout (layoutOf (Set::create5point1(), Set::create5point1())));
}

TEST (Vst3Host, StateSavedByOneInstanceRestoresIntoAnother)
{
    struct Setting
    {
        const char* id;
        float value;
    };
    const Setting settings[] = { { "reverb", 35 },  { "lofi", 80 },  { "input", -6 },   { "predelay", 120 },
                                 { "length", 40 },  { "width", 25 }, { "preamp", 9 },   { "noise", 15 },
                                 { "flutter", 60 }, { "space", 12 }, { "output", 4.5f } };

    auto saved = quorl::host::loadVst3();
    ASSERT_NE (saved, nullptr);
    for (const auto& s : settings)
    {
        if (auto* parameter = hostedParameter (*saved, s.id))
            parameter->setValueNotifyingHost (normalised (s.id, s.value));
    }
    ASSERT_NE (saved->getBypassParameter(), nullptr);
    saved->getBypassParameter()->setValueNotifyingHost (1.0f);

    juce::MemoryBlock project;
    saved->getStateInformation (project);

    auto restored = quorl::host::loadVst3();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (project.getData(), (int) project.getSize());

    for (const auto& s : settings)
    {
        if (auto* parameter = hostedParameter (*restored, s.id))
        {
            EXPECT_NEAR (parameter->getValue(), normalised (s.id, s.value), 1.0e-6) << s.id;
        }
    }
    EXPECT_EQ (restored->getBypassParameter()->getValue(), 1.0f) << "the bypass travels in JUCE's private trailer";

    // The component of the restored instance saves the same parameter state again.
    const auto original = split (componentState (*saved));
    const auto again = split (componentState (*restored));
    ASSERT_TRUE (original.valid);
    ASSERT_TRUE (again.valid);
    const auto originalXml = xmlOf (original.processorState);
    const auto againXml = xmlOf (again.processorState);
    ASSERT_NE (originalXml, nullptr);
    ASSERT_NE (againXml, nullptr);
    EXPECT_TRUE (originalXml->isEquivalentTo (againXml.get(), false));
}

TEST (Vst3Host, ComponentStateIsTheProcessorStateWithJucesTrailer)
{
    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    hostedParameter (*plugin, "space")->setValueNotifyingHost (normalised ("space", 27));
    juce::MemoryBlock flushed;
    plugin->getStateInformation (flushed); // hands pending edits to the plug-in

    const auto state = componentState (*plugin);
    const auto parts = split (state);
    ASSERT_TRUE (parts.valid) << "the state must end with JUCEPrivateData";

    ASSERT_GE (parts.processorState.getSize(), 8u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (parts.processorState.getData()), 0x21324356u)
        << "JUCE's binary container for XML state";
    const auto xml = xmlOf (parts.processorState);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    const auto space = juce::ValueTree::fromXml (*xml).getChildWithProperty ("id", "space");
    EXPECT_EQ ((int) space.getProperty ("value"), 27);

    EXPECT_TRUE (parts.privateData.hasType ("JUCEPrivateData"));
    EXPECT_TRUE (parts.privateData.hasProperty ("Bypass"));
    EXPECT_FALSE ((bool) parts.privateData.getProperty ("Bypass"));
}

TEST (Vst3Host, ProcessesTheSameSamplesAsTheProcessor)
{
    struct Case
    {
        const char* name;
        Set input;
    };
    const Case cases[] = { { "stereo in", Set::stereo() }, { "mono in", Set::mono() } };

    // A short room keeps the run quick; every setting that shapes the sound is away from its default.
    const std::pair<const char*, float> settings[] = { { "space", 27 },    { "reverb", 70 }, { "lofi", 25 },
                                                       { "predelay", 12 }, { "length", 60 }, { "width", 80 },
                                                       { "preamp", 6 },    { "input", 2 },   { "output", -3 } };
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = layoutOf (c.input, Set::stereo());

        // Both start from the same saved state, as a project reopened in a host does: the engine is
        // built for the saved room when playback is prepared.
        QuorlAudioProcessor reference;
        for (const auto& [id, value] : settings)
            quorl::test::setParameter (reference, id, value);
        juce::MemoryBlock state;
        reference.getStateInformation (state);

        auto hosted = quorl::host::loadVst3();
        ASSERT_NE (hosted, nullptr);
        const auto hostState = quorl::host::vst3HostStateWithComponentState (state);
        hosted->setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_NEAR (hostedParameter (*hosted, "space")->getValue(), normalised ("space", 27), 1.0e-6);

        ASSERT_TRUE (reference.setBusesLayout (layout));
        ASSERT_TRUE (hosted->setBusesLayout (layout));
        quorl::test::prepareLikeHost (reference, sampleRate, blockSize);
        hosted->setRateAndBufferSizeDetails (sampleRate, blockSize);
        hosted->prepareToPlay (sampleRate, blockSize);
        ASSERT_EQ (reference.getRoomPlayer().getCurrentRoom().builtInIndex(), 27);

        const auto comparison =
            quorl::host::compareWithReference (reference, *hosted, blockSize, 8, 1000, c.input == Set::mono());

        // Two builds of the same code: only rounding may differ, far below anything audible.
        EXPECT_TRUE (comparison.allFinite);
        EXPECT_LE (comparison.largestDifference, 1.0e-6);
        EXPECT_GT (comparison.energy, 1.0);

        hosted->releaseResources();
        reference.releaseResources();
    }
}

// A project whose state declares a DTD, as a damaged or hostile project file may: the plug-in refuses
// it before JUCE's parser expands it, keeps what it had, plays on, and restores the next good state.
TEST (Vst3Host, AStateDeclaringADtdIsIgnoredAtOnceAndThePlugInPlaysOn)
{
    for (const auto& declaration : quorl::test::hostileXml::declarations())
    {
        SCOPED_TRACE (declaration.what);
        auto hosted = quorl::host::loadVst3();
        ASSERT_NE (hosted, nullptr);
        hostedParameter (*hosted, "reverb")->setValueNotifyingHost (normalised ("reverb", 3));
        hostedParameter (*hosted, "space")->setValueNotifyingHost (normalised ("space", 29));
        hosted->setRateAndBufferSizeDetails (48000.0, 256);
        hosted->prepareToPlay (48000.0, 256);

        const auto bytes = quorl::test::hostileXml::stateBytes (quorl::test::hostileXml::stateDocument (declaration));
        const auto hostState = quorl::host::vst3HostStateWithComponentState ({ bytes.data(), bytes.size() });
        const auto started = juce::Time::getMillisecondCounterHiRes();
        hosted->setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << "ms";

        EXPECT_NEAR (hostedParameter (*hosted, "reverb")->getValue(), normalised ("reverb", 3), 1.0e-6);
        EXPECT_NEAR (hostedParameter (*hosted, "space")->getValue(), normalised ("space", 29), 1.0e-6);
        auto block = quorl::test::makeNoise (2, 256, 3);
        juce::MidiBuffer midi;
        hosted->processBlock (block, midi);
        EXPECT_TRUE (std::isfinite (block.getMagnitude (0, 256)));

        QuorlAudioProcessor reference;
        quorl::test::setParameter (reference, "reverb", 12);
        juce::MemoryBlock good;
        reference.getStateInformation (good);
        const auto goodHostState = quorl::host::vst3HostStateWithComponentState (good);
        hosted->setStateInformation (goodHostState.getData(), (int) goodHostState.getSize());
        EXPECT_NEAR (hostedParameter (*hosted, "reverb")->getValue(), normalised ("reverb", 12), 1.0e-6);
        hosted->releaseResources();
    }
}

TEST (Vst3Host, BypassPassesTheInputThrough)
{
    auto hosted = quorl::host::loadVst3();
    ASSERT_NE (hosted, nullptr);
    hosted->setRateAndBufferSizeDetails (48000.0, 256);
    hosted->prepareToPlay (48000.0, 256);
    hosted->getBypassParameter()->setValueNotifyingHost (1.0f);

    const auto input = quorl::test::makeNoise (2, 256, 7);
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    hosted->processBlock (output, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    hosted->releaseResources();
}

TEST (Vst3Host, ValuesThatAreNotFiniteNumbersNeitherCrashNorReachTheMix)
{
    auto hosted = quorl::host::loadVst3();
    ASSERT_NE (hosted, nullptr);
    hosted->setRateAndBufferSizeDetails (48000.0, 256);
    hosted->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (quorl::host::everySampleStaysFiniteUnderNonFiniteParameterValues (*hosted, 256));
    hosted->releaseResources();
}

TEST (Vst3Host, TellsTheTailOfTheRoomAskedForBeforeAnyAudioIsProcessed)
{
    // Hosts that put plug-ins on silent tracks to sleep ask for the tail as they activate them, and
    // stop processing once the input has been silent that long.
    constexpr double sampleRate = 48000.0;
    constexpr double longestPreDelay = 0.22;
    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    plugin->setRateAndBufferSizeDetails (sampleRate, 512);
    plugin->prepareToPlay (sampleRate, 512);
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 52446 / sampleRate + longestPreDelay, 1e-3) << "the default room";

    auto* space = hostedParameter (*plugin, "space");
    ASSERT_NE (space, nullptr);
    space->setValueNotifyingHost (normalised ("space", 2.0f)); // "Abandoned Shipyard", 8.78 s
    EXPECT_TRUE (quorl::test::dispatchMessagesUntil ([&] { return plugin->getTailLengthSeconds() > 8.78; }, 5000))
        << plugin->getTailLengthSeconds();
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 421596 / sampleRate + longestPreDelay, 1e-3);
    plugin->releaseResources();
}

// The VST3 preset files the build writes, one per factory preset, as a host loads them: the header names
// the component (the class Vst3Module's tests find in the module), and the "Comp" chunk, handed to the
// component as a host hands it a preset's state, sets every parameter to the preset's value. Saved again,
// the component gives back the chunk it was given.
TEST (Vst3Host, EveryFactoryPresetFileSetsThePresetsValues)
{
    const juce::File folder (QUORL_VST3_PRESETS);
    juce::StringArray expectedFiles, files;
    for (const auto& preset : quorl::factoryPresets())
        expectedFiles.add (preset.name + ".vstpreset");
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        files.add (file.getFileName());
    expectedFiles.sort (true);
    files.sort (true);
    EXPECT_EQ (files, expectedFiles);

    for (const auto& preset : quorl::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto file = quorl::host::readVst3Preset (folder.getChildFile (preset.name + ".vstpreset"));
        ASSERT_TRUE (file.has_value());
        EXPECT_EQ (file->classId, "ABCDEF019182FAEB4F6C7661516F726C");

        auto plugin = quorl::host::loadVst3();
        ASSERT_NE (plugin, nullptr);
        hostedParameter (*plugin, "reverb")->setValueNotifyingHost (normalised ("reverb", 3));
        hostedParameter (*plugin, "space")->setValueNotifyingHost (normalised ("space", 29));
        const auto hostState = quorl::host::vst3HostStateWithComponentState (file->componentState);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());

        for (const auto& [id, value] : preset.values)
            EXPECT_NEAR (hostedParameter (*plugin, id.toRawUTF8())->getValue(), normalised (id.toRawUTF8(), value),
                         1e-6)
                << id;
        juce::MemoryBlock flushed;
        plugin->getStateInformation (flushed);
        EXPECT_EQ (componentState (*plugin), file->componentState);
    }
}

// A factory preset a VST3 host loads from its preset menu is the one the plug-in names (the preset bar
// shows what the state saves as the loaded preset), whether its file names it, as today's files do, or
// holds the values alone, as 1.7.0's did; and so is one the host's automation brings the values to.
TEST (Vst3Host, APresetTheHostLoadsOrAutomatesToIsTheOneThePluginNames)
{
    const auto savedPreset = [] (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock flushed;
        plugin.getStateInformation (flushed); // hands pending edits to the plug-in
        const auto xml = xmlOf (split (componentState (plugin)).processorState);
        return std::pair{ xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String ("(no state)"),
                          xml != nullptr && xml->hasAttribute ("presetChanged") };
    };
    const auto& preset = quorl::factoryPresets()[3];
    const auto file = quorl::host::readVst3Preset (juce::File (QUORL_VST3_PRESETS).getChildFile (preset.name + ".vstpreset"));
    ASSERT_TRUE (file.has_value());

    // The file's state as 1.7.0 wrote it: the values, and no word of the preset.
    auto parts = split (file->componentState);
    ASSERT_TRUE (parts.valid);
    auto xml = xmlOf (parts.processorState);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), preset.name);
    xml->removeAttribute ("presetName");
    juce::MemoryBlock valuesOnly;
    juce::AudioProcessor::copyXmlToBinary (*xml, valuesOnly);
    juce::MemoryOutputStream withoutName;
    withoutName << valuesOnly;
    withoutName.writeInt64 (0);
    juce::MemoryOutputStream privateData;
    parts.privateData.writeToStream (privateData);
    withoutName << privateData.getMemoryBlock();
    withoutName.writeInt64 ((juce::int64) privateData.getDataSize());
    withoutName << "JUCEPrivateData";
    const auto oldFile = withoutName.getMemoryBlock();
    ASSERT_TRUE (split (oldFile).valid);
    ASSERT_FALSE (xmlOf (split (oldFile).processorState)->hasAttribute ("presetName"));

    for (const auto* state : { &file->componentState, &oldFile })
    {
        auto plugin = quorl::host::loadVst3();
        ASSERT_NE (plugin, nullptr);
        const auto hostState = quorl::host::vst3HostStateWithComponentState (*state);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_EQ (savedPreset (*plugin), std::pair (preset.name, false));
    }

    auto plugin = quorl::host::loadVst3();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (savedPreset (*plugin), std::pair (juce::String(), false));
    for (const auto& [id, value] : preset.values)
        hostedParameter (*plugin, id.toRawUTF8())->setValueNotifyingHost (normalised (id.toRawUTF8(), value));
    EXPECT_EQ (savedPreset (*plugin), std::pair (preset.name, false));
    auto* width = hostedParameter (*plugin, "width");
    width->setValueNotifyingHost (normalised ("width", 12.0f));
    EXPECT_EQ (savedPreset (*plugin), std::pair (preset.name, true));
    width->setValueNotifyingHost (normalised ("width", preset.values.at ("width")));
    EXPECT_EQ (savedPreset (*plugin), std::pair (preset.name, false));
}
