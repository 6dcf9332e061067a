#include "rooms/RoomTable.h"
#include "support/ProcessorHarness.h"
#include <gtest/gtest.h>

using namespace quorl::test;

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float min, max, def;
};

// Host order, names, ranges and defaults: saved projects and automation depend on every field.
const ExpectedParameter expectedParameters[] = {
    { "reverb", "Reverb", 0, 100, 50 },     { "lofi", "Lo-Fi", 0, 100, 0 },    { "input", "Input", -24, 24, 0 },
    { "predelay", "PreDelay", 1, 200, 20 }, { "length", "Length", 1, 100, 100 }, { "width", "Width", 0, 100, 100 },
    { "preamp", "Preamp", 0, 24, 0 },       { "noise", "Noise", 0, 100, 0 },   { "flutter", "Flutter", 0, 100, 0 },
    { "space", "Space", 0, 29, 0 },         { "output", "Output", -24, 24, 0 },
};

juce::MemoryBlock saveState (QuorlAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock wrapXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8() + 1);
    out << xml;
    out.writeByte (0);
    return block;
}

int countThreads()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST (Parameters, HostOrderNamesRangesAndDefaults)
{
    QuorlAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().start, expected.min);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().end, expected.max);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().interval, i == 9 ? 1.0f : 0.0f); // "space" steps by choice
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().skew, 1.0f);
        EXPECT_FLOAT_EQ (getParameter (processor, expected.id), expected.def);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
    }

    auto* space = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("space"));
    ASSERT_NE (space, nullptr);
    EXPECT_EQ (space->choices, roomNames);
    EXPECT_EQ (space->choices.size(), 30);
    EXPECT_EQ (space->getCurrentChoiceName(), "Shallow Cave");
}

TEST (Processor, ReportsWhatHostsAsk)
{
    QuorlAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorl");
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.22, 1e-9) << "the longest pre-delay, before any room is built";
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.hasEditor());
}

TEST (State, RoundTripBetweenInstances)
{
    QuorlAudioProcessor source;
    const std::pair<const char*, float> changes[] = { { "reverb", 35.0f }, { "lofi", 80.0f }, { "input", -6.5f },
                                                      { "predelay", 120.0f }, { "length", 42.0f }, { "width", 10.0f },
                                                      { "preamp", 12.0f }, { "noise", 3.0f }, { "flutter", 70.0f },
                                                      { "space", 27.0f }, { "output", 4.0f } };
    for (const auto& [id, value] : changes)
        setParameter (source, id, value);

    QuorlAudioProcessor restored;
    const auto state = saveState (source);
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& [id, value] : changes)
        EXPECT_NEAR (getParameter (restored, id), value, 1e-4f) << id;
    EXPECT_EQ (restored.apvts.getParameter ("space")->getCurrentValueAsText(), "Tin Can Telephone");

    QuorlAudioProcessor fresh, freshCopy;
    const auto freshState = saveState (fresh);
    freshCopy.setStateInformation (freshState.getData(), (int) freshState.getSize());
    for (const auto& p : expectedParameters)
        EXPECT_FLOAT_EQ (getParameter (freshCopy, p.id), p.def) << p.id;
}

TEST (State, SavedBytesAreJucesXmlContainer)
{
    QuorlAudioProcessor processor;
    const auto state = saveState (processor);
    ASSERT_GT (state.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (state.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length + 9, state.getSize());
    EXPECT_EQ (bytes[state.getSize() - 1], 0);
    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    EXPECT_EQ (xml->getNumChildElements(), 11);
}

TEST (State, BadBytesAreIgnoredAndGoodOnesApplied)
{
    const auto validXml = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS>"
                                        "<PARAM id=\"reverb\" value=\"12\"/><PARAM id=\"space\" value=\"27\"/></PARAMS>");
    auto truncatedLength = wrapXml (validXml);
    *reinterpret_cast<juce::uint32*> ((char*) truncatedLength.getData() + 4) = 0;
    auto negativeLength = wrapXml (validXml);
    *reinterpret_cast<juce::int32*> ((char*) negativeLength.getData() + 4) = -5;
    auto foreignMagic = wrapXml (validXml);
    static_cast<char*> (foreignMagic.getData())[0] = 'X';
    const auto eightBytes = juce::MemoryBlock (wrapXml (validXml).getData(), 8);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool applied;
    };
    const Case cases[] = {
        { "valid", wrapXml (validXml), true },
        { "another root name", wrapXml (validXml.replace ("PARAMS", "SOMETHING_ELSE")), true },
        { "foreign magic", foreignMagic, false },
        { "eight bytes", eightBytes, false },
        { "empty", juce::MemoryBlock(), false },
        { "length zero", truncatedLength, false },
        { "negative length", negativeLength, false },
        { "garbage xml", wrapXml ("<<<this is not xml"), false },
        { "plain text", wrapXml ("hello"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorlAudioProcessor processor;
        processor.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_FLOAT_EQ (getParameter (processor, "reverb"), c.applied ? 12.0f : 50.0f);
        EXPECT_FLOAT_EQ (getParameter (processor, "space"), c.applied ? 27.0f : 0.0f);
    }
}

TEST (State, OutOfRangeAndNonNumericValuesAreClampedOrDefaulted)
{
    QuorlAudioProcessor processor;
    const auto bytes = wrapXml ("<PARAMS><PARAM id=\"reverb\" value=\"1000\"/><PARAM id=\"input\" value=\"-99\"/>"
                                "<PARAM id=\"space\" value=\"45\"/><PARAM id=\"width\" value=\"nan\"/>"
                                "<PARAM id=\"noise\" value=\"inf\"/><PARAM id=\"flutter\" value=\"loud\"/></PARAMS>");
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (getParameter (processor, "reverb"), 100.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "input"), -24.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "space"), 29.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "width"), 100.0f) << "a non-finite value is ignored";
    EXPECT_FLOAT_EQ (getParameter (processor, "noise"), 0.0f) << "a non-finite value is ignored";
    EXPECT_FLOAT_EQ (getParameter (processor, "flutter"), 0.0f) << "text reads as 0";
    for (const auto& p : expectedParameters)
    {
        const float v = getParameter (processor, p.id);
        EXPECT_TRUE (std::isfinite (v)) << p.id;
        EXPECT_GE (v, p.min) << p.id;
        EXPECT_LE (v, p.max) << p.id;
    }
}

