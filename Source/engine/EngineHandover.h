#pragma once

#include "engine/RetiredEngines.h"

namespace quorl
{
// The two engine slots, the engine a loader has delivered, and the crossfade between the current
// and the outgoing engine. `engineLock` guards all of it, plus the block size engines are prepared for.
class EngineHandover
{
public:
    // Host control thread, not concurrent with audio: forgets every engine.
    void setProcessSpec (const juce::dsp::ProcessSpec& spec);
    juce::dsp::ProcessSpec getProcessSpec() const;
    void destroyAll();

    // Prepare-time: `engine` becomes the only engine and plays at full level at once.
    void setInitialEngine (std::unique_ptr<ConvolutionEngine> engine);

    // Makes `engine` current and starts the crossfade (or, when immediate, a one-block mute).
    // Returns the engine the new one displaced from the outgoing slot, for the caller to dispose of.
    std::unique_ptr<ConvolutionEngine> installEngine (std::unique_ptr<ConvolutionEngine> engine,
                                                      bool immediate,
                                                      double sampleRate);

    // Loader thread: replaces any delivery the audio thread has not picked up yet.
    // Returns that replaced delivery for the caller to destroy outside the lock.
    std::unique_ptr<ConvolutionEngine> deliver (std::unique_ptr<ConvolutionEngine> engine);

    // Audio thread. Raises the prepared block size and prepares every engine again when needed.
    void growBlockSize (int numSamples);
    // Audio thread. Takes the latest delivery, if any, and installs it with a crossfade.
    void pickUpDelivery (double sampleRate);
    // Audio thread. Runs the engines on the block's first numSamples and writes the wet signal back.
    void process (juce::AudioBuffer<float>& block,
                  juce::AudioBuffer<float>& wet,
                  juce::AudioBuffer<float>& wetOld,
                  int numSamples) noexcept;

    // Destroys engines the audio thread has retired. Any thread but the audio thread.
    void collectRetiredEngines() { retired.destroyAll(); }

    // Observers, for tests and tools.
    const ConvolutionEngine* getCurrentEngine() const;
    bool hasOutgoingEngine() const;
    bool hasDelivery() const noexcept { return pendingReady.load(); }
    bool isCrossfading() const;
    int getNumRetiredWaiting() const noexcept { return retired.getNumWaiting(); }

private:
    void retireOrKeep (std::unique_ptr<ConvolutionEngine>& engine) noexcept;

    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    std::unique_ptr<ConvolutionEngine> engines[2];
    std::atomic<int> activeIndex { 0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> xfade { 0.0f };
    std::atomic<bool> pendingReady { false };
    std::unique_ptr<ConvolutionEngine> pendingEngine;
    mutable juce::SpinLock engineLock;
    RetiredEngines retired;
};
} // namespace quorl
