#include "hosting/AaxDescription.h"
#include "processor/PluginProcessor.h"
#include "support/SilentProcessor.h"
#include <gtest/gtest.h>
#include <functional>
#include <set>

using quorl::aax::StemFormat;
using Set = juce::AudioChannelSet;

namespace
{
juce::uint32 fourCC (const char* code)
{
    return juce::ByteOrder::bigEndianInt (code);
}

juce::String fourCCText (juce::uint32 id)
{
    juce::String text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (juce::juce_wchar) ((id >> shift) & 0xff);
    return text;
}

// A processor that takes whatever main-bus pairs its rule allows, to watch the enumeration itself.
class LayoutRuleProcessor : public quorl::test::SilentProcessor
{
public:
    explicit LayoutRuleProcessor (std::function<bool (const Set&, const Set&)> ruleIn)
        : SilentProcessor (BusesProperties().withInput ("In", Set::stereo()).withOutput ("Out", Set::stereo())),
          rule (std::move (ruleIn))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return rule (layouts.getMainInputChannelSet(), layouts.getMainOutputChannelSet());
    }

private:
    std::function<bool (const Set&, const Set&)> rule;
};

// The layouts JUCE 7.0.5 already numbered for type IDs, in its order: IDs made from them are in
// hosts' saved projects and must agree with JUCE's own rule in every JUCE version.
const Set layoutsKnownToJuce705[] = {
    Set::disabled(),           Set::mono(),          Set::stereo(),          Set::createLCR(),
    Set::createLCRS(),         Set::quadraphonic(),  Set::create5point0(),   Set::create5point1(),
    Set::create6point0(),      Set::create6point1(), Set::create7point0(),   Set::create7point1(),
    Set::create7point0SDDS(),  Set::create7point1SDDS(), Set::create7point0point2(), Set::create7point1point2(),
    Set::ambisonic (1),        Set::ambisonic (2),   Set::ambisonic (3),
};

Set layoutOf (StemFormat format)
{
    const auto& formats = quorl::aax::wrapperStemFormats();
    return std::find_if (formats.begin(), formats.end(), [format] (auto& info) { return info.format == format; })
        ->layout;
}

juce::uint32 juceOwnTypeId (const QuorlAudioProcessor& processor, const Set& in, const Set& out, bool audioSuite)
{
#if JUCE_MAJOR_VERSION >= 8
    juce::ignoreUnused (processor);
    return (juce::uint32) juce::AAXClientExtensions {}.getPluginIDForMainBusConfig (in, out, audioSuite);
#else
    return (juce::uint32) processor.getAAXPluginIDForMainBusConfig (in, out, audioSuite);
#endif
}
} // namespace

TEST (AaxDescription, EffectIdentity)
{
    QuorlAudioProcessor processor;
    const auto effect = quorl::aax::describeEffect (processor);

    EXPECT_EQ (effect.effectIdentifier, "com.Olvane.Quorl");
    EXPECT_EQ (effect.effectNames, juce::StringArray ("Quorl"));
    EXPECT_EQ (effect.category, 0x2040u) << "Effect (0x2000) | Harmonic (0x40)";
    EXPECT_EQ (effect.manufacturerId, 0x4F6C7661u) << fourCCText (effect.manufacturerId);
    EXPECT_EQ (effect.productId, 0x516F726Cu) << fourCCText (effect.productId);
    EXPECT_EQ (effect.manufacturerName, "Olvane");
    EXPECT_EQ (effect.packageNames, juce::StringArray ("Quorl", "Quorl"));
    EXPECT_EQ (effect.packageVersion, 0x00010800u) << "version 1.8.0, a byte each";
    EXPECT_FALSE (effect.hasPageTable);
}

TEST (AaxDescription, OneComponentPerAcceptedMainBusPair)
{
    struct ExpectedComponent
    {
        StemFormat input, output;
        const char* nativeId;
        const char* audioSuiteId;
    };
    const ExpectedComponent expected[] = {
        { StemFormat::mono, StemFormat::stereo, "jcbc", "jybc" },
        { StemFormat::stereo, StemFormat::stereo, "jccc", "jycc" },
    };

    QuorlAudioProcessor processor;
    const auto effect = quorl::aax::describeEffect (processor);

    ASSERT_EQ (effect.components.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].nativeId);
        const auto& component = effect.components[i];
        EXPECT_EQ (component.input, expected[i].input);
        EXPECT_EQ (component.output, expected[i].output);
        EXPECT_EQ (component.nativeTypeId, fourCC (expected[i].nativeId)) << fourCCText (component.nativeTypeId);
        EXPECT_EQ (component.audioSuiteTypeId, fourCC (expected[i].audioSuiteId))
            << fourCCText (component.audioSuiteTypeId);
        EXPECT_TRUE (component.canBypass);
        EXPECT_FALSE (component.usesHostGenericEditor);
        EXPECT_TRUE (component.hasAudioSuiteVariant);
        EXPECT_TRUE (component.allowsMultiMono);
        EXPECT_TRUE (component.observesTransport);
        EXPECT_FALSE (component.hasSideChainInput);
        EXPECT_FALSE (component.hasMidiInput);
        EXPECT_FALSE (component.hasMidiOutput);
        EXPECT_EQ (component.numMeters, 0);
    }
}

