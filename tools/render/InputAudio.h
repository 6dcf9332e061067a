#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// A failure the renderer stops on, reported as its one-line error.
struct RenderError
{
    juce::String message;
};

struct InputAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    bool compressed = false; // FLAC or Ogg Vorbis
};

// A header declaring a rate at or below 0, or above this, describes no audio this program can play.
inline constexpr double highestInputRate = 768000.0;

// The most frames a byte of compressed audio can hold. A FLAC frame of up to 65535 samples takes at least
// 11 bytes, even when every sample is the same; an Ogg Vorbis packet gives at most 4096 samples and takes
// a byte of its own and one of the page's lacing.
inline constexpr juce::int64 mostFramesPerCompressedByte = 8192;

// Decodes mono or stereo audio in any format a user's room may come in (WAV, AIFF, FLAC, Ogg Vorbis),
// told by the bytes, as the room loader decodes its files (only the frames the file holds, only sample
// sizes the readers decode, a pipe's WAV to its end, damaged FLAC or Ogg refused); `name` is how errors
// refer to the source. Headers are not trusted: an impossible rate or channel count, or a file that cannot
// be decoded, throws RenderError before anything is allocated for the audio.
InputAudio readInputAudio (std::unique_ptr<juce::InputStream> stream, const juce::String& name);

// How many frames `numFrames` become at another rate, as resample() makes them. A double, so that
// callers can check the result fits before they allocate it.
double resampledLength (int numFrames, double from, double to) noexcept;

// Lagrange resampling to `to` Hz; check resampledLength() first.
juce::AudioBuffer<float> resample (juce::AudioBuffer<float> audio, double from, double to);
