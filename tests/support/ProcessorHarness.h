#pragma once

#include "OfflinePlayer.h"
#include "rooms/RoomShaping.h"

namespace quorl::test
{
// How the tests drive a processor: the offline player's steps, and the rooms as engines receive them.
using quorl::getParameter;
using quorl::makeNoise;
using quorl::prepareLikeHost;
using quorl::process;
using quorl::setParameter;
using quorl::shapedRoomResponse;

// Sets a parameter from a thread of its own, as a host's automation or session restore may.
void setParameterFromAnotherThread (QuorlAudioProcessor& processor, const char* id, float value);

// An impulse on every channel, then silence.
juce::AudioBuffer<float> impulseBlock (int numChannels, int numSamples, float amplitude = 1.0f);

// Plays silent blocks, as a host keeps doing, until the current engine plays `room`; false after the
// time limit, which only stops a broken test from hanging.
bool playUntilRoom (QuorlAudioProcessor& processor, int room, int blockSize, int timeoutMs = 10000);

double rms (const juce::AudioBuffer<float>& block, int channel);

// The gain at `frequency` of a filter with this impulse response (long enough to have died away), as the
// discrete-time Fourier transform gives it at any frequency.
double gainAt (const std::vector<double>& impulseResponse, double frequency, double sampleRate);
} // namespace quorl::test
