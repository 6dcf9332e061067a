// The audio device types the standalone app offers: what its device chooser lists.
#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

TEST (StandaloneAudio, TheDeviceChooserOffersAlsaAndJack)
{
    // As the app's device manager makes them, without looking for devices.
    juce::AudioDeviceManager devices;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    devices.createAudioDeviceTypes (types);

    juce::StringArray names;
    for (const auto* type : types)
        names.add (type->getTypeName());
    EXPECT_EQ (names, juce::StringArray ({ "ALSA", "JACK" }));
}
