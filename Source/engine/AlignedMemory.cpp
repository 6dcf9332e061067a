#include "engine/AlignedMemory.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fftw3.h>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorl
{
namespace
{
// On Linux, large blocks go into transparent huge pages where the system offers them: building an
// engine then faults in a few 2 MB pages instead of thousands of 4 KB ones (measured here: the first
// build in a process went from 75-112 ms to 22-74 ms, following how fast the machine hands out fresh
// memory), and the multiply-accumulate walks its spectra with fewer TLB misses. Elsewhere FFTW's own
// allocator aligns for its SIMD code.
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t hugePageBytes = (size_t) 2 * 1024 * 1024;

float* allocateFloats (size_t numFloats)
{
    const size_t bytes = std::max<size_t> (numFloats, 1) * sizeof (float);
    const size_t alignment = bytes >= hugePageBytes ? hugePageBytes : 64;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc (alignment, rounded);
    // Only the huge pages the block fills: a last one partly used would be resident whole, up to 2 MB
    // more for every engine of every instance. The rest stays in small pages, resident as touched.
    if (block != nullptr && alignment == hugePageBytes)
        madvise (block, bytes / hugePageBytes * hugePageBytes, MADV_HUGEPAGE);
    return static_cast<float*> (block);
}

void freeFloats (float* block)
{
    std::free (block);
}
#else
float* allocateFloats (size_t numFloats)
{
    return fftwf_alloc_real (std::max<size_t> (numFloats, 1));
}

void freeFloats (float* block)
{
    fftwf_free (block);
}
#endif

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
            if (! closed && keptFloats + block.capacity <= maxKeptFloats)
            {
                blocks.push_back (block);
                keptFloats += block.capacity;
                return;
            }
        }
        freeFloats (block.samples);
    }

    // Frees every kept block, and from now on every block handed back.
    void close()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            closed = true;
        }
        releaseAll();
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
            freeFloats (block.samples);
    }

private:
    std::mutex mutex;
    std::vector<KeptBlock> blocks;
    size_t keptFloats = 0;
    bool closed = false;
};

KeptBlocks& keptBlocks()
{
    // Built in the library's own storage and never destroyed, so that an engine outliving static
    // destruction can still hand its block back.
    alignas (KeptBlocks) static unsigned char storage[sizeof (KeptBlocks)];
    static auto* blocks = new (storage) KeptBlocks();
    return *blocks;
}

// The kept blocks are freed when the program ends or the plug-in library is unloaded: a host that
// unloads the plug-in and loads it again must not lose up to 64 MB each time.
struct FreeKeptBlocksAtUnload
{
    ~FreeKeptBlocksAtUnload() { keptBlocks().close(); }
} freeKeptBlocksAtUnload;
} // namespace

AlignedFloats::AlignedFloats (size_t size) : numFloats (size)
{
    auto block = keptBlocks().take (size);
    if (block.samples == nullptr)
        block = { allocateFloats (size), size };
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
