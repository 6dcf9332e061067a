/*
 * Checks the plug-in's processor from the host's side: its parameters, saved state, bus layouts
 * and life cycle. Most tests build a fresh QuorlAudioProcessor, change it through the calls a host
 * would use and read the plain parameter values back. The table of expected parameters is the
 * common reference: parameter tests compare against it, and state tests take defaults and limits
 * from it. State tests either save a real state or build a container with wrapXml, damage it and
 * look at whether the values were applied or left alone. The last tests prepare, release and play
 * the processor, one of them with a second thread that processes audio meanwhile.
 */
#include "files/CheckedXml.h"
#include "state/StateBytes.h"
#include "rooms/RoomTable.h"
#include "support/ProcessorHarness.h"
#include <cstring>
#include <thread>
#include <gtest/gtest.h>

using namespace quorl::test;

namespace
{
// Limits and default are plain values in the parameter's own units, not the 0 to 1 values that
// hosts send. The kind comes last with a default, so rows for ordinary numbers can leave it out.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float min, max, def;
    quorl::ParameterKind kind = quorl::ParameterKind::number;
};

// Host order, names, ranges and defaults: saved projects and automation depend on every field.
const ExpectedParameter expectedParameters[] = {
    { "reverb", "Reverb", 0, 100, 50 },     { "lofi", "Lo-Fi", 0, 100, 0 },      { "input", "Input", -24, 24, 0 },
    { "predelay", "PreDelay", 1, 200, 20 }, { "length", "Length", 1, 100, 100 }, { "width", "Width", 0, 100, 100 },
    { "preamp", "Preamp", 0, 24, 0 },       { "noise", "Noise", 0, 100, 0 },     { "flutter", "Flutter", 0, 100, 0 },
    { "space", "Space", 0, 29, 0, quorl::ParameterKind::choice },
    { "output", "Output", -24, 24, 0 },
    { "start", "Start", 0, 500, 0 },
    { "reverse", "Reverse", 0, 1, 0, quorl::ParameterKind::onOff },
    { "decay", "Decay", 25, 200, 100 },
    { "damping", "Damping", -100, 100, 0 },
    { "size", "Size", 50, 200, 100 },
    { "lowcut", "Low Cut", 20, 1000, 20, quorl::ParameterKind::cutoff },
    { "highcut", "High Cut", 1000, 20000, 20000, quorl::ParameterKind::cutoff },
    { "lowcutslope", "Low Cut Slope", 0, 1, 0, quorl::ParameterKind::choice },
    { "highcutslope", "High Cut Slope", 0, 1, 0, quorl::ParameterKind::choice },
    { "sync", "PreDelay Sync", 0, 1, 0, quorl::ParameterKind::onOff },
    { "note", "PreDelay Note", 0, 17, 7, quorl::ParameterKind::choice },
};

// Asks for the state as a host does, so the bytes include the container around the XML.
juce::MemoryBlock saveState (QuorlAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Builds a container by hand: magic number, length, text, final zero. For "hello" that makes 4 + 4
// + 5 + 1 = 14 bytes with a length of 6.
juce::MemoryBlock wrapXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) quorl::xmlStateMagic);
    // Counts the final zero too, one more than a state saved by the processor does. Both forms
    // have to be accepted, and the damaged-bytes test covers each.
    out.writeInt ((int) xml.getNumBytesAsUTF8() + 1);
    out << xml;
    out.writeByte (0);
    return block;
}

// NaN with and without a payload and sign bit, and the infinities: what buggy hosts send.
std::vector<float> nonFiniteValues()
{
    // Written as bit patterns because the sign and payload of a NaN cannot be given as a portable
    // literal. With all exponent bits set, a non-zero fraction makes a NaN and a zero fraction an
    // infinity; 0x7f812345 has the top fraction bit clear, which makes it a signalling NaN.
    const juce::uint32 patterns[] = { 0x7fc00000u, 0xffc00000u, 0x7fc12345u, 0x7f812345u, 0x7f800000u, 0xff800000u };
    std::vector<float> values;
    for (const auto bits : patterns)
    {
        float value;
        // Copies the bits as they are. An ordinary conversion would turn the integer into a large
        // finite number.
        std::memcpy (&value, &bits, sizeof (value));
        values.push_back (value);
    }
    return values;
}

// Linux keeps one directory per thread there, so counting directories counts the threads of this
// process, whoever started them.
int countThreads()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST (Parameters, HostOrderNamesRangesAndDefaults)
{
    QuorlAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // ASSERT, since the loop indexes both lists with the same number.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        // The range and the id belong to RangedAudioParameter; a parameter of another class gives
        // null and stops the test on the next line.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().start, expected.min);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().end, expected.max);
        const bool steps = expected.kind == quorl::ParameterKind::choice || expected.kind == quorl::ParameterKind::onOff;
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().interval, steps ? 1.0f : 0.0f); // a choice steps by choice
        // Holds for the cut-offs too: their even run in octaves must come from their own
        // conversion and not from a skew in the range that hosts see.
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().skew, 1.0f);
        EXPECT_FLOAT_EQ (getParameter (processor, expected.id), expected.def);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
    }

    auto* space = dynamic_cast<quorl::ChoiceParameter*> (processor.apvts.getParameter ("space"));
    ASSERT_NE (space, nullptr);
    EXPECT_EQ (space->choices, roomNames);
    // Thirty rooms fit the range 0 to 29 in the table above; adding a room means changing both.
    EXPECT_EQ (space->choices.size(), 30);
    EXPECT_EQ (space->getCurrentChoiceName(), "Shallow Cave");
    for (const auto* id : { "lowcutslope", "highcutslope" })
    {
        auto* slope = dynamic_cast<quorl::ChoiceParameter*> (processor.apvts.getParameter (id));
        ASSERT_NE (slope, nullptr);
        EXPECT_EQ (slope->choices, juce::StringArray ({ "12 dB/oct", "24 dB/oct" }));
    }
    // The default index of 7 must be the sixteenth note, so putting a note value in front of it
    // would change what a new instance plays.
    auto* note = dynamic_cast<quorl::ChoiceParameter*> (processor.apvts.getParameter ("note"));
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->choices, quorl::noteValueNames());
    EXPECT_EQ (note->getCurrentChoiceName(), "1/16");
    EXPECT_NE (dynamic_cast<quorl::SwitchParameter*> (processor.apvts.getParameter ("sync")), nullptr);
}

