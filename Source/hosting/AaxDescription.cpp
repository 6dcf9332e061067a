#include "hosting/AaxDescription.h"

#include <optional>

// The AAX wrapper switches these off only when a project defines them; Quorl does not.
#ifndef JucePlugin_AAXDisableAudioSuite
 #define JucePlugin_AAXDisableAudioSuite 0
#endif

namespace quorl::aax
{
namespace
{
using Set = juce::AudioChannelSet;

Set layoutOf (std::initializer_list<Set::ChannelType> channels)
{
    return Set::channelSetWithChannels (juce::Array<Set::ChannelType> (channels));
}

// The list behind JUCE's type IDs. JUCE 7 lacks a few of these factory functions, so those layouts
// are spelled out by their speakers; ambisonics above fifth order exist only in JUCE 8.
const std::vector<std::optional<Set>>& typeIdLayouts()
{
    using T = Set::ChannelType;
    static const std::vector<std::optional<Set>> layouts {
        Set::disabled(),
        Set::mono(),
        Set::stereo(),
        Set::createLCR(),
        Set::createLCRS(),
        Set::quadraphonic(),
        Set::create5point0(),
        Set::create5point1(),
        Set::create6point0(),
        Set::create6point1(),
        Set::create7point0(),
        Set::create7point1(),
        Set::create7point0SDDS(),
        Set::create7point1SDDS(),
        Set::create7point0point2(),
        Set::create7point1point2(),
        Set::ambisonic (1),
        Set::ambisonic (2),
        Set::ambisonic (3),
        layoutOf ({ T::left, T::right, T::centre, T::leftSurround, T::rightSurround, T::topSideLeft, T::topSideRight }),
        Set::create5point1point2(),
        layoutOf ({ T::left, T::right, T::centre, T::leftSurround, T::rightSurround,
                    T::topFrontLeft, T::topFrontRight, T::topRearLeft, T::topRearRight }),
        Set::create5point1point4(),
        Set::create7point0point4(),
        Set::create7point1point4(),
        layoutOf ({ T::left, T::right, T::centre, T::leftSurroundSide, T::rightSurroundSide, T::leftSurroundRear,
                    T::rightSurroundRear, T::topFrontLeft, T::topFrontRight, T::topSideLeft, T::topSideRight,
                    T::topRearLeft, T::topRearRight }),
        Set::create7point1point6(),
        layoutOf ({ T::left, T::right, T::centre, T::leftSurroundSide, T::rightSurroundSide, T::leftSurroundRear,
                    T::rightSurroundRear, T::wideLeft, T::wideRight, T::topFrontLeft, T::topFrontRight,
                    T::topRearLeft, T::topRearRight }),
        layoutOf ({ T::left, T::right, T::centre, T::LFE, T::leftSurroundSide, T::rightSurroundSide,
                    T::leftSurroundRear, T::rightSurroundRear, T::wideLeft, T::wideRight, T::topFrontLeft,
                    T::topFrontRight, T::topRearLeft, T::topRearRight }),
        layoutOf ({ T::left, T::right, T::centre, T::leftSurroundSide, T::rightSurroundSide, T::leftSurroundRear,
                    T::rightSurroundRear, T::wideLeft, T::wideRight, T::topFrontLeft, T::topFrontRight,
                    T::topSideLeft, T::topSideRight, T::topRearLeft, T::topRearRight }),
        Set::create9point1point6(),
        Set::ambisonic (4),
        Set::ambisonic (5),
#if JUCE_MAJOR_VERSION >= 8
        Set::ambisonic (6),
        Set::ambisonic (7),
#else
        std::nullopt,
        std::nullopt,
#endif
    };
    return layouts;
}

constexpr char typeIdAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int typeIdAlphabetSize = (int) sizeof (typeIdAlphabet) - 1;

// Moves a letter `steps` places along the alphabet; a step off its end leaves the letter as it was.
char advance (char letter, int steps)
{
    const auto* position = std::find (typeIdAlphabet, typeIdAlphabet + typeIdAlphabetSize, letter);
    const auto index = (int) (position - typeIdAlphabet) + steps;
    return (steps >= 0 && index < typeIdAlphabetSize) ? typeIdAlphabet[index] : letter;
}

juce::uint32 fourCharCode (const char (&code)[4])
{
    return ((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
           | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3];
}

// The layout the wrapper proposes for a pair of main-bus formats: every other bus switched off.
juce::AudioProcessor::BusesLayout mainBusesOnly (const juce::AudioProcessor& processor,
                                                 const Set& input,
                                                 const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    for (int i = 0; i < processor.getBusCount (true); ++i)
        layout.inputBuses.add (i == 0 ? input : Set::disabled());
    for (int i = 0; i < processor.getBusCount (false); ++i)
        layout.outputBuses.add (i == 0 ? output : Set::disabled());
    return layout;
}

int countMeters (const juce::AudioProcessor& processor)
{
    // Meter categories carry 2 in their upper 16 bits.
    int meters = 0;
    for (const auto* parameter : processor.getParameters())
        if ((((juce::uint32) parameter->getCategory() & 0xffff0000u) >> 16) == 2u)
            ++meters;
    return meters;
}

ComponentDescription describeComponent (const juce::AudioProcessor& processor,
                                        const StemFormatInfo& input,
                                        const StemFormatInfo& output,
                                        const juce::AudioProcessor::BusesLayout& layout)
{
    ComponentDescription component {};
    component.input = input.format;
    component.output = output.format;
    component.nativeTypeId = pluginTypeId (input.layout, output.layout, false);
    component.audioSuiteTypeId = pluginTypeId (input.layout, output.layout, true);
    component.canBypass = ! JucePlugin_AAXDisableBypass;
    component.usesHostGenericEditor = ! processor.hasEditor();
    component.hasAudioSuiteVariant = ! JucePlugin_AAXDisableAudioSuite;
    component.allowsMultiMono = ! JucePlugin_AAXDisableMultiMono;
    component.observesTransport = true;
    component.hasSideChainInput = layout.inputBuses.size() > 1 && layout.getChannelSet (true, 1) == Set::mono();
    component.hasMidiInput = JucePlugin_WantsMidiInput || JucePlugin_IsMidiEffect;
    component.hasMidiOutput = JucePlugin_ProducesMidiOutput || JucePlugin_IsSynth || JucePlugin_IsMidiEffect;
    component.numMeters = countMeters (processor);
    return component;
}
} // namespace

const std::vector<StemFormatInfo>& wrapperStemFormats()
{
    static const std::vector<StemFormatInfo> formats {
        { StemFormat::mono, "Mono", Set::mono() },
        { StemFormat::stereo, "Stereo", Set::stereo() },
        { StemFormat::lcr, "LCR", Set::createLCR() },
        { StemFormat::lcrs, "LCRS", Set::createLCRS() },
        { StemFormat::quad, "Quad", Set::quadraphonic() },
        { StemFormat::fivePointZero, "5.0", Set::create5point0() },
        { StemFormat::fivePointOne, "5.1", Set::create5point1() },
        { StemFormat::sixPointZero, "6.0", Set::create6point0() },
        { StemFormat::sixPointOne, "6.1", Set::create6point1() },
        { StemFormat::sevenPointZeroSdds, "7.0 SDDS", Set::create7point0SDDS() },
        { StemFormat::sevenPointOneSdds, "7.1 SDDS", Set::create7point1SDDS() },
        { StemFormat::sevenPointZeroDts, "7.0 DTS", Set::create7point0() },
        { StemFormat::sevenPointOneDts, "7.1 DTS", Set::create7point1() },
        { StemFormat::sevenPointZeroPointTwo, "7.0.2", Set::create7point0point2() },
        { StemFormat::sevenPointOnePointTwo, "7.1.2", Set::create7point1point2() },
        { StemFormat::ambisonicsFirstOrder, "Ambisonics 1st order", Set::ambisonic (1) },
        { StemFormat::ambisonicsSecondOrder, "Ambisonics 2nd order", Set::ambisonic (2) },
        { StemFormat::ambisonicsThirdOrder, "Ambisonics 3rd order", Set::ambisonic (3) },
    };
    return formats;
}

int typeIdLayoutIndex (const juce::AudioChannelSet& layout)
{
    const auto& layouts = typeIdLayouts();
    const auto found = std::find (layouts.begin(), layouts.end(), std::optional<Set> (layout));
    return found == layouts.end() ? -1 : (int) std::distance (layouts.begin(), found);
}

juce::uint32 pluginTypeId (const juce::AudioChannelSet& mainInput,
                           const juce::AudioChannelSet& mainOutput,
                           bool audioSuite)
{
    char code[4] = { 'j', audioSuite ? 'y' : 'c', 'a', 'a' };
    code[2] = advance (code[2], typeIdLayoutIndex (mainInput));
    code[3] = advance (code[3], typeIdLayoutIndex (mainOutput));
    return fourCharCode (code);
}

EffectDescription describeEffect (const juce::AudioProcessor& processor)
{
    EffectDescription effect;
    effect.effectIdentifier = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    effect.effectNames = processor.getAlternateDisplayNames();
    effect.effectNames.insert (0, JucePlugin_Name);
    effect.effectNames.removeDuplicates (false);
    effect.category = (juce::uint32) JucePlugin_AAXCategory;
    effect.manufacturerId = (juce::uint32) JucePlugin_ManufacturerCode;
    effect.manufacturerName = JucePlugin_Manufacturer;
    effect.productId = (juce::uint32) JucePlugin_PluginCode;
    effect.packageNames = { JucePlugin_Desc, JucePlugin_Name };
    effect.packageVersion = (juce::uint32) JucePlugin_VersionCode;
#ifdef JucePlugin_AAXPageTableFile
    effect.hasPageTable = true;
#else
    effect.hasPageTable = false;
#endif

    for (const auto& input : wrapperStemFormats())
        for (const auto& output : wrapperStemFormats())
            if (const auto layout = mainBusesOnly (processor, input.layout, output.layout);
                processor.checkBusesLayoutSupported (layout))
                effect.components.push_back (describeComponent (processor, input, output, layout));

    return effect;
}
} // namespace quorl::aax
