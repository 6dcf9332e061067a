/*
 * Loads the built VST3 and LV2 plug-ins through JUCE's hosting, drives their parameters by
 * declared id and measures their output against a processor the caller supplies. Both loaders end
 * in one shared helper that creates the instance; the caller prepares it before any block is sent.
 * A plug-in or hosted parameter that cannot be found is recorded as a test failure and the code
 * runs on, so callers must check a loaded instance for null. The remaining functions build the
 * state container JUCE restores a VST3 from and parse preset files.
 */
#include "HostedPlugins.h"
#include "support/ProcessorHarness.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace quorl::host
{
// Throws for an undeclared id. A cutoff is placed by a ratio of logarithms: in a range of 100 to
// 1600, 400 lies two octaves up out of four and gives 0.5, where an even spread would give 0.2.
float normalised (const char* id, float value)
{
    const auto* declaration = findParameterDeclaration (id);
    if (declaration == nullptr)
        throw std::invalid_argument (id);
    // A cutoff's range runs evenly in octaves.
    if (declaration->kind == ParameterKind::cutoff)
        return std::log (value / declaration->minimum) / std::log (declaration->maximum / declaration->minimum);
    // Nothing is clamped: in a range of -20 to 20, 10 gives 0.75 and 30 gives 1.25.
    return (value - declaration->minimum) / (declaration->maximum - declaration->minimum);
}

// Matches on the displayed name instead of the id, so one call serves both formats, and stops at
// the first match. An undeclared id matches nothing and ends in the failure at the bottom, so
// normalised cannot throw from here.
void setHosted (juce::AudioPluginInstance& instance, const char* id, float value)
{
    const auto* declaration = findParameterDeclaration (id);
    for (auto* parameter : instance.getParameters())
        if (declaration != nullptr && parameter->getName (64) == declaration->name)
        {
            // A cutoff's normalised value is the plug-in's own in VST3 (even in octaves) and the port's
            // range in JUCE's LV2 hosting (which spreads every port's range evenly): its text is the
            // value in hertz for both.
            if (declaration->kind == ParameterKind::cutoff)
                return parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (value)));
            return parameter->setValueNotifyingHost (normalised (id, value));
        }
    ADD_FAILURE() << "no hosted parameter " << id;
}

juce::File vst3Binary()
{
    return juce::File (QUORL_VST3_BINARY);
}

juce::File vst3Bundle()
{
    // <bundle>/Contents/<architecture>/<binary>
    return vst3Binary().getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File lv2Bundle()
{
    return juce::File (QUORL_LV2_BUNDLE);
}

namespace
{
// Takes the first plug-in the format reports. The expectation on the instance does not stop the
// test, so a failed creation still returns null.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);
    if (types.isEmpty())
    {
        ADD_FAILURE() << format.getName() << " found no plug-in in " << identifier;
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    EXPECT_NE (instance, nullptr) << format.getName() << ": " << error;
    return instance;
}
// Points HOME elsewhere for as long as the object lives. The variable belongs to the whole
// process, so other threads see the change too.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home) : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

private:
    juce::String previous;
};
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    return load (format, vst3Bundle().getFullPathName());
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    // JUCE's LV2 hosting reads the user's plug-in folders first, where an installed Quorl would stand
    // in for the build's bundle: the home folder is hidden while the format collects plug-ins.
    const auto noHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorl-no-home");
    // Declared before the format, so HOME is already changed when the format is constructed and is
    // put back only after the instance is made and the format destroyed.
    const ScopedHome hidden (noHome);
    juce::LV2PluginFormat format;
    // lilv finds plug-ins by URI once it has read the folder that holds the bundle.
    const juce::FileSearchPath buildFolder (lv2Bundle().getParentDirectory().getFullPathName());
    // Called for its side effect; the list it returns is not needed. It must run before load,
    // which asks for the plug-in by URI.
    format.searchPathsForPlugins (buildFolder, false, false);
    return load (format, "https://olvane.audio/plugins/quorl");
}