// A cut's range runs evenly in octaves, so a host's slider or automation lane sweeps it as the ear
// hears it; its ends are exact, and at its default end it says "Off".
TEST (Parameters, CutoffsRunEvenlyInOctavesAndAreOffAtTheirDefault)
{
    QuorlAudioProcessor processor;
    // The two differ in which end means off: the low cut is off at its lowest value, the high cut
    // at its highest.
    for (const auto& [id, low, high, off] :
         { std::tuple{ "lowcut", 20.0f, 1000.0f, 20.0f }, std::tuple{ "highcut", 1000.0f, 20000.0f, 20000.0f } })
    {
        SCOPED_TRACE (id);
        auto& parameter = *dynamic_cast<quorl::CutoffParameter*> (processor.apvts.getParameter (id));
        EXPECT_EQ (parameter.convertFrom0to1 (0.0f), low);
        EXPECT_EQ (parameter.convertFrom0to1 (1.0f), high);
        // Halfway in octaves is the geometric mean: the square root of 20 * 1000 is about 141 Hz
        // and of 1000 * 20000 about 4472 Hz. A linear range would give 510 and 10500. The
        // tolerance is 1 Hz for the first and 20 Hz for the second.
        EXPECT_NEAR (parameter.convertFrom0to1 (0.5f), std::sqrt (low * high), 0.001f * high);
        for (const float v : { 0.1f, 0.37f, 0.8f })
            EXPECT_NEAR (parameter.convertTo0to1 (parameter.convertFrom0to1 (v)), v, 1.0e-6f);
        // Half the lowest and twice the highest value lie outside the range and must land exactly
        // on its ends, not beyond 0 or 1.
        EXPECT_EQ (parameter.convertTo0to1 (low * 0.5f), 0.0f);
        EXPECT_EQ (parameter.convertTo0to1 (high * 2.0f), 1.0f);
        // Both ends exactly, both ways: a plain value at the off end (an LV2 port's) is off.
        EXPECT_EQ (parameter.convertTo0to1 (low), 0.0f);
        EXPECT_EQ (parameter.convertTo0to1 (high), 1.0f);
        // Moves the value away from off, so that the next line is a real change. For the low cut
        // 1234 is above the range and ends at 1000; for the high cut it is inside.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (1234.0f));
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (off));
        // Exact on purpose: a result a rounding error away from the end would leave a filter
        // running that should be off.
        EXPECT_EQ (getParameter (processor, id), off);

        EXPECT_EQ (parameter.getCurrentValueAsText(), "Off");
        EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (off), 0), "Off");
        // The geometric mean again, a point well inside the range, where the text must be a number
        // and not "Off".
        const float inside = parameter.convertTo0to1 (std::sqrt (low * high));
        EXPECT_EQ (parameter.getText (inside, 0), juce::String (parameter.convertFrom0to1 (inside), 7));
        // "Off" can be typed in any case and with spaces around it, and it gives the normalised
        // default, which is 0 for the low cut and 1 for the high cut.
        EXPECT_EQ (parameter.getValueForText ("off"), parameter.getDefaultValue());
        EXPECT_EQ (parameter.getValueForText (" Off "), parameter.getDefaultValue());
        // 2000 is above the low cut's range, so it is limited to 1000 there and stays 2000 for the
        // high cut.
        EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValueForText ("2000")), juce::jlimit (low, high, 2000.0f),
                     0.01f);
    }
}

TEST (Parameters, TheReadmeTableShowsEveryParameterAsDeclared)
{
    juce::StringArray expected;
    // Builds the row that the README must hold, character for character: a switch such as reverse
    // reads "off or on" for its range and "off" for its default. A change to a declaration
    // therefore fails here until the README follows.
    for (const auto& p : quorl::parameterDeclarations)
        expected.add ("| `" + juce::String (p.id) + "` | " + p.name + " | " + quorl::describeRange (p) + " | " +
                      quorl::describeValue (p, p.defaultValue) + " | " + p.description + " |");

    juce::StringArray rows;
    // Picks rows by the id between the first two backticks. Tables whose first column is no
    // parameter id are left out, and the order of the rows is kept for the comparison.
    for (const auto& line : juce::StringArray::fromLines (juce::File (QUORL_README).loadFileAsString()))
        if (line.startsWith ("| `") &&
            quorl::findParameterDeclaration (
                line.fromFirstOccurrenceOf ("`", false, false).upToFirstOccurrenceOf ("`", false, false)))
            rows.add (line);
    EXPECT_EQ (rows, expected) << "the README's table should read:\n" << expected.joinIntoString ("\n");
}

