#pragma once

#include "dsp/LoFiStage.h"
#include "dsp/NoiseStage.h"
#include "dsp/PreDelayFlutter.h"
#include "engine/EngineHandover.h"
#include "processor/Parameters.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <thread>

// The plug-in's processor: parameters and saved state, lifecycle, the per-block chain, and the
// rooms' convolution engines with their background loader.
class QuorlAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    QuorlAudioProcessor();
    ~QuorlAudioProcessor() override;

    const juce::String getName() const override { return "Quorl"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Cuts an impulse response to a fraction (10 % to 100 %) of its length with a short fade-out,
    // then peak-normalises it.
    static void shapeImpulseResponse (juce::AudioBuffer<float>& ir, float lengthFraction);

    // A prepared engine for the room at the current length, or nothing for an invalid room.
    std::unique_ptr<quorl::ConvolutionEngine> buildEngine (int roomIndex);
    void installEngine (std::unique_ptr<quorl::ConvolutionEngine> engine, bool immediate);

    // Message thread: builds the room's engine on the loader thread; the audio thread crossfades to it.
    void startRoomLoad (int roomIndex);
    // Message thread: frees the engines the audio thread has finished with.
    void releaseRetiredEngines() { engineHandover.collectRetiredEngines(); }

    void ensureScratchBuffers (int numChannels, int numSamples);

    bool isPrepared() const noexcept { return prepared.load(); }
    int getCurrentRoom() const noexcept { return currentRoom; }
    const quorl::EngineHandover& getEngineHandover() const noexcept { return engineHandover; }
    const quorl::PreDelayFlutter& getPreDelay() const noexcept { return preDelay; }
    const quorl::LoFiStage& getLoFi() const noexcept { return loFi; }
    const juce::SmoothedValue<float>& getInputGain() const noexcept { return inputGain; }
    const juce::SmoothedValue<float>& getOutputGain() const noexcept { return outputGain; }

    juce::AudioProcessorValueTreeState apvts;
    std::atomic<int> pendingRoom { -1 };
    std::atomic<bool> isLoading { false };

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (QuorlAudioProcessor)

    static void runLoader (juce::WeakReference<QuorlAudioProcessor> processor, int roomIndex);
    void watchLength (const quorl::ParameterSnapshot& snapshot) noexcept;

    quorl::LoFiStage loFi;
    int currentRoom = -1;
    juce::SmoothedValue<float> inputGain { 1.0f };
    juce::SmoothedValue<float> outputGain { 1.0f };
    quorl::PreDelayFlutter preDelay;
    std::atomic<float> lengthFraction { 1.0f }; // written by the audio thread, read by builders
    double lastLength = 1.0;
    quorl::EngineHandover engineHandover;
    std::atomic<bool> prepared { false };
    quorl::NoiseStage noise;
    std::thread loaderThread;
    std::atomic<bool> stopLoading { false };
    juce::AudioBuffer<float> dry, crushed, wet, wetOld;
    quorl::ParameterReader parameters { apvts };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlAudioProcessor)
};
