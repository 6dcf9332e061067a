#pragma once

#include "dsp/LoFiStage.h"
#include "dsp/NoiseStage.h"
#include "dsp/PreDelayFlutter.h"
#include "parameters/Parameters.h"
#include "player/RoomPlayer.h"
#include "presets/LoadedPreset.h"
#include "presets/PresetFollower.h"
#include "presets/Presets.h"
#include "roomchoice/RoomChoice.h"
#include "state/EditorScale.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's processor: parameters and saved state, lifecycle, and the per-block chain. A change of
// "space" or "length" from any thread asks the room player for the room; the player has it built and
// crossfades to it.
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
    // so hosts let the reverb ring out. Known from the room table the moment "space" or "length" moves,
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
    const quorl::PreDelayFlutter& getPreDelay() const noexcept { return preDelay; }
    const quorl::LoFiStage& getLoFi() const noexcept { return loFi; }
    const juce::SmoothedValue<float>& getInputGain() const noexcept { return inputGain; }
    const juce::SmoothedValue<float>& getOutputGain() const noexcept { return outputGain; }
    // Which room plays (the built-in room "space" names, or the user's), the user's room and the
    // revision of the built-in rooms' responses the project plays.
    quorl::RoomChoice& getRoomChoice() noexcept { return roomChoice; }
    const quorl::RoomChoice& getRoomChoice() const noexcept { return roomChoice; }

    // The editor's size, saved with the state; the editor sets it and follows a restored one.
    quorl::EditorScale& getEditorScale() noexcept { return editorScale; }
    // The preset the instance holds and the choice to keep the mix, saved with the state.
    quorl::LoadedPreset& getLoadedPreset() noexcept { return loadedPreset; }
    // Presets as the window's preset bar loads and saves them; any thread but the audio thread.
    // Loading sets the values as a host's change ("Keep Reverb and Output" keeps those two) and plays the
    // preset's room: the user's room it carries, else the built-in room "space" names. Nothing is applied
    // when the room it carries cannot be read; the reason is given.
    juce::Result loadPreset (quorl::LoadedPreset::Kind kind, const quorl::Preset& preset);
    // The values as a preset named `name`, carrying the user's room while it plays when `withUserRoom`.
    quorl::Preset capturePreset (const juce::String& name, bool withUserRoom);
    // Names the preset the instance holds however the values came, and marks it changed once they move
    // (LoadedPreset::follow). Done on the message thread once they or the room moved, when the window
    // shows it and before the state is saved.
    void followHeldPreset();

    juce::AudioProcessorValueTreeState apvts;

private:
    void ensureScratchBuffers (int numChannels, int numSamples);
    // What the preset bookkeeping compares: the user's room while it plays, by its audio.
    quorl::LoadedPreset::Room roomPlaying() const;

    quorl::LoFiStage loFi;
    juce::SmoothedValue<float> inputGain{ 1.0f };
    juce::SmoothedValue<float> outputGain{ 1.0f };
    quorl::PreDelayFlutter preDelay;
    quorl::RoomPlayer roomPlayer{ *apvts.getRawParameterValue (quorl::ParamIDs::length) };
    quorl::RoomChoice roomChoice{ roomPlayer, *apvts.getRawParameterValue (quorl::ParamIDs::space) };
    std::atomic<bool> prepared{ false };
    quorl::NoiseStage noise;
    juce::AudioBuffer<float> dry, crushed;
    quorl::ParameterReader parameters{ apvts };
    quorl::EditorScale editorScale;
    quorl::LoadedPreset loadedPreset{ [this] { return roomPlaying(); } };
    // Follows a host's presets and automation while no window is open too.
    quorl::PresetFollower presetFollower{ apvts, roomChoice, [this] { followHeldPreset(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlAudioProcessor)
};