TEST (Parameters, HostsSeeWhatJucesOwnParameterClassesShow)
{
    // Steps, texts and conversions as juce::AudioParameterFloat and juce::AudioParameterChoice give them,
    // across the range, at its ends, halfway between choices and beyond.
    const float normalised[] = { 0.0f,         1.0e-30f,      0.1f,    0.25f, 1.0f / 3.0f, 0.5f,
                                 2.5f / 29.0f, 14.5f / 29.0f, 0.9999f, 1.0f,  -0.5f,       1.5f };
    // One processor serves for the whole loop; each pass sets only the parameter it is looking at.
    QuorlAudioProcessor processor;
    for (int i = 0; i < (int) std::size (expectedParameters); ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        // The table is in host order, so the same index names the same parameter in both lists.
        auto& ours = *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i]);
        std::unique_ptr<juce::RangedAudioParameter> juces;
        // Leaves two kinds out: the cut-offs are tested above against their own curve.
        if (e.kind == quorl::ParameterKind::cutoff || e.kind == quorl::ParameterKind::onOff)
            continue; // a range of its own and "Off"; a switch is held to JUCE's bool parameter below
        if (e.kind == quorl::ParameterKind::choice)
            juces = std::make_unique<juce::AudioParameterChoice> (
                juce::ParameterID{ e.id, 1 }, e.name, quorl::choiceNames (*quorl::findParameterDeclaration (e.id)),
                (int) e.def);
        else
            juces = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ e.id, 1 }, e.name,
                                                                 juce::NormalisableRange<float> (e.min, e.max), e.def);

        // Hosts decide by these answers whether to draw a slider, a list or a button, so they have
        // to match and not merely the values.
        EXPECT_EQ (ours.getNumSteps(), juces->getNumSteps());
        EXPECT_EQ (ours.isDiscrete(), juces->isDiscrete());
        EXPECT_EQ (ours.isBoolean(), juces->isBoolean());
        EXPECT_EQ (ours.getDefaultValue(), juces->getDefaultValue());
        EXPECT_EQ (ours.getAllValueStrings(), juces->getAllValueStrings());
        for (const float v : normalised)
        {
            SCOPED_TRACE (v);
            EXPECT_EQ (ours.getText (v, 0), juces->getText (v, 0));
            // A length of 4 asks for shortened text, while 0 on the line before asks for all of
            // it.
            EXPECT_EQ (ours.getText (v, 4), juces->getText (v, 4));
            // With v at -0.5 or 1.5 this lies outside the range: for input, -24 + 48 * 1.5 is 48,
            // twice the maximum. Both classes have to limit it in the same way.
            const auto plain = e.min + (e.max - e.min) * v;
            EXPECT_EQ (ours.convertTo0to1 (plain), juces->convertTo0to1 (plain));
            // Both read the text that JUCE's class wrote, so the parsers are compared on equal
            // input.
            EXPECT_EQ (ours.getValueForText (juces->getText (v, 0)), juces->getValueForText (juces->getText (v, 0)));
            ours.setValueNotifyingHost (v);
            juces->setValueNotifyingHost (v);
            EXPECT_EQ (ours.getValue(), juces->getValue());
            // Compares the plain value that the processor works with, after any snapping to a
            // choice. For space, 2.5 / 29 lies halfway between rooms 2 and 3 and has to round the
            // way JUCE does.
            EXPECT_EQ (getParameter (processor, e.id), juces->convertFrom0to1 (juces->getValue()));
        }
    }
}

TEST (Parameters, HostTextWithAnExponentNoValueNeedsKeepsTheValue)
{
    QuorlAudioProcessor processor;
    for (const auto& e : expectedParameters)
    {
        if (e.kind == quorl::ParameterKind::choice || e.kind == quorl::ParameterKind::onOff) // names, not numbers
            continue;
        SCOPED_TRACE (e.id);
        auto& parameter = *processor.apvts.getParameter (e.id);
        // A known value in the middle, which is none that the texts below could produce by being
        // limited to an end.
        parameter.setValueNotifyingHost (0.25f);
        // The test goes by the number of exponent digits and not by the result: 3e00001 is just
        // 30, yet it is refused with the others and the current value is returned.
        for (const auto* text : { "1e99999999999", "-2E+000000000007", "3e00001" })
            EXPECT_EQ (parameter.getValueForText (text), 0.25f) << text;
        // A short exponent still works and gives 10, limited to the range where a parameter starts
        // above it, as decay does at 25.
        EXPECT_EQ (parameter.getValueForText ("1e1"), parameter.convertTo0to1 (10.0f));
    }
}

