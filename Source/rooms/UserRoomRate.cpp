/*
 * Brings a response from one sample rate to another with soxr, in a single call over its whole
 * length. The frame count is worked out first, and the same formula serves callers who need the
 * length before the samples exist.
 */
#include "rooms/UserRoomRate.h"

#include <soxr.h>

namespace quorl
{
int userRoomFramesAt (int frames, double from, double to) noexcept
{
    // Rounded up so that no partial frame is lost: 1000 frames from 44100 to 48000 Hz come to
    // 1088.4, hence 1089.
    return from == to ? frames : (int) std::ceil ((double) frames * to / from);
}

juce::AudioBuffer<float> userRoomResponseAt (const UserRoom& room, double sampleRate)
{
    return resampledResponse (room.response, room.sampleRate, sampleRate);
}

juce::AudioBuffer<float> resampledResponse (const juce::AudioBuffer<float>& source, double from, double to)
{
    const int channels = source.getNumChannels();
    if (from == to || source.getNumSamples() == 0)
    {
        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (source);
        return copy;
    }

    const int frames = userRoomFramesAt (source.getNumSamples(), from, to);
    juce::AudioBuffer<float> resampled;
    try
    {
        resampled.setSize (channels, frames);
    }
    catch (const std::bad_alloc&)
    {
        // An empty buffer stands for failure, here and when soxr reports an error.
        return {};
    }

    // One call over the whole response, channels kept apart: the filter's delay is taken out and
    // its tail flushed, so the response starts where the original does.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    size_t done = 0;
    const auto error =
        soxr_oneshot (from, to, (unsigned) channels, static_cast<soxr_in_t> (source.getArrayOfReadPointers()),
                      (size_t) source.getNumSamples(), nullptr,
                      static_cast<soxr_out_t> (const_cast<float**> (resampled.getArrayOfWritePointers())),
                      (size_t) frames, &done, &io, &quality, nullptr);
    if (error != nullptr)
        return {};
    // soxr may write fewer frames than were rounded up to, and setSize leaves new memory
    // uncleared, so the remainder is zeroed.
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (resampled.getWritePointer (c, (int) done), 0.0f, frames - (int) done);
    return resampled;
}
} // namespace quorl
