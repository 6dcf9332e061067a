#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
/** A response's character: what a picture of its room is drawn from. */
struct ResponseCharacter
{
    double decaySeconds = 0.0; // reverberation time: T30, else T20, else the early decay, taken to 60 dB
    double brightnessDb = 0.0; // the decaying tail's energy above 1 kHz over that below: high for a bright tail
    double correlation = 1.0;  // of left and right over the late part; 1 for a mono response
};

/** Measures on the energy envelope in 2.5 ms blocks; silence, NaNs and single samples give finite values.
    A true-stereo response (four channels) is measured by what a source in the middle gives its outputs. */
ResponseCharacter measureResponseCharacter (const juce::AudioBuffer<float>& response, double sampleRate);
} // namespace quorl