TEST (Parameters, ASwitchShowsHostsWhatJucesBoolParameterShows)
{
    const float normalised[] = { 0.0f, 1.0e-30f, 0.25f, 0.4999f, 0.5f, 0.75f, 1.0f, -0.5f, 1.5f };
    // Both defaults are run, since the getDefaultValue and first getValue comparisons would say
    // little with one of them.
    for (const bool defaultOn : { false, true })
    {
        SCOPED_TRACE (defaultOn);
        quorl::SwitchParameter ours ("reverse", "Reverse", defaultOn);
        juce::AudioParameterBool juceBool (juce::ParameterID{ "reverse", 1 }, "Reverse", defaultOn);
        juce::AudioProcessorParameter& juces = juceBool; // its overrides are private
        EXPECT_EQ (ours.getNumSteps(), juces.getNumSteps());
        EXPECT_EQ (ours.isDiscrete(), juces.isDiscrete());
        EXPECT_EQ (ours.isBoolean(), juces.isBoolean());
        EXPECT_EQ (ours.getDefaultValue(), juces.getDefaultValue());
        EXPECT_EQ (ours.getValue(), juces.getValue());
        EXPECT_EQ (ours.getAllValueStrings(), juces.getAllValueStrings());
        EXPECT_EQ (ours.getAllValueStrings(), juce::StringArray ({ "Off", "On" }));
        // Includes texts that are neither on nor off, such as "2", the empty string and "maybe";
        // what matters is that both classes treat them alike.
        for (const char* text : { "On", "off", "yes", "no", "true", "FALSE", "1", "0", "2", "", "maybe" })
            EXPECT_EQ (ours.getValueForText (text), juces.getValueForText (text)) << text;
        for (const float v : normalised)
        {
            SCOPED_TRACE (v);
            EXPECT_EQ (ours.getText (v, 0), juces.getText (v, 0));
            EXPECT_EQ (ours.getText (v, 2), juces.getText (v, 2));
            ours.setValueNotifyingHost (v);
            juces.setValueNotifyingHost (v);
            EXPECT_EQ (ours.isOn(), juceBool.get());
            // The stored value is exactly 0 or 1, whatever fraction was sent: 0.4999 gives 0 and
            // 0.5 gives 1.
            EXPECT_EQ (ours.getValue(), juceBool.get() ? 1.0f : 0.0f);
        }
        // Plain values, as an LV2 host's toggled port holds them: on above 0.
        EXPECT_EQ (ours.convertTo0to1 (0.0f), 0.0f);
        // The two directions use different limits: a plain 0.25 is on, as it is above 0, but a
        // normalised 0.25 two lines below is off, as it is under one half.
        EXPECT_EQ (ours.convertTo0to1 (0.25f), 1.0f);
        EXPECT_EQ (ours.convertTo0to1 (1.0f), 1.0f);
        EXPECT_EQ (ours.convertFrom0to1 (0.25f), 0.0f);
        EXPECT_EQ (ours.convertFrom0to1 (0.5f), 1.0f);
        // A value that is not a number changes nothing.
        ours.setValueNotifyingHost (1.0f);
        // Called through the base class, where setValue is public. The switch was set on just
        // before, so a NaN taken as off would show.
        static_cast<juce::AudioProcessorParameter&> (ours).setValue (std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE (ours.isOn());
    }

    // What the README's table and the renderer say and take.
    const quorl::ParameterDeclaration reverse{ "reverse", "Reverse", "Reverse", "", 0.0f, 1.0f, 0.0f, "",
                                               quorl::ParameterKind::onOff };
    EXPECT_EQ (quorl::describeRange (reverse), "off or on");
    EXPECT_EQ (quorl::describeValue (reverse, 0.0f), "off");
    EXPECT_EQ (quorl::describeValue (reverse, 1.0f), "on");
    // This reader takes less than the host's text does: "yes", "2" and 0.5 give no value at all
    // instead of being turned into on or off, so a caller can report them.
    for (const auto& [text, expected] : std::vector<std::pair<const char*, std::optional<float>>>{
             { "on", 1.0f }, { " ON ", 1.0f }, { "1", 1.0f }, { "off", 0.0f }, { "Off", 0.0f }, { "0", 0.0f },
             { "0.5", std::nullopt }, { "yes", std::nullopt }, { "", std::nullopt }, { "2", std::nullopt } })
        EXPECT_EQ (quorl::switchValueFromText (text), expected) << text;
}

TEST (Parameters, ValuesThatAreNotFiniteNumbersAreIgnoredOnEveryRoute)
{
    // Normalised, as VST3 hosts send them; plain, as the LV2 wrapper converts them; and straight into
    // setValue, as other wrappers call it. The parameter keeps its last value, as for a saved state.
    using Route = std::function<void (juce::RangedAudioParameter&, float)>;
    const std::pair<const char*, Route> routes[] = {
        { "normalised", [] (auto& p, float v) { p.setValueNotifyingHost (v); } },
        { "plain", [] (auto& p, float v) { p.setValueNotifyingHost (p.convertTo0to1 (v)); } },
        { "setValue", [] (auto& p, float v) { static_cast<juce::AudioProcessorParameter&> (p).setValue (v); } },
    };

    // What the processor and the editor hear of a change: nothing, for a value that was ignored.
    struct ChangeCounter : juce::AudioProcessorValueTreeState::Listener
    {
        // Counts calls only; the value does not matter, since no call at all is expected.
        void parameterChanged (const juce::String&, float) override { ++changes; }
        int changes = 0;
    };

    QuorlAudioProcessor processor;
    for (const auto& e : expectedParameters)
    {
        auto& parameter = *processor.apvts.getParameter (e.id);
        // Three sevenths of the range is no limit, and for these parameters no default either, so
        // falling back to one of those would be noticed. For space it is 12.43, which is no valid
        // choice.
        const float kept = e.min + (e.max - e.min) * 3.0f / 7.0f;
        setParameter (processor, e.id, kept);
        // Read back and not taken from `kept`, because choices and switches snap to a step: 12.43
        // becomes room 12.
        const float keptRaw = getParameter (processor, e.id);
        const auto keptText = parameter.getCurrentValueAsText();
        ChangeCounter counter;
        // Added only after the value was set, so the counter hears nothing of that first change.
        processor.apvts.addParameterListener (e.id, &counter);
        for (const auto& [route, set] : routes)
            for (const float bad : nonFiniteValues())
            {
                set (parameter, bad);
                // Exact equality and ASSERT: once a bad value has got in, the following
                // comparisons would all fail for the same reason. The text is checked too, as it
                // is what users see.
                ASSERT_EQ (getParameter (processor, e.id), keptRaw) << e.id << " " << route << " " << bad;
                ASSERT_EQ (parameter.getCurrentValueAsText(), keptText) << e.id << " " << route << " " << bad;
            }
        // The counter lives for one pass only and has to be taken off the list before it is
        // destroyed.
        processor.apvts.removeParameterListener (e.id, &counter);
        EXPECT_EQ (counter.changes, 0) << e.id;
    }
}

TEST (Parameters, RoomIndexFromAnyValue)
{
    // Fractions are cut towards zero, so 29.9 is room 29 and -0.5 is room 0, and what lies outside
    // gives -1. The limits have to be tested on the float: converting 1.0e10 or a NaN to int is
    // undefined in C++.
    const std::pair<float, int> cases[] = { { 0.0f, 0 },      { 27.0f, 27 },     { 29.9f, 29 },   { -0.5f, 0 },
                                            { 30.0f, -1 },    { -1.0f, -1 },     { 1.0e10f, -1 }, { -1.0e10f, -1 },
                                            { INFINITY, -1 }, { -INFINITY, -1 }, { NAN, -1 } };
    for (const auto& [value, room] : cases)
        EXPECT_EQ (quorl::roomIndexFromValue (value), room) << value;
}

// All of this is asked of a processor that was never prepared, since hosts query these things
// while they scan plug-ins.
TEST (Processor, ReportsWhatHostsAsk)
{
    QuorlAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorl");
    EXPECT_GT (processor.getTailLengthSeconds(), 1.0) << "the default room and the longest pre-delay, before any build";
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    // JUCE asks for at least one program even from plug-ins that have no programs, because some
    // hosts cannot cope with none.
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
    // Each value differs from the parameter's default, so a parameter that was not restored cannot
    // pass.
    const std::pair<const char*, float> changes[] = { { "reverb", 35.0f },    { "lofi", 80.0f },   { "input", -6.5f },
                                                      { "predelay", 120.0f }, { "length", 42.0f }, { "width", 10.0f },
                                                      { "preamp", 12.0f },    { "noise", 3.0f },   { "flutter", 70.0f },
                                                      { "space", 27.0f },     { "output", 4.0f } };
    for (const auto& [id, value] : changes)
        setParameter (source, id, value);

    QuorlAudioProcessor restored;
    const auto state = saveState (source);
    restored.setStateInformation (state.getData(), (int) state.getSize());

    // A small tolerance, as values pass through the 0 to 1 range and through text on their way.
    for (const auto& [id, value] : changes)
        EXPECT_NEAR (getParameter (restored, id), value, 1e-4f) << id;
    EXPECT_EQ (restored.apvts.getParameter ("space")->getCurrentValueAsText(), "Tin Can Telephone");

    // A state saved without any change must restore the defaults too, and this part covers all 22
    // parameters and not just those changed above.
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
    // Written as a number and not as xmlStateMagic: a change to that constant would make saved
    // projects unreadable, and comparing it with itself would not notice.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // Four bytes of magic, four of length and the final zero make nine; the length here counts the
    // text alone.
    EXPECT_EQ (length + 9, state.getSize());
    EXPECT_EQ (bytes[state.getSize() - 1], 0);
    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    // One child per declared parameter, so parameters at their defaults are written too and a
    // later change of a default does not alter saved projects.
    EXPECT_EQ (xml->getNumChildElements(), (int) std::size (quorl::parameterDeclarations));
}

TEST (State, BadBytesAreIgnoredAndGoodOnesApplied)
{
    // 12 and 27 differ from the defaults 50 and 0, so the values alone tell whether the state was
    // applied. The parameters not named here are left out on purpose.
    const auto validXml =
        juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS>"
                      "<PARAM id=\"reverb\" value=\"12\"/><PARAM id=\"space\" value=\"27\"/></PARAMS>");
    auto truncatedLength = wrapXml (validXml);
    *reinterpret_cast<juce::uint32*> ((char*) truncatedLength.getData() + 4) = 0;
    auto negativeLength = wrapXml (validXml);
    *reinterpret_cast<juce::int32*> ((char*) negativeLength.getData() + 4) = -5;
    auto foreignMagic = wrapXml (validXml);
    static_cast<char*> (foreignMagic.getData())[0] = 'X';
    // Just the magic number and the length, with no text after them, though the length promises
    // some.
    const auto eightBytes = juce::MemoryBlock (wrapXml (validXml).getData(), 8);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool applied;
    };
    // The root's name is not checked, so a renamed root is applied like the valid one. In the
    // other refused cases either the container is wrong or the text in it is no XML.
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
        // A new processor per case, so that values from an earlier accepted case cannot be
        // mistaken for this one's.
        QuorlAudioProcessor processor;
        processor.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_FLOAT_EQ (getParameter (processor, "reverb"), c.applied ? 12.0f : 50.0f);
        EXPECT_FLOAT_EQ (getParameter (processor, "space"), c.applied ? 27.0f : 0.0f);
    }
}

