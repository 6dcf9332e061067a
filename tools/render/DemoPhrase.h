#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few seconds of drums and chords made on the spot, so anyone can hear the effect without
// bringing a file. The same sample rate always gives the same samples.
juce::AudioBuffer<float> makeDemoPhrase (double sampleRate);
