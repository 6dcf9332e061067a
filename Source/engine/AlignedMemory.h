#pragma once

#include <cstddef>

namespace quorl
{
// A zeroed block of floats aligned for FFTW's SIMD code: a transform may read or write any part of
// it that starts a multiple of 16 floats in, so one block can hold all of an engine's arrays.
//
// A freed block is kept, up to a limit, for the next engine (or the next room's decoding) to reuse.
// Touching fresh memory is slow on virtual machines that hand freed pages back to their host
// (measured here: 12 to 28 us per 4 KB page, against 0.05 us for memory touched before), and building
// an engine for a long room touches 15 MB.
// Never allocate or free a block on the audio thread.
class AlignedFloats
{
public:
    AlignedFloats() = default;
    explicit AlignedFloats (size_t numFloats);
    ~AlignedFloats();

    AlignedFloats (AlignedFloats&& other) noexcept;
    AlignedFloats& operator= (AlignedFloats&& other) noexcept;
    AlignedFloats (const AlignedFloats&) = delete;
    AlignedFloats& operator= (const AlignedFloats&) = delete;

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    size_t size() const noexcept { return numFloats; }

    // Gives every kept block back to the system.
    static void releaseKeptBlocks();

    // numFloats rounded up to a whole number of 16-float steps: arrays laid out one after another at
    // these sizes all keep the alignment.
    static constexpr size_t alignedSize (size_t numFloats) noexcept { return (numFloats + 15) / 16 * 16; }

private:
    float* samples = nullptr;
    size_t numFloats = 0;
    size_t capacity = 0;
};
} // namespace quorl