TEST (State, OutOfRangeAndNonNumericValuesAreClampedOrDefaulted)
{
    QuorlAudioProcessor processor;
    // Seven values with one problem apiece. Width tells most about the NaN: its default is 100, so
    // reading it as 0 would show. For noise the infinity must be ignored and not limited to 100.
    const auto bytes = wrapXml ("<PARAMS><PARAM id=\"reverb\" value=\"1000\"/><PARAM id=\"input\" value=\"-99\"/>"
                                "<PARAM id=\"space\" value=\"45\"/><PARAM id=\"width\" value=\"nan\"/>"
                                "<PARAM id=\"noise\" value=\"inf\"/><PARAM id=\"flutter\" value=\"loud\"/>"
                                "<PARAM id=\"preamp\" value=\"1e99999999999\"/></PARAMS>");
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (getParameter (processor, "reverb"), 100.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "input"), -24.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "space"), 29.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, "width"), 100.0f) << "a non-finite value is ignored";
    EXPECT_FLOAT_EQ (getParameter (processor, "noise"), 0.0f) << "a non-finite value is ignored";
    EXPECT_FLOAT_EQ (getParameter (processor, "flutter"), 0.0f) << "text reads as 0";
    EXPECT_FLOAT_EQ (getParameter (processor, "preamp"), 0.0f) << "an exponent JUCE's reader overflows on is ignored";
    // Looks at the parameters that the text did not name as well, since the state as a whole must
    // leave none outside its range.
    for (const auto& p : expectedParameters)
    {
        const float v = getParameter (processor, p.id);
        EXPECT_TRUE (std::isfinite (v)) << p.id;
        EXPECT_GE (v, p.min) << p.id;
        EXPECT_LE (v, p.max) << p.id;
    }
}

