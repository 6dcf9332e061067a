#pragma once

#include "rooms/UserRoom.h"

namespace quorl
{
// A user's room plays at the session's rate; built-in rooms are never resampled, but a user's file may
// come at any rate. libsoxr's high-quality setting (SOXR_HQ: 20-bit precision, about 120 dB of
// rejection, linear phase) puts its error below the quietest part of a response's tail that Quorl's
// lo-fi chain lets through, at about half the time of its very-high-quality one.
//
// The response of `room` at `sampleRate`: a copy when the rates are the same. Empty when there is not
// enough memory. Not for the audio thread.
juce::AudioBuffer<float> userRoomResponseAt (const UserRoom& room, double sampleRate);

// How many frames a response of `frames` at `from` Hz has at `to` Hz, as userRoomResponseAt makes it.
int userRoomFramesAt (int frames, double from, double to) noexcept;

// `response` at `from` Hz resampled to `to` Hz with the same resampler: a copy when the rates are the same.
// Empty when there is not enough memory. Not for the audio thread.
juce::AudioBuffer<float> resampledResponse (const juce::AudioBuffer<float>& response, double from, double to);
} // namespace quorl