TEST (AaxDescription, DescribingLeavesTheProcessorAsItWas)
{
    QuorlAudioProcessor processor;
    const auto before = processor.getBusesLayout();
    quorl::aax::describeEffect (processor);
    EXPECT_TRUE (processor.getBusesLayout() == before);
    EXPECT_FALSE (processor.isPrepared());
}

TEST (AaxDescription, ComponentsFollowTheProcessorsBusRule)
{
    struct Case
    {
        const char* rule;
        std::function<bool (const Set&, const Set&)> accepts;
        size_t expectedComponents;
    };
    const auto numFormats = quorl::aax::wrapperStemFormats().size();
    const Case cases[] = {
        { "matching input and output", [] (const Set& in, const Set& out) { return in == out; }, numFormats },
        { "anything into stereo", [] (const Set&, const Set& out) { return out == Set::stereo(); }, numFormats },
        { "nothing", [] (const Set&, const Set&) { return false; }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rule);
        LayoutRuleProcessor processor (c.accepts);
        const auto effect = quorl::aax::describeEffect (processor);
        EXPECT_EQ (effect.components.size(), c.expectedComponents);

        std::set<juce::uint32> ids;
        for (const auto& component : effect.components)
        {
            EXPECT_TRUE (c.accepts (layoutOf (component.input), layoutOf (component.output)));
            EXPECT_TRUE (component.usesHostGenericEditor) << "this processor has no editor of its own";
            ids.insert (component.nativeTypeId);
            ids.insert (component.audioSuiteTypeId);
        }
        EXPECT_EQ (ids.size(), 2 * effect.components.size()) << "every component needs its own type IDs";
    }
}

TEST (AaxDescription, TypeIdRule)
{
    struct Case
    {
        Set input, output;
        bool audioSuite;
        const char* expected;
    };
    const Case cases[] = {
        { Set::mono(), Set::stereo(), false, "jcbc" },
        { Set::mono(), Set::stereo(), true, "jybc" },
        { Set::stereo(), Set::stereo(), false, "jccc" },
        { Set::stereo(), Set::stereo(), true, "jycc" },
        { Set::disabled(), Set::mono(), false, "jcab" },
        { Set::create5point1(), Set::create5point1(), false, "jchh" },
        { Set::create7point1point4(), Set::stereo(), false, "jcyc" },   // position 24
        { Set::create9point1point6(), Set::stereo(), true, "jyEc" },    // position 30: past 'z' into capitals
        { Set::ambisonic (4), Set::ambisonic (5), false, "jcFG" },      // positions 31 and 32
        { Set::discreteChannels (3), Set::stereo(), false, "jcac" },   // not in the list: unchanged
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.expected).toStdString());
        const auto id = quorl::aax::pluginTypeId (c.input, c.output, c.audioSuite);
        EXPECT_EQ (id, fourCC (c.expected)) << fourCCText (id);
    }
}

TEST (AaxDescription, TypeIdLayoutPositions)
{
    for (int i = 0; i < (int) std::size (layoutsKnownToJuce705); ++i)
        EXPECT_EQ (quorl::aax::typeIdLayoutIndex (layoutsKnownToJuce705[i]), i);

    struct Case
    {
        Set layout;
        int index;
    };
    const Case laterOnes[] = {
        { Set::create5point1point2(), 20 }, { Set::create5point1point4(), 22 }, { Set::create7point0point4(), 23 },
        { Set::create7point1point4(), 24 }, { Set::create7point1point6(), 26 }, { Set::create9point1point6(), 30 },
        { Set::ambisonic (4), 31 },         { Set::ambisonic (5), 32 },         { Set::discreteChannels (2), -1 },
    };
    for (const auto& c : laterOnes)
        EXPECT_EQ (quorl::aax::typeIdLayoutIndex (c.layout), c.index) << c.layout.getDescription();
}

TEST (AaxDescription, TypeIdsAgreeWithJucesOwnRule)
{
    QuorlAudioProcessor processor;
    for (const auto& in : layoutsKnownToJuce705)
        for (const auto& out : layoutsKnownToJuce705)
            for (const bool audioSuite : { false, true })
                ASSERT_EQ (quorl::aax::pluginTypeId (in, out, audioSuite),
                           juceOwnTypeId (processor, in, out, audioSuite))
                    << in.getDescription() << " -> " << out.getDescription() << (audioSuite ? " (AudioSuite)" : "");
}

TEST (AaxDescription, WrapperStemFormatsMapToDistinctLayouts)
{
    const auto& formats = quorl::aax::wrapperStemFormats();
    for (size_t i = 0; i < formats.size(); ++i)
    {
        EXPECT_FALSE (formats[i].layout.isDisabled()) << formats[i].name;
        for (size_t j = i + 1; j < formats.size(); ++j)
            EXPECT_NE (formats[i].layout, formats[j].layout) << formats[i].name << " and " << formats[j].name;
    }
    EXPECT_EQ (formats[0].layout, Set::mono());
    EXPECT_EQ (formats[1].layout, Set::stereo());
}