TEST (State, DamagedBytesAreIgnoredWithoutAReadOutsideThem)
{
    // Each case sits in a heap block of exactly its size, so that a sanitizer build catches any read
    // past its end. JUCE's parser, walking a malformed UTF-8 sequence, steps over the end of its text.
    QuorlAudioProcessor source;
    setParameter (source, "reverb", 12.0f);
    setParameter (source, "space", 27.0f);
    // A real state, so the cases below damage what the processor writes itself and not a
    // simplified text.
    const auto saved = saveState (source);
    // Skips the eight bytes of magic and length; the 9 subtracted from the size are those eight
    // and the final zero.
    const auto xml = juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9);
    // The root's start tag, attributes and all: cases put their markup just inside it.
    const auto root = xml.fromFirstOccurrenceOf ("<PARAMS", true, false).upToFirstOccurrenceOf (">", true, false);

    // The text and then `tail`, declared `declaredExtra` bytes longer than they are, with no final zero.
    const auto container = [] (const juce::String& text, std::initializer_list<juce::uint8> tail, int declaredExtra)
    {
        // Text and tail are gathered first because the length must be written before them. A
        // juce::String could not carry the tail, which holds malformed UTF-8 and zeros.
        juce::MemoryOutputStream bytes;
        bytes << text;
        for (const auto byte : tail)
            bytes.writeByte ((char) byte);
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) quorl::xmlStateMagic);
        // With declaredExtra at 1 the header promises a byte that is not there, and a reader that
        // trusts it would step past the block.
        out.writeInt ((int) bytes.getDataSize() + declaredExtra);
        out.write (bytes.getData(), bytes.getDataSize());
        return block;
    };
    // Takes its block by value, so `saved` stays whole for the other cases. Cutting 1 byte loses
    // only the final zero; cutting 5 also loses four bytes of text while the length still counts
    // them.
    const auto cut = [] (juce::MemoryBlock block, size_t bytesLess)
    {
        block.setSize (block.getSize() - bytesLess);
        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool applied;
    };
    // The accepted cases matter as much as the refused ones: they show that the checks do not turn
    // away states with a zero inside the length, longer characters or many unknown elements. A
    // refused state must leave both parameters at their defaults.
    const Case cases[] = {
        { "as saved", saved, true },
        { "without the final zero", cut (saved, 1), true },
        { "a declared length that counts the zero", wrapXml (xml), true },
        { "characters of two, three and four bytes",
          container (
              xml.replace (root, root.dropLastCharacters (1) +
                                     juce::String::fromUTF8 (" note=\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9b\">")),
              {}, 0),
          true },
        { "anything after a zero inside the declared length", container (xml, { 0, 0xff, 0xe2 }, 0), true },
        { "a declared length one past the block", container (xml, {}, 1), false },
        { "cut inside the text", cut (saved, 5), false },
        { "ends in the first byte of a three-byte character", container (xml, { 0xe2 }, 0), false },
        { "ends in the first two bytes of a four-byte character", container (xml, { 0xf0, 0x9f }, 0), false },
        { "a continuation byte with no lead", container (xml, { 0x80 }, 0), false },
        { "an overlong '<'", container (xml, { 0xc0, 0xbc }, 0), false },
        { "a surrogate", container (xml, { 0xed, 0xa0, 0x80 }, 0), false },
        { "beyond U+10FFFF", container (xml, { 0xf4, 0x90, 0x80, 0x80 }, 0), false },
        { "a lead byte that no form has", container (xml, { 0xf8, 0x80, 0x80, 0x80 }, 0), false },
        // The tree would read the first and save the second.
        { "an attribute given twice", container (xml.replace ("id=\"reverb\"", "id=\"reverb\" value=\"80\""), {}, 0),
          false },
        { "nine hundred empty elements besides",
          container (xml.replace ("</PARAMS>", juce::String::repeatedString ("<x/>", 900) + "</PARAMS>"), {}, 0),
          true },
        // Each once kept the parser stepping back and forth over the markup for ever.
        { "a comment inside an element, then text", container (xml.replace (root, root + "\n<!-- x -->,"), {}, 0),
          false },
        { "a second declaration inside an element, then text",
          container (xml.replace (root, root + "\n<?xml version=\"1.0\"?>,"), {}, 0), false },
        // Deep enough to overflow the parser's stack.
        { "elements nested a hundred thousand deep",
          container (xml.replace ("</PARAMS>", juce::String::repeatedString ("<x>", 100000) +
                                                   juce::String::repeatedString ("</x>", 100000) + "</PARAMS>"),
                     {}, 0),
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The vector is built from the range, which gives it a buffer of its own for these bytes
        // alone.
        const std::vector<char> exact ((const char*) c.bytes.getData(),
                                       (const char*) c.bytes.getData() + c.bytes.getSize());
        QuorlAudioProcessor processor;
        processor.setStateInformation (exact.data(), (int) exact.size());
        EXPECT_FLOAT_EQ (getParameter (processor, "reverb"), c.applied ? 12.0f : 50.0f);
        EXPECT_FLOAT_EQ (getParameter (processor, "space"), c.applied ? 27.0f : 0.0f);
    }
}

TEST (State, WellFormedUtf8)
{
    // The cases sit at the edges of what UTF-8 allows: the first and last character of a length,
    // and just past it the form that would be overlong. C2 80 gives 2 * 64 + 0 = 128, the first
    // character that needs two bytes, whereas C1 BF would give 127, which fits in one. An empty
    // text and a zero byte count as well formed.
    const std::pair<std::vector<juce::uint8>, bool> cases[] = {
        { {}, true },
        { { 'a', 0x7f, 0 }, true },
        { { 0xc2, 0x80 }, true },              // U+0080, the first of two bytes
        { { 0xdf, 0xbf }, true },              // U+07FF
        { { 0xe0, 0xa0, 0x80 }, true },        // U+0800, the first of three
        { { 0xed, 0x9f, 0xbf }, true },        // U+D7FF, just below the surrogates
        { { 0xee, 0x80, 0x80 }, true },        // U+E000, just above them
        { { 0xf0, 0x90, 0x80, 0x80 }, true },  // U+10000, the first of four
        { { 0xf4, 0x8f, 0xbf, 0xbf }, true },  // U+10FFFF, the last
        { { 0x80 }, false },                   // continuation without a lead
        { { 0xc1, 0xbf }, false },             // overlong U+007F
        { { 0xe0, 0x9f, 0xbf }, false },       // overlong U+07FF
        { { 0xf0, 0x8f, 0xbf, 0xbf }, false }, // overlong U+FFFF
        { { 0xed, 0xa0, 0x80 }, false },       // U+D800
        { { 0xf4, 0x90, 0x80, 0x80 }, false }, // U+110000
        { { 0xf5, 0x80, 0x80, 0x80 }, false },
        { { 0xff }, false },
        { { 0xc2 }, false }, // cut short
        { { 0xe2, 0x82 }, false },
        { { 0xe2, 0x28, 0xa1 }, false },       // second byte not a continuation
        { { 0xf0, 0x9f, 0x8e, 0x41 }, false }, // fourth byte not a continuation
    };
    for (const auto& [bytes, wellFormed] : cases)
        EXPECT_EQ (quorl::isWellFormedUtf8 (bytes.data(), bytes.size()), wellFormed)
            << juce::String::toHexString (bytes.data(), (int) bytes.size());
}

