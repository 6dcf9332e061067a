#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>

namespace juce
{
class AudioFormatManager;
}

namespace quorl
{
// What a user's room may be: the rates and length the loader takes.
inline constexpr double lowestUserRoomRate = 8000.0;
inline constexpr double highestUserRoomRate = 384000.0;
inline constexpr double longestUserRoomSeconds = 30.0;
// A room of four channels is true stereo: left to left, left to right, right to left, right to right,
// the order true-stereo libraries ship them in. Rooms of one and two channels are mono and stereo.
inline constexpr int trueStereoRoomChannels = 4;

// Leading samples quieter than this, relative to the response's peak (-60 dB), are trimmed: a recording
// usually starts with a moment of room noise before the sweep or clap arrives. At the end, what rounds
// to nothing at 24 bits is dropped.
inline constexpr float userRoomOnsetThreshold = 0.001f;

// A room made from the user's own impulse response: the response as loaded (leading silence trimmed,
// kept at 24-bit precision, at the file's own rate, mono, stereo or true stereo) and where it came from.
// Immutable once made, shared between threads as std::shared_ptr<const UserRoom>.
struct UserRoom
{
    juce::String fileName;     // "Church.wav": what the selector shows
    juce::String originalPath; // the full path it was loaded from
    double sampleRate = 0;     // of `response`
    juce::AudioBuffer<float> response;
};

// A load's outcome: the room, or why not, in the words the editor shows:
// "not an audio file", "longer than 30 s", "silent", "cannot be read: <reason>".
struct UserRoomLoad
{
    std::shared_ptr<const UserRoom> room;
    juce::String error;
};


// Reads, decodes (WAV, AIFF, FLAC, Ogg Vorbis; 8 kHz to 384 kHz; up to 30 s) and trims a file. Not for
// the audio or message thread: it reads the disk. Only a regular file is opened: a FIFO, a device, a
// socket or a folder is "cannot be read: not a regular file" at once.
UserRoomLoad readUserRoom (const juce::File& file);

// The same from a stream (the fuzz target reads from memory); `originalPath` is recorded as given.
UserRoomLoad readUserRoom (std::unique_ptr<juce::InputStream> stream, const juce::String& fileName,
                           const juce::String& originalPath);

// The response as a saved state keeps it: FLAC, 24-bit, lossless. A room decoded from these bytes is
// sample for sample the room they were made from, so a project plays the same without the file.
juce::MemoryBlock encodeUserRoomAudio (const UserRoom& room);

// A room from bytes encodeUserRoomAudio made, checked as a file is (rate, length, channels, samples);
// `error` says why not for damaged bytes.
UserRoomLoad decodeUserRoomAudio (const void* data, size_t numBytes, const juce::String& fileName,
                                  const juce::String& originalPath);
} // namespace quorl
