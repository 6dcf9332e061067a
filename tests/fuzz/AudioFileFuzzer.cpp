// Audio files as quorl-render reads them, damaged or hostile: the decoding with its header checks, and
// the resampling to the rate a render asks for.
#include "InputAudio.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    try
    {
        auto input = readInputAudio (std::make_unique<juce::MemoryInputStream> (data, size, false), "fuzz input");
        // Uncompressed audio takes a byte per frame at least; compressed audio no less than its format allows.
        const auto mostFrames =
            input.compressed ? (juce::int64) size * mostFramesPerCompressedByte : (juce::int64) size;
        if (input.samples.getNumSamples() > mostFrames)
        {
            std::fprintf (stderr, "finding: more frames read than the file's bytes can hold\n");
            std::abort();
        }

        // The renderer checks that a render's length fits before it resamples; so does this, with a
        // budget of its own that keeps each run short.
        const double length = resampledLength (input.samples.getNumSamples(), input.sampleRate, 48000.0);
        if (length <= 1 << 18)
        {
            const auto resampled = resample (std::move (input.samples), input.sampleRate, 48000.0);
            if (resampled.getNumSamples() != (int) length)
            {
                std::fprintf (stderr, "finding: resampled to another length than announced\n");
                std::abort();
            }
        }
    }
    catch (const RenderError&)
    {
        // A clear refusal is the outcome wanted for a bad file.
    }
    return 0;
}
