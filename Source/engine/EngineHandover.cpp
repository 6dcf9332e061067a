#include "engine/EngineHandover.h"

namespace quorl
{
void EngineHandover::setProcessSpec (const juce::dsp::ProcessSpec& spec)
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    processSpec = spec;
}

juce::dsp::ProcessSpec EngineHandover::getProcessSpec() const
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    return processSpec;
}

void EngineHandover::destroyAll()
{
    std::unique_ptr<ConvolutionEngine> doomed[3];
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        doomed[0] = std::move (engines[0]);
        doomed[1] = std::move (engines[1]);
        doomed[2] = std::move (pendingEngine);
        pendingReady = false;
    }
    retired.destroyAll();
}

void EngineHandover::setInitialEngine (std::unique_ptr<ConvolutionEngine> engine)
{
    std::unique_ptr<ConvolutionEngine> doomed[2];
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        doomed[0] = std::move (engines[0]);
        doomed[1] = std::move (engines[1]);
        engines[0] = std::move (engine);
        activeIndex = 0;
        xfade.reset (processSpec.sampleRate, 0.0);
        xfade.setCurrentAndTargetValue (1.0f);
    }
}

std::unique_ptr<ConvolutionEngine> EngineHandover::installEngine (std::unique_ptr<ConvolutionEngine> engine,
                                                                  bool immediate,
                                                                  double sampleRate)
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    const int current = activeIndex.load();
    auto displaced = std::move (engines[1 - current]);
    engines[1 - current] = std::move (engine);

    const bool nothingToFadeFrom = engines[current] == nullptr;
    const double oneSample = 1.0 / sampleRate;
    const double ramp = (immediate || nothingToFadeFrom) ? oneSample : 0.02;
    xfade.reset (sampleRate, ramp);

    if (nothingToFadeFrom)
    {
        xfade.setCurrentAndTargetValue (1.0f);
    }
    else
    {
        xfade.setCurrentAndTargetValue (0.0f);
        if (ramp > oneSample)
            xfade.setTargetValue (1.0f);
    }

    activeIndex = 1 - current;
    return displaced;
}

std::unique_ptr<ConvolutionEngine> EngineHandover::deliver (std::unique_ptr<ConvolutionEngine> engine)
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    auto replaced = std::move (pendingEngine);
    pendingEngine = std::move (engine);
    pendingReady = true;
    return replaced;
}

void EngineHandover::growBlockSize (int numSamples)
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    if ((juce::uint32) numSamples <= processSpec.maximumBlockSize)
        return;

    processSpec.maximumBlockSize = (juce::uint32) numSamples;
    for (auto* engine : { engines[0].get(), engines[1].get(), pendingEngine.get() })
        if (engine != nullptr)
            engine->prepare (processSpec);
}

void EngineHandover::pickUpDelivery (double sampleRate)
{
    // A pick-up can displace an engine, which needs room among the retired ones.
    if (! pendingReady.load() || ! retired.hasSpace())
        return;

    std::unique_ptr<ConvolutionEngine> delivered;
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        delivered = std::move (pendingEngine);
        pendingReady = false;
    }

    if (delivered != nullptr)
    {
        auto displaced = installEngine (std::move (delivered), false, sampleRate);
        retireOrKeep (displaced);
    }
}

void EngineHandover::retireOrKeep (std::unique_ptr<ConvolutionEngine>& engine) noexcept
{
    const bool retiredOk = retired.retire (engine);
    jassertquiet (retiredOk); // pick-ups wait for space, so this cannot fail
}

void EngineHandover::process (juce::AudioBuffer<float>& block,
                              juce::AudioBuffer<float>& wet,
                              juce::AudioBuffer<float>& wetOld,
                              int numSamples) noexcept
{
    wet.clear();
    wetOld.clear();

    float currentGain = 1.0f;
    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        const int current = activeIndex.load();
        auto& currentEngine = engines[current];
        auto& outgoingEngine = engines[1 - current];
        const bool fading = xfade.isSmoothing();

        const auto run = [&block, numSamples] (ConvolutionEngine& engine, juce::AudioBuffer<float>& out)
        {
            if (numSamples == 0)
                return;
            juce::dsp::AudioBlock<float> input (block.getArrayOfWritePointers(),
                                                (size_t) block.getNumChannels(),
                                                (size_t) numSamples);
            juce::dsp::AudioBlock<float> output (out.getArrayOfWritePointers(),
                                                 (size_t) out.getNumChannels(),
                                                 (size_t) numSamples);
            engine.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        };

        if (currentEngine != nullptr)
            run (*currentEngine, wet);
        if (fading && outgoingEngine != nullptr)
            run (*outgoingEngine, wetOld);

        currentGain = outgoingEngine != nullptr ? xfade.getNextValue() : 1.0f;

        // Once the fade is over the outgoing engine is never run again; it leaves the audio thread.
        if (! fading && outgoingEngine != nullptr)
            retired.retire (outgoingEngine);
    }

    const int numChannels = block.getNumChannels();
    wet.applyGain (0, numSamples, currentGain);
    wetOld.applyGain (0, numSamples, 1.0f - currentGain);
    for (int c = 0; c < numChannels; ++c)
    {
        wet.addFrom (c, 0, wetOld, c, 0, numSamples);
        block.copyFrom (c, 0, wet, c, 0, numSamples);
    }
}

const ConvolutionEngine* EngineHandover::getCurrentEngine() const
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    return engines[activeIndex.load()].get();
}

bool EngineHandover::hasOutgoingEngine() const
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    return engines[1 - activeIndex.load()] != nullptr;
}

bool EngineHandover::isCrossfading() const
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    return xfade.isSmoothing();
}
} // namespace quorl
