#include "player/InputHistory.h"

namespace quorl
{
void InputHistory::prepare (int channels, int numFrames)
{
    const auto size = (size_t) channels * (size_t) numFrames;
    frames = std::make_unique<std::atomic<float>[]> (size);
    for (size_t i = 0; i < size; ++i)
        frames[i].store (0.0f, std::memory_order_relaxed);
    numChannels = channels;
    capacity = numFrames;
    written.store (0, std::memory_order_release);
}

void InputHistory::write (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    const auto start = written.load (std::memory_order_relaxed);
    const int channels = juce::jmin (block.getNumChannels(), numChannels);
    int done = 0;
    while (done < numSamples && capacity > 0)
    {
        const int position = (int) ((start + done) % capacity);
        const int length = juce::jmin (numSamples - done, capacity - position);
        for (int c = 0; c < channels; ++c)
        {
            auto* target = frames.get() + (size_t) c * (size_t) capacity + (size_t) position;
            const auto* source = block.getReadPointer (c, done);
            for (int i = 0; i < length; ++i)
                target[i].store (source[i], std::memory_order_relaxed);
        }
        done += length;
    }
    written.store (start + numSamples, std::memory_order_release);
}

void InputHistory::playInto (PartitionedConvolver& engine, std::int64_t from, std::int64_t to,
                             juce::AudioBuffer<float>& scratchIn, juce::AudioBuffer<float>& scratchOut) const noexcept
{
    if (capacity == 0)
        return;
    from = juce::jmax (from, to - capacity, (std::int64_t) 0);
    const int chunk = juce::jmin (scratchIn.getNumSamples(), scratchOut.getNumSamples());
    const int channels = juce::jmin (scratchIn.getNumChannels(), numChannels);
    while (from < to && chunk > 0)
    {
        const int length = (int) juce::jmin ((std::int64_t) chunk, to - from);
        for (int done = 0; done < length;)
        {
            const int position = (int) ((from + done) % capacity);
            const int piece = juce::jmin (length - done, capacity - position);
            for (int c = 0; c < channels; ++c)
            {
                const auto* source = frames.get() + (size_t) c * (size_t) capacity + (size_t) position;
                auto* target = scratchIn.getWritePointer (c, done);
                for (int i = 0; i < piece; ++i)
                    target[i] = source[i].load (std::memory_order_relaxed);
            }
            done += piece;
        }
        juce::dsp::AudioBlock<float> input (scratchIn.getArrayOfWritePointers(), (size_t) channels, (size_t) length);
        juce::dsp::AudioBlock<float> output (scratchOut.getArrayOfWritePointers(), (size_t) scratchOut.getNumChannels(),
                                             (size_t) length);
        engine.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        from += length;
    }
}

bool InputHistory::holdsOnlySilence (std::int64_t from, std::int64_t to) const noexcept
{
    from = juce::jmax (from, to - capacity, (std::int64_t) 0);
    for (int c = 0; c < numChannels; ++c)
        for (auto frame = from; frame < to; ++frame)
        {
            // As isSilent: zero of either sign, and nothing else.
            const float sample =
                frames[(size_t) c * (size_t) capacity + (size_t) (frame % capacity)].load (std::memory_order_relaxed);
            if (! (sample == 0.0f))
                return false;
        }
    return true;
}

std::int64_t InputHistory::primeNewEngine (PartitionedConvolver& engine, int chunkLength) const
{
    const int channels = juce::jmax (1, numChannels);
    juce::AudioBuffer<float> scratchIn (channels, chunkLength), scratchOut (channels, chunkLength);
    const auto playHeard = [&] (std::int64_t from, std::int64_t to)
    {
        if (! (engine.isIdle() && holdsOnlySilence (from, to)))
            playInto (engine, from, to, scratchIn, scratchOut);
    };

    // Input older than the response no longer rings.
    auto heard = end();
    playHeard (heard - engine.getCurrentIRSize(), heard);

    // The audio thread has played on meanwhile: catch up, so that little is left for it to do.
    for (int round = 0; round < 4 && end() - heard > chunkLength; ++round)
    {
        const auto now = end();
        playHeard (heard, now);
        heard = now;
    }
    return heard;
}
} // namespace quorl