// A DTD in any form is refused before JUCE's parser sees it; the same characters as text are text.
TEST (State, MarkupDeclarationsAreRefusedWhereverTheyStand)
{
    // Not all markup that starts with an exclamation mark is refused: CDATA passes, and so does
    // the escaped form, which is plain text. The keyword is refused in lower case as well, though
    // XML itself knows it only in capitals.
    const std::pair<const char*, bool> cases[] = {
        { "<!DOCTYPE a><a/>", false },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE a [ <!ENTITY b \"c\"> ]><a/>", false },
        { "<a><!ENTITY b \"c\"></a>", false },
        { "<!doctype a><a/>", false },
        { "<a>text <!ELEMENT a ANY></a>", false },
        { "<a><![CDATA[<b>]]></a>", true },
        { "<a note=\"&lt;!DOCTYPE a&gt;\">&lt;!ENTITY b&gt;</a>", true },
        { "<a/>", true },
    };
    for (const auto& [text, accepted] : cases)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (text);
        EXPECT_EQ (quorl::parseCheckedXml (bytes, std::strlen (text)) != nullptr, accepted) << text;
        // Asked separately, so that an accepted text is not reported as holding a declaration and
        // a refused one is turned away for that reason and not for some other error.
        EXPECT_EQ (quorl::holdsMarkupDeclaration (bytes, std::strlen (text)), ! accepted) << text;
    }
}

// JUCE's parser reads past the end of the text after a character reference cut short there (found by
// fuzzing preset files): every '&' must start a whole reference, as XML asks.
TEST (State, EveryAmpersandStartsAWholeReference)
{
    // The refused ones lack the semicolon, the digits or the name. The accepted ones cover a
    // hexadecimal and a decimal number and XML's five predefined names, in text and in an
    // attribute.
    const std::pair<const char*, bool> cases[] = {
        { "<t>\"v\x0e&#xf o\x0e&#xd3", false }, // the fuzzer's find, unterminated at the very end
        { "<a>&#xd3</a>", false },
        { "<a>&#12</a>", false },
        { "<a>&#x;</a>", false },
        { "<a>&#;</a>", false },
        { "<a>& b</a>", false },
        { "<a b=\"&amp\"/>", false },
        { "<a>&</a>", false },
        { "<a>&#xD3;&#211;&amp;&lt;&gt;&quot;&apos;</a>", true },
        { "<a b=\"x &amp; y\"/>", true },
    };
    // The length is passed along without the final zero, so the parser has to find the end by the
    // count.
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (quorl::parseCheckedXml (reinterpret_cast<const juce::uint8*> (text), std::strlen (text)) != nullptr,
                   accepted)
            << text;
}

TEST (State, FuzzedBytesNeverCrashOrLeaveValuesOutOfRange)
{
    // Gives the mutations a state to start from whose values are not the defaults.
    QuorlAudioProcessor reference;
    setParameter (reference, "reverb", 77.0f);
    setParameter (reference, "space", 13.0f);
    const auto valid = saveState (reference);

    // A fixed seed makes each run the same, so the iteration number in a failure message is enough
    // to find the bytes again.
    juce::Random random (20261214);
    // One processor takes all 3000 states in turn, so each meets whatever values the ones before
    // it left.
    QuorlAudioProcessor processor;
    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock bytes;
        // Every third round sends 0 to 63 random bytes, which rarely get past the header. The
        // other two thirds start from a valid state, so that damage reaches the code behind the
        // first checks.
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
            // One to eight bytes are replaced. This comes before the cut below, while the block is
            // certain not to be empty, as nextInt needs a limit above 0.
            for (int m = 0; m < mutations; ++m)
                bytes[(size_t) random.nextInt ((int) bytes.getSize())] = (char) random.nextInt (256);
            // About half of these are also cut to a random length, which may be zero, while the
            // header keeps the old length unless a mutation hit it.
            if (random.nextBool())
                bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize()));
        }

        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        for (const auto& p : expectedParameters)
        {
            const float v = getParameter (processor, p.id);
            // No particular result is asked for, as a mutated state may be valid; only the limits
            // must hold.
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
    // The output must be stereo, and the input mono or stereo. A disabled main input is refused
    // too, so the plug-in cannot be loaded as an instrument without input.
    const Case cases[] = {
        { Set::mono(), Set::stereo(), true },           { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },          { Set::mono(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false }, { Set::stereo(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },      { Set::createLCR(), Set::stereo(), false },
    };

    QuorlAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // This call also compares the number of buses with the processor's own, which fits here,
        // as the layouts have one input and one output.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A second input is allowed as long as it is disabled, mono or stereo.
    const std::pair<Set, bool> sideChains[] = {
        { Set::disabled(), true }, { Set::mono(), true }, { Set::stereo(), true }, { Set::create5point1(), false }
    };
    for (const auto& [sideChain, accepted] : sideChains)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::stereo());
        layout.inputBuses.add (sideChain);
        layout.outputBuses.add (Set::stereo());
        // Asks isBusesLayoutSupported directly: checkBusesLayoutSupported would refuse these for
        // having two inputs, before the processor's own rule is reached.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), accepted) << sideChain.getDescription();
    }
}

