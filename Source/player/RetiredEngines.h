#pragma once

#include "engine/PartitionedConvolver.h"
#include <array>
#include <mutex>

namespace quorl
{
// Engines the audio thread has finished with. Destroying an engine frees megabytes of memory, so the
// audio thread only parks it here (lock-free) and other threads destroy it later.
class RetiredEngines
{
public:
    static constexpr int capacity = 16;

    // Audio thread. False when full; the caller then keeps the engine and tries again later.
    bool retire (std::unique_ptr<PartitionedConvolver>& engine) noexcept;
    bool hasSpace (int engines = 1) const noexcept { return fifo.getFreeSpace() >= engines; }
    int getNumWaiting() const noexcept { return fifo.getNumReady(); }

    // Any thread but the audio thread.
    void destroyAll();

private:
    juce::AbstractFifo fifo{ capacity };
    std::array<std::unique_ptr<PartitionedConvolver>, capacity> slots;
    std::mutex collectorMutex; // collectors are the message, loader and host control threads
};
} // namespace quorl
