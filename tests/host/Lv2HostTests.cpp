// The built LV2 bundle loaded through JUCE's LV2 hosting (lilv), as Linux hosts load it.
#include "HostedPlugins.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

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
    // The eleven parameters plus the wrapper's bypass; lilv lists them in its own order.
    EXPECT_EQ (names.size(), (int) std::size (quorl::host::parameterSpecs) + 1) << names.joinIntoString (", ");
    for (const auto& spec : quorl::host::parameterSpecs)
        EXPECT_TRUE (names.contains (spec.name)) << spec.name << " in " << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("Bypass")) << names.joinIntoString (", ");
}

TEST (Lv2Host, ProcessesTheSameSamplesAsTheProcessor)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Both at their defaults: the engine of the default room is built when playback is prepared.
    QuorlAudioProcessor reference;
    quorl::test::prepareLikeHost (reference, sampleRate, blockSize);
    ASSERT_NE (reference.getEngineHandover().getCurrentEngine(), nullptr);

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