TEST (State, FuzzedBytesNeverCrashOrLeaveValuesOutOfRange)
{
    QuorlAudioProcessor reference;
    setParameter (reference, "reverb", 77.0f);
    setParameter (reference, "space", 13.0f);
    const auto valid = saveState (reference);

    juce::Random random (20261214);
    QuorlAudioProcessor processor;
    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock bytes;
        if (iteration % 3 == 0)
        {
            bytes.setSize ((size_t) random.nextInt (64));
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) random.nextInt (256);
        }
        else
        {
            bytes = valid;
            const int mutations = 1 + random.nextInt (8);
            for (int m = 0; m < mutations; ++m)
                bytes[(size_t) random.nextInt ((int) bytes.getSize())] = (char) random.nextInt (256);
            if (random.nextBool())
                bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize()));
        }

        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        for (const auto& p : expectedParameters)
        {
            const float v = getParameter (processor, p.id);
            ASSERT_TRUE (std::isfinite (v) && v >= p.min && v <= p.max) << p.id << " = " << v << " at " << iteration;
        }
    }
}

TEST (Buses, AcceptsMonoOrStereoIntoStereoOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::stereo(), true },         { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },        { Set::mono(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false }, { Set::stereo(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },    { Set::createLCR(), Set::stereo(), false },
    };

    QuorlAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    const std::pair<Set, bool> sideChains[] = { { Set::disabled(), true }, { Set::mono(), true },
                                                { Set::stereo(), true }, { Set::create5point1(), false } };
    for (const auto& [sideChain, accepted] : sideChains)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::stereo());
        layout.inputBuses.add (sideChain);
        layout.outputBuses.add (Set::stereo());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), accepted) << sideChain.getDescription();
    }
}

namespace
{
int rampLengthInSamples (juce::SmoothedValue<float> smoother)
{
    smoother.setTargetValue (smoother.getTargetValue() + 1.0f);
    int steps = 0;
    while (smoother.isSmoothing())
    {
        smoother.getNextValue();
        ++steps;
    }
    return steps;
}
} // namespace

TEST (Lifecycle, PrepareSizesRampsAndDelayLine)
{
    struct Case
    {
        double sampleRate;
        int blockSize, rampSamples, lineSamples;
    };
    const Case cases[] = { { 48000.0, 480, 960, 24002 }, { 44100.0, 480, 959, 22052 }, { 44100.0, 512, 1024, 22052 } };

    for (const auto& c : cases)
    {
        QuorlAudioProcessor processor;
        prepareLikeHost (processor, c.sampleRate, c.blockSize);
        EXPECT_EQ (rampLengthInSamples (processor.getInputGain()), c.rampSamples) << c.sampleRate;
        EXPECT_EQ (rampLengthInSamples (processor.getOutputGain()), c.rampSamples) << c.sampleRate;
        EXPECT_EQ (processor.getPreDelay().getLineLength(), c.lineSamples) << c.sampleRate;
        EXPECT_TRUE (processor.isPrepared());
    }
}

TEST (Lifecycle, ConstructionStartsNoThreadOfItsOwnAndNeedsNoPrepare)
{
    // The parameter state is a juce::Timer, started as it is built. JUCE 8 starts the process's one
    // timer thread as soon as any timer starts (JUCE 7 once the message loop runs), so a timer of the
    // test's own goes first: the count then shows only what the processors add.
    struct Idle : juce::Timer
    {
        void timerCallback() override {}
    } timer;
    timer.startTimer (60000);
    const int before = countThreads();
    {
        QuorlAudioProcessor first, second;
        EXPECT_EQ (countThreads(), before);
        EXPECT_FALSE (first.isPrepared());
        EXPECT_EQ (first.getEngineHandover().getCurrentEngine(), nullptr);
    }
    EXPECT_EQ (countThreads(), before);
}

TEST (Lifecycle, ReleaseThenPrepareWorksAgainWithTheSelectedRoom)
{
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, 256);
    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
    EXPECT_EQ (processor.getEngineHandover().getCurrentEngine(), nullptr);

    setParameter (processor, "space", 14.0f); // released: parked, not built
    prepareLikeHost (processor, 48000.0, 256);
    EXPECT_EQ (processor.getCurrentRoom(), 14);
    ASSERT_TRUE (waitForEngineLoaded (processor));

    setParameter (processor, "reverb", 100.0f);
    setParameter (processor, "predelay", 1.0f);
    auto block = impulseBlock (2, 256);
    process (processor, block);
    auto tail = juce::AudioBuffer<float> (2, 256);
    tail.clear();
    process (processor, tail);
    EXPECT_GT (rms (tail, 0), 1e-4);
}