void OutputComparison::add (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        for (int i = 0; i < actual.getNumSamples(); ++i)
        {
            const auto sample = (double) actual.getSample (ch, i);
            allFinite = allFinite && std::isfinite (sample);
            largestDifference = std::max (largestDifference, std::abs ((double) expected.getSample (ch, i) - sample));
            energy += sample * sample;
        }
}

// Parameters are not reset between turns, so each one is tried after the earlier ones were last
// sent -inf. A missing parameter fails the test but does not make the result false.
bool everySampleStaysFiniteUnderNonFiniteParameterValues (juce::AudioPluginInstance& hosted, int blockSize)
{
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    bool allFinite = true;
    int seed = 0;
    for (const auto& spec : parameterDeclarations)
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        for (auto* candidate : hosted.getParameters())
            if (candidate->getName (64) == spec.name)
                parameter = candidate;
        if (parameter == nullptr)
        {
            ADD_FAILURE() << "no hosted parameter named " << spec.name;
            continue;
        }

        for (const float value : hostile)
        {
            parameter->setValueNotifyingHost (value);
            for (int block = 0; block < 4; ++block)
            {
                auto audio = quorl::test::makeNoise (2, blockSize, ++seed);
                juce::MidiBuffer midi;
                hosted.processBlock (audio, midi);
                for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        if (! std::isfinite (audio.getSample (ch, i)))
                        {
                            ADD_FAILURE() << spec.id << " = " << value << ": sample " << i << " of block " << block
                                          << " is " << audio.getSample (ch, i);
                            allFinite = false;
                            // Ends the channel loop too, so a bad block is reported once, while
                            // later blocks still run.
                            ch = audio.getNumChannels();
                            break;
                        }
            }
        }
    }
    return allFinite;
}

juce::MemoryBlock vst3HostStateWithComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

// The fixed header takes 48 bytes: 4 for the tag, 4 for the version, 32 for the class id and 8 for
// the list's offset.
std::optional<Vst3PresetFile> readVst3Preset (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 48)
        return std::nullopt;
    juce::MemoryInputStream in (bytes, false);
    // Each call moves the stream on, so the order of the reads below is the file's layout.
    const auto chars = [&in] (int count)
    {
        juce::MemoryBlock text;
        in.readIntoMemoryBlock (text, count);
        return text.toString();
    };
    if (chars (4) != "VST3" || in.readInt() != 1)
        return std::nullopt;
    Vst3PresetFile preset;
    preset.classId = chars (32);
    const auto listOffset = in.readInt64();
    if (listOffset < 48 || ! in.setPosition (listOffset) || chars (4) != "List")
        return std::nullopt;
    const auto count = in.readInt();
    for (int i = 0; i < count && ! in.isExhausted(); ++i)
    {
        const auto id = chars (4);
        const auto offset = in.readInt64();
        const auto size = in.readInt64();
        // The chunk must lie between header and list: with the list at 148, offset 48 and size 100
        // just fit, while size 101 is passed over.
        if (id == "Comp" && offset >= 48 && size > 0 && offset + size <= listOffset)
        {
            preset.componentState =
                juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + offset, (size_t) size);
            return preset;
        }
    }
    return std::nullopt;
}
} // namespace quorl::host

// Samples are compared at equal positions with no alignment, so both sides must be prepared alike
// and start from matching state. Block n uses seed firstSeed + n, which makes a run repeatable.
quorl::host::OutputComparison quorl::host::compareWithReference (juce::AudioProcessor& reference,
                                                                 juce::AudioPluginInstance& hosted, int blockSize,
                                                                 int numBlocks, int firstSeed, bool monoInput)
{
    OutputComparison comparison;
    for (int block = 0; block < numBlocks; ++block)
    {
        auto input = quorl::test::makeNoise (2, blockSize, firstSeed + block);
        if (monoInput)
            input.clear (1, 0, blockSize);

        // processBlock overwrites its buffer, so each side gets its own copy of the input.
        juce::AudioBuffer<float> expected (input), actual (input);
        juce::MidiBuffer midi;
        reference.processBlock (expected, midi);
        hosted.processBlock (actual, midi);
        comparison.add (expected, actual);
    }
    return comparison;
}
