#pragma once

#include "parameters/Parameters.h"
#include "player/RoomPlayer.h"
#include "presets/PresetSession.h"
#include "processor/SignalChain.h"
#include "roomchoice/RoomChoice.h"
#include "state/EditorScale.h"
#include "state/FrameSide.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's processor: the parameters, the saved state and the lifecycle around the block chain it
// owns. A change of "space" or of the room's shape from any thread asks the room choice for the room; the
// player has it built and crossfades to it.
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
    void setNonRealtime (bool isNonRealtime) noexcept override;
    // The asked-for room's shaped response (or a longer one still sounding) plus the longest pre-delay,
    // so hosts let the reverb ring out. Known from the room table the moment "space" or a shaping parameter moves,
    // before any engine is built: hosts ask when they activate, not when a build finishes.
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // A nameless program fails Steinberg's validator and shows as a blank preset in hosts.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    bool isPrepared() const noexcept { return prepared.load(); }
    quorl::RoomPlayer& getRoomPlayer() noexcept { return roomPlayer; }
    const quorl::RoomPlayer& getRoomPlayer() const noexcept { return roomPlayer; }
    const quorl::SignalChain& getSignalChain() const noexcept { return chain; }
    // Which room plays (the built-in room "space" names, or the user's), the user's room and the
    // revision of the built-in rooms' responses the project plays.
    quorl::RoomChoice& getRoomChoice() noexcept { return roomChoice; }
    const quorl::RoomChoice& getRoomChoice() const noexcept { return roomChoice; }

    // The editor's size, saved with the state; the editor sets it and follows a restored one.
    quorl::EditorScale& getEditorScale() noexcept { return editorScale; }
    // Which side of the picture frame the editor shows, saved with the state; the editor sets it and
    // follows a restored one.
    quorl::ShownFrameSide& getFrameSide() noexcept { return frameSide; }
    // Presets: loading, capturing, and the one the instance holds, saved with the state.
    quorl::PresetSession& getPresets() noexcept { return presets; }

    juce::AudioProcessorValueTreeState apvts;

private:
    quorl::RoomPlayer roomPlayer;
    quorl::RoomChoice roomChoice{ roomPlayer, *apvts.getRawParameterValue (quorl::ParamIDs::space) };
    quorl::SignalChain chain{ roomPlayer };
    quorl::ParameterReader parameters{ apvts };
    std::atomic<bool> prepared{ false };
    quorl::EditorScale editorScale;
    quorl::ShownFrameSide frameSide;
    quorl::PresetSession presets{ apvts, roomChoice };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlAudioProcessor)
};
