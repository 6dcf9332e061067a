#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace quorl
{
// Where a WAV's (RIFF, RF64) or AIFF's (FORM) audio lies, as its chunks say, checked against the bytes
// the stream holds.
struct AudioChunkLayout
{
    // JUCE's readers allocate what a metadata chunk's header claims before reading it, so a few bytes of
    // header can ask for gigabytes: every chunk must fit in the file. Only the audio may run past its end,
    // as in a cut recording, and ends the walk there. What is wrong ("its 'LIST' chunk claims 4294967295
    // bytes, more than the file holds"), or "".
    juce::String fault;
    // The first byte of the first frame, and how many bytes of audio the file holds from there; -1 when
    // there is no audio chunk.
    juce::int64 audioStart = -1;
    juce::int64 audioBytes = 0;

    // A size field that a writer which cannot seek back (a pipe) leaves unknown, 0 or 0xffffffff, with
    // the size the file's bytes give it: a reader told these reads the audio to the end of the file.
    struct Size
    {
        juce::int64 position;
        juce::uint32 value;
    };
    std::vector<Size> unknownSizes;
};

// Walks the chunks of a RIFF or FORM file from the stream's start (other formats give an empty layout)
// and leaves the stream's position anywhere.
AudioChunkLayout findAudioChunks (juce::InputStream& stream);
} // namespace quorl
