#pragma once

#include "engine/PartitionedConvolver.h"
#include <atomic>
#include <cstdint>
#include <memory>

namespace quorl
{
// What the convolution stage has heard lately. An engine built for a new room or length starts with
// nothing in it: played in from here, it rings on with the sound already in the room, so a change of
// room or length, or a knob turned through many of them, never cuts off the reverb that is sounding.
//
// The audio thread writes; one other thread at a time may read what is kept, which is enough for the
// longest response and a second more, so what a reader wants is not overwritten while it reads.
class InputHistory
{
public:
    // Host control thread, not concurrent with audio: room for `frames` frames of `numChannels`, empty.
    void prepare (int numChannels, int frames);

    // Audio thread.
    void write (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

    // Frames written since prepare. Any thread.
    std::int64_t end() const noexcept { return written.load (std::memory_order_acquire); }

    // Plays frames [from, to) into `engine`, in chunks of `scratchIn`'s length; the output goes to
    // `scratchOut` and is not heard. Frames no longer kept are skipped. Real-time safe.
    void playInto (PartitionedConvolver& engine, std::int64_t from, std::int64_t to,
                   juce::AudioBuffer<float>& scratchIn, juce::AudioBuffer<float>& scratchOut) const noexcept;

    // Not on the audio thread: plays into a new engine everything it would still be ringing with, and
    // returns how far it has heard. Silence played into an engine that has heard nothing would change
    // nothing but where its schedule stands: it is left out, so that an engine played in from silence
    // plays on sample for sample as a new one does (as a render from the start plays it).
    std::int64_t primeNewEngine (PartitionedConvolver& engine, int chunkLength) const;

private:
    // True when frames [from, to) that are still kept are all exactly zero.
    bool holdsOnlySilence (std::int64_t from, std::int64_t to) const noexcept;

    // Channel after channel. Each sample is a relaxed atomic: the writer never waits for a reader, and a
    // reader held up for longer than the margin (a starved loader) reads newer sound, never a torn
    // value. On the audio thread that is an ordinary store; an AudioBuffer's flags would be shared too.
    std::unique_ptr<std::atomic<float>[]> frames;
    static_assert (std::atomic<float>::is_always_lock_free);
    int numChannels = 0;
    int capacity = 0;
    std::atomic<std::int64_t> written{ 0 };
};
} // namespace quorl