namespace
{
// Takes the smoother by value, so the counting runs on a copy and the signal chain's own ramp is
// not touched.
int rampLengthInSamples (juce::SmoothedValue<float> smoother)
{
    // The new target must differ from the old one, since JUCE starts no ramp towards a value that
    // is already the target. The size of the step does not matter: a ramp has a fixed length.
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
    // Ramps last two blocks: 480 gives 960 and 512 gives 1024. JUCE takes the length in seconds
    // and rounds down to whole samples, so at 44100 Hz the 960 can come out as 959. The line is
    // 2.02 s and two samples: 2.02 * 48000 + 2 = 96962, and 2.02 * 44100 + 2 = 89084.
    struct Case
    {
        double sampleRate;
        int blockSize, rampSamples, lineSamples;
    };
    // The line holds 2.02 s, the longest pre-delay in time with the song with flutter on top, and two
    // samples for the interpolation.
    const Case cases[] = { { 48000.0, 480, 960, 96962 }, { 44100.0, 480, 959, 89084 }, { 44100.0, 512, 1024, 89084 } };

    for (const auto& c : cases)
    {
        // A new processor for each case, so that no ramp or line length is left over from another
        // rate.
        QuorlAudioProcessor processor;
        prepareLikeHost (processor, c.sampleRate, c.blockSize);
        EXPECT_EQ (rampLengthInSamples (processor.getSignalChain().getInputGain()), c.rampSamples) << c.sampleRate;
        EXPECT_EQ (rampLengthInSamples (processor.getSignalChain().getOutputGain()), c.rampSamples) << c.sampleRate;
        EXPECT_EQ (processor.getSignalChain().getPreDelay().getLineLength(), c.lineSamples) << c.sampleRate;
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
    // A minute between callbacks, so the timer does nothing during the test but keep its thread
    // running.
    timer.startTimer (60000);
    // Must come after the timer is started; counted earlier, JUCE's shared thread would look like
    // one that a processor had started.
    const int before = countThreads();
    {
        QuorlAudioProcessor first, second;
        EXPECT_EQ (countThreads(), before);
        EXPECT_FALSE (first.isPrepared());
        // No room is built by construction alone. That work waits for prepareToPlay, which keeps
        // scanning and loading cheap.
        EXPECT_EQ (first.getRoomPlayer().getPlayingResponseFrames(), 0);
    }
    // Counted again once both processors are destroyed, so a thread left behind or started during
    // destruction would show.
    EXPECT_EQ (countThreads(), before);
}

TEST (Lifecycle, ReleaseThenPrepareWorksAgainWithTheSelectedRoom)
{
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, 256);
    // After this the player must hold no response at all, as the zero frames below confirm, so the
    // next prepare has to build one anew.
    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
    EXPECT_EQ (processor.getRoomPlayer().getPlayingResponseFrames(), 0);

    setParameter (processor, "space", 14.0f); // released: parked, not built
    prepareLikeHost (processor, 48000.0, 256);
    EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), 14);
    // The room number alone could be right while nothing had been built, so the response's length
    // is checked too.
    ASSERT_NE (processor.getRoomPlayer().getPlayingResponseFrames(), 0);

    // Fully wet and with the shortest pre-delay, 1 ms or 48 samples at this rate, so that the room
    // starts to sound within the first block of 256.
    setParameter (processor, "reverb", 100.0f);
    setParameter (processor, "predelay", 1.0f);
    auto block = impulseBlock (2, 256);
    process (processor, block);
    // A silent second block: the impulse has gone by, so what comes out can only be the room's
    // tail.
    auto tail = juce::AudioBuffer<float> (2, 256);
    tail.clear();
    process (processor, tail);
    EXPECT_GT (rms (tail, 0), 1e-4);
}

// Hosts (Ardour's VST3 host among them) may call process while they deactivate and activate a plug-in on
// another thread. JUCE's wrappers hold the processor's callback lock for each block, as this audio thread
// does; whatever it plays meanwhile must be sound, never samples of engines freed under it.
TEST (Lifecycle, BlocksPlayedWhileTheHostReactivatesAreSound)
{
    constexpr int blockSize = 1024;
    QuorlAudioProcessor processor;
    prepareLikeHost (processor, 48000.0, blockSize);
    setParameter (processor, "reverb", 100.0f);

    // The two threads share these two atomics. `loudest` and `allFinite` are plain, as only the
    // audio thread writes them and the test reads them after join.
    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 };
    float loudest = 0.0f;
    bool allFinite = true;
    // While this thread runs, the test may not return early: destroying a std::thread that was not
    // joined ends the program. That is why no ASSERT stands before the join.
    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        for (juce::int64 b = 0; ! stop.load(); ++b)
        {
            auto block = makeNoise (2, blockSize, b, 0.25f);
            {
                // Held for the block alone; making the noise and measuring the result happen
                // outside it, which gives the other thread its chance to take the lock.
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (block, midi);
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float sample = block.getSample (c, i);
                    // Needed besides the maximum: std::max keeps its first argument when the
                    // second is a NaN, so a NaN would leave `loudest` unchanged.
                    allFinite = allFinite && std::isfinite (sample);
                    loudest = std::max (loudest, std::abs (sample));
                }
            blocks.fetch_add (1);
        }
    });

    const int rooms[] = { 1, 2, 14, 0, 27, 6 };
    // Twenty-four rounds use each of the six rooms four times, along with pauses of 0 to 15 ms
    // before the release and 0 to 6 ms after it. The moments thus vary from before a build has got
    // far to well after it.
    for (int round = 0; round < 24; ++round)
    {
        // A room asked for just before the host deactivates: its build may still be under way.
        setParameterFromAnotherThread (processor, "space", (float) rooms[round % 6]);
        juce::Thread::sleep (round % 4 * 5);
        // Called without the callback lock, as a host may do, so the processor has to see to it
        // that no block is using what it frees.
        processor.releaseResources();
        // In this pause the audio thread goes on calling processBlock on a released processor,
        // which must cope without a prepared engine.
        juce::Thread::sleep (round % 3 * 3);
        // (JUCE's wrappers also set the rate beforehand without the lock; the processor sets it again
        // under the lock, which is what the block reads.)
        processor.prepareToPlay (48000.0, blockSize);
        // Waits until eight more blocks are done, so the processor has really played after being
        // prepared before the next round takes it down again.
        for (const int until = blocks.load() + 8; blocks.load() < until;)
            juce::Thread::sleep (1);
    }
    // The order matters: the flag ends the loop, join waits for the last block, and only then are
    // the results read.
    stop = true;
    audio.join();

    EXPECT_TRUE (allFinite);
    // Noise at a quarter of full scale, fully wet through peak-normalised rooms, stays far below this.
    EXPECT_LT (loudest, 8.0f);
}
