#pragma once

#include "rooms/AudioFileDecoder.h"
#include <optional>

namespace quorl
{
// The compressed formats of decodeAudioFile, each from the stream's start: every error the codec
// reports, a stream that ends before its declared length or its end-of-stream mark, and (FLAC) audio
// that does not match its MD5 signature refuse the file.
DecodedAudio decodeFlac (juce::InputStream& stream, const AudioHeaderCheck& check);
DecodedAudio decodeOggVorbis (juce::InputStream& stream, const AudioHeaderCheck& check);

// What every decoder says, in the same words.
DecodedAudio failure (DecodedAudio::Outcome outcome, const juce::String& reason);
DecodedAudio unreadable (const juce::String& reason);
// The caller's check of a header, then whether a buffer can hold the frames it declares.
std::optional<DecodedAudio> refusedHeader (const AudioHeaderCheck& check, const AudioFileHeader& header);
// Where in a file a frame is: "1.23 s"; "the audio is damaged at 1.23 s"; "the audio is cut short at 1.23 s".
juce::String secondsAt (juce::int64 frame, double sampleRate);
juce::String damagedAt (juce::int64 frame, double sampleRate);
juce::String cutShortAt (juce::int64 frame, double sampleRate);
} // namespace quorl
