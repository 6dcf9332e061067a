#pragma once

#include "processor/PluginProcessor.h"

namespace quorl::test
{
// Sets a parameter in its own units (dB, %, ms, choice index), as a host's automation would.
inline void setParameter (QuorlAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float getParameter (QuorlAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Sets a parameter from a thread of its own, as a host's automation or session restore may.
void setParameterFromAnotherThread (QuorlAudioProcessor& processor, const char* id, float value);

// Prepares the way a host does: stereo in and out, then prepareToPlay.
inline void prepareLikeHost (QuorlAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// An impulse on every channel, then silence.
juce::AudioBuffer<float> impulseBlock (int numChannels, int numSamples, float amplitude = 1.0f);

// A seeded white-noise block in [-amplitude, amplitude).
juce::AudioBuffer<float> noiseBlock (int numChannels, int numSamples, juce::int64 seed, float amplitude = 0.5f);

// A room's impulse response as the plug-in plays it at full length: decoded and shaped, not yet
// normalised (the engine does that).
juce::AudioBuffer<float> shapedRoom (int room);

void process (QuorlAudioProcessor& processor, juce::AudioBuffer<float>& block);

// Plays silent blocks, as a host keeps doing, until the current engine plays `room`; false after the
// time limit, which only stops a broken test from hanging.
bool playUntilRoom (QuorlAudioProcessor& processor, int room, int blockSize, int timeoutMs = 10000);

double rms (const juce::AudioBuffer<float>& block, int channel);
} // namespace quorl::test
