#pragma once

#include <functional>
#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
// What a file's header says of its audio.
struct AudioFileHeader
{
    int numChannels = 0;
    double sampleRate = 0;
    int bitsPerSample = 0; // 0 for Ogg Vorbis, which has no sample size
    // WAV and AIFF: the frames the file actually holds. FLAC and Ogg Vorbis: the frames their header
    // declares, -1 when it does not say (a stream), and then the frames decoded so far.
    juce::int64 frames = -1;
};

// Why a caller takes no audio like this ("longer than 30 s"), or "" when it does. It sees the header
// before anything is allocated for the audio, and again as a stream of unknown length grows.
using AudioHeaderCheck = std::function<juce::String (const AudioFileHeader&)>;

struct AudioFileFormats
{
    bool wavAndAiff = true, flac = false, oggVorbis = false;
};
inline constexpr AudioFileFormats uncompressedFormats{ true, false, false };
inline constexpr AudioFileFormats everyAudioFileFormat{ true, true, true };
inline constexpr AudioFileFormats flacOnly{ false, true, false };

struct DecodedAudio
{
    enum class Outcome
    {
        decoded,
        notAudio,  // in none of the formats asked for
        refused,   // by the caller's check: `reason` is its words
        unreadable // `reason` says what is wrong: "the audio is damaged at 1.23 s"
    };
    Outcome outcome = Outcome::notAudio;
    juce::String reason;
    AudioFileHeader header; // with the frames decoded
    juce::AudioBuffer<float> samples;
};

// Decodes a whole file strictly, the format told from its bytes, from the stream's start. Only frames
// the file actually holds are decoded, only from sample sizes the decoder reads, and a decoder's error,
// a short read, a FLAC or Ogg stream cut short and a FLAC that does not match its MD5 signature refuse
// the file, saying where. A WAV or AIFF cut short in its audio is the frames it holds; a WAV that says
// nothing of its length (a pipe's) is read to the end of the file. Samples are as JUCE's readers give them.
DecodedAudio decodeAudioFile (juce::InputStream& stream, AudioFileFormats formats, const AudioHeaderCheck& check);
} // namespace quorl
