#include "engine/AlignedMemory.h"

#include <algorithm>
#include <cstring>
#include <fftw3.h>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace quorl
{
namespace
{
struct KeptBlock
{
    float* samples;
    size_t capacity;
};

class KeptBlocks
{
public:
    // Enough for the engines of a few instances crossfading between long rooms.
    static constexpr size_t maxKeptFloats = (size_t) 64 * 1024 * 1024 / sizeof (float);

    // The smallest kept block that fits without wasting more than its request, if any.
    KeptBlock take (size_t numFloats)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto best = blocks.end();
        for (auto it = blocks.begin(); it != blocks.end(); ++it)
            if (it->capacity >= numFloats && it->capacity <= 2 * numFloats &&
                (best == blocks.end() || it->capacity < best->capacity))
                best = it;

        if (best == blocks.end())
            return { nullptr, 0 };

        const auto block = *best;
        blocks.erase (best);
        keptFloats -= block.capacity;
        return block;
    }

    void give (KeptBlock block)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (keptFloats + block.capacity <= maxKeptFloats)
            {
                blocks.push_back (block);
                keptFloats += block.capacity;
                return;
            }
        }
        fftwf_free (block.samples);
    }

    void releaseAll()
    {
        std::vector<KeptBlock> released;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::swap (released, blocks);
            keptFloats = 0;
        }
        for (const auto& block : released)
            fftwf_free (block.samples);
    }

private:
    std::mutex mutex;
    std::vector<KeptBlock> blocks;
    size_t keptFloats = 0;
};

KeptBlocks& keptBlocks()
{
    // Never destroyed: an engine that outlives static destruction can still hand its block back.
    static auto* blocks = new KeptBlocks();
    return *blocks;
}
} // namespace

AlignedFloats::AlignedFloats (size_t size) : numFloats (size)
{
    auto block = keptBlocks().take (size);
    if (block.samples == nullptr)
        block = { fftwf_alloc_real (std::max<size_t> (size, 1)), size };
    if (block.samples == nullptr)
        throw std::bad_alloc();

    samples = block.samples;
    capacity = block.capacity;
    std::memset (samples, 0, size * sizeof (float));
}

AlignedFloats::~AlignedFloats()
{
    if (samples != nullptr)
        keptBlocks().give ({ samples, capacity });
}

AlignedFloats::AlignedFloats (AlignedFloats&& other) noexcept
    : samples (std::exchange (other.samples, nullptr)), numFloats (std::exchange (other.numFloats, 0)),
      capacity (std::exchange (other.capacity, 0))
{
}

AlignedFloats& AlignedFloats::operator= (AlignedFloats&& other) noexcept
{
    AlignedFloats old (std::move (*this));
    samples = std::exchange (other.samples, nullptr);
    numFloats = std::exchange (other.numFloats, 0);
    capacity = std::exchange (other.capacity, 0);
    return *this;
}

void AlignedFloats::releaseKeptBlocks()
{
    keptBlocks().releaseAll();
}
} // namespace quorl
