#include "player/EngineHandover.h"

namespace quorl
{
void EngineHandover::setProcessSpec (const juce::dsp::ProcessSpec& spec, int historyFrames)
{
    processSpec = spec;
    history.prepare ((int) spec.numChannels, historyFrames);
    catchUpIn.setSize ((int) spec.numChannels, 2 * (int) spec.maximumBlockSize);
    catchUpOut.setSize ((int) spec.numChannels, 2 * (int) spec.maximumBlockSize);
}

void EngineHandover::destroyAll()
{
    std::unique_ptr<PartitionedConvolver> doomed[3];
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        doomed[2] = std::move (pendingEngine);
        deliveredSerial = 0;
    }
    doomed[0] = std::move (engines[0]);
    doomed[1] = std::move (engines[1]);
    installedRoom = RoomId().toCode();
    xfade.setCurrentAndTargetValue (1.0f);
    noteSoundingResponse();
    retired.destroyAll();
}

void EngineHandover::setInitialEngine (std::unique_ptr<PartitionedConvolver> engine, RoomRequest request)
{
    std::unique_ptr<PartitionedConvolver> doomed[2]{ std::move (engines[0]), std::move (engines[1]) };
    engines[0] = std::move (engine);
    activeIndex = 0;
    xfade.reset (processSpec.sampleRate, 0.0);
    xfade.setCurrentAndTargetValue (1.0f);
    installedSerial = request.serial;
    installedRoom = (engines[0] != nullptr ? request.room : RoomId()).toCode();
    noteSoundingResponse();
}

std::unique_ptr<PartitionedConvolver> EngineHandover::deliver (std::unique_ptr<PartitionedConvolver> engine,
                                                               RoomRequest request, std::int64_t heardUpTo)
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    auto replaced = std::move (pendingEngine);
    pendingEngine = std::move (engine);
    deliveredRoom = request.room;
    deliveredHeardUpTo = heardUpTo;
    deliveredSerial = pendingEngine != nullptr ? request.serial : 0;
    return replaced;
}

void EngineHandover::pickUpDelivery (bool alone) noexcept
{
    // Installing displaces an engine, and a stale delivery is retired: either needs room among the
    // retired engines, and a fade cut short room for its outgoing engine too.
    const bool cuttingFade = alone && xfade.isSmoothing();
    if (deliveredSerial.load() == 0 || (xfade.isSmoothing() && ! alone) || ! retired.hasSpace (cuttingFade ? 2 : 1))
        return;

    const juce::SpinLock::ScopedTryLockType lock (engineLock);
    if (! lock.isLocked())
        return; // the loader is delivering right now; the next block looks again

    const auto serial = deliveredSerial.exchange (0);
    auto delivered = std::move (pendingEngine);
    if (delivered == nullptr)
        return;

    // Serials wrap around; the difference tells which of two recent requests came later.
    if ((std::int32_t) (serial - installedSerial.load()) <= 0)
    {
        retired.retire (delivered);
        return;
    }
    if (cuttingFade)
    {
        const bool retiredOk = retired.retire (engines[1 - activeIndex]);
        jassertquiet (retiredOk); // checked above
        xfade.setCurrentAndTargetValue (1.0f);
    }
    const auto now = history.end();
    history.playInto (*delivered, juce::jmax (deliveredHeardUpTo, now - catchUpIn.getNumSamples()), now, catchUpIn,
                      catchUpOut);
    install (std::move (delivered), { serial, deliveredRoom }, alone);
}

void EngineHandover::install (std::unique_ptr<PartitionedConvolver> engine, RoomRequest request, bool alone) noexcept
{
    // No fade is running, so the other slot holds nothing or an engine already faded out.
    auto& freeSlot = engines[1 - activeIndex];
    const bool retiredOk = retired.retire (freeSlot);
    jassertquiet (retiredOk); // callers check for space first

    // Idle engines play only zeros until their next input: with neither ringing there is nothing to
    // fade, nor anything that could click, and the new room plays from here as if it had been there
    // all along.
    const auto& current = engines[activeIndex];
    const bool atOnce = alone || current == nullptr || (current->isIdle() && engine->isIdle());
    freeSlot = std::move (engine);
    activeIndex = 1 - activeIndex;

    xfade.reset (crossfadeLength (processSpec.sampleRate));
    xfade.setCurrentAndTargetValue (atOnce ? 1.0f : 0.0f);
    xfade.setTargetValue (1.0f);

    installedSerial = request.serial;
    installedRoom = request.room.toCode();
    noteSoundingResponse();
}

void EngineHandover::noteSoundingResponse() noexcept
{
    int longest = 0;
    for (const auto& engine : engines)
        if (engine != nullptr)
            longest = juce::jmax (longest, engine->getCurrentIRSize());
    soundingResponseSeconds = longest / processSpec.sampleRate;
}

void EngineHandover::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& wet,
                              juce::AudioBuffer<float>& wetOld, int numSamples) noexcept
{
    history.write (block, numSamples);

    const int numChannels = block.getNumChannels();
    auto& currentEngine = engines[activeIndex];
    auto& outgoingEngine = engines[1 - activeIndex];
    const bool fading = xfade.isSmoothing() && outgoingEngine != nullptr;

    const auto run = [&block, numSamples] (PartitionedConvolver& engine, juce::AudioBuffer<float>& out)
    {
        juce::dsp::AudioBlock<float> input (block.getArrayOfWritePointers(), (size_t) block.getNumChannels(),
                                            (size_t) numSamples);
        juce::dsp::AudioBlock<float> output (out.getArrayOfWritePointers(), (size_t) out.getNumChannels(),
                                             (size_t) numSamples);
        engine.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
    };

    if (numSamples > 0 && currentEngine != nullptr)
    {
        run (*currentEngine, wet);
        if (fading)
            run (*outgoingEngine, wetOld);
    }
    else
    {
        wet.clear (0, numSamples);
    }

    if (fading && currentEngine != nullptr)
    {
        // The fade moves every sample, so it lasts the same time at any block size.
        auto* const* in = wet.getArrayOfWritePointers();
        auto* const* out = wetOld.getArrayOfWritePointers();
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = xfade.getNextValue();
            for (int c = 0; c < numChannels; ++c)
                in[c][i] = gain * in[c][i] + (1.0f - gain) * out[c][i];
        }
    }
    else
    {
        xfade.skip (numSamples);
    }

    for (int c = 0; c < numChannels; ++c)
        block.copyFrom (c, 0, wet, c, 0, numSamples);

    // Once the fade is over the outgoing engine is never run again; it leaves the audio thread.
    if (! xfade.isSmoothing() && outgoingEngine != nullptr)
    {
        retired.retire (outgoingEngine);
        noteSoundingResponse();
    }
}
} // namespace quorl
