#pragma once

#include "dsp/LoFiStage.h"
#include "dsp/NoiseStage.h"
#include "dsp/PreDelayFlutter.h"
#include "editor/EditorScale.h"
#include "player/RoomPlayer.h"
#include "presets/LoadedPreset.h"
#include "presets/Presets.h"
#include "processor/DetachedWork.h"
#include "processor/Parameters.h"
#include "rooms/UserRoom.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <mutex>
#include <optional>
#include <vector>

// The user's room, as the editor shows it.
struct UserRoomStatus
{
    enum class State
    {
        none,
        loading,
        failed,
        ready
    } state = State::none;
    juce::String name;    // the loaded room's file name ("" when none)
    juce::String message; // after a failed load: why ("longer than 30 s", ...); the current room plays on
    bool playing = false; // the user's room is what plays (rather than the built-in room "space" names)
    // What the room adds to a saved project, in kilobytes of text (0 until known). Some hosts fail to
    // save states above about 1000: worth a word in the editor.
    int savedKilobytes = 0;
};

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
    // Message thread (or any thread but the audio thread): loads the file as the user's room and, once it
    // is built, plays it crossfaded in. Returns at once: reading, decoding, resampling and building happen
    // on background threads. A failed load leaves the current room playing and sets the status' message.
    // The latest load wins, and a restored state wins over every load asked for before it: an earlier
    // load still reading is dropped when it finishes. A read that never finishes holds up nothing.
    void loadUserRoom (const juce::File& file);
    // A room already read (the renderer, tests): loaded and played as if a file load had just finished.
    void useUserRoom (std::shared_ptr<const quorl::UserRoom> room);
    UserRoomStatus getUserRoomStatus() const;                   // any thread but the audio thread
    std::shared_ptr<const quorl::UserRoom> getUserRoom() const; // the loaded room or nullptr
    void playUserRoom();    // plays the loaded user room again (after a built-in room was chosen)
    void playBuiltInRoom(); // plays the built-in room "space" names, keeping the user's room loaded
    void removeUserRoom();  // forgets the user's room; the built-in room "space" names plays
    // Whether the tree in saved state bytes (parameterTreeFromStateBytes) holds a user's room, whether or
    // not its audio can be read: for tools that refuse a state whose room is damaged, which the plug-in
    // passes over.
    static bool stateHoldsUserRoom (const juce::ValueTree& state);

    // The revision of the built-in rooms' responses this instance plays (rooms/ResponseRevisions.h): the
    // latest, or the one a restored project was made with, which then plays on whatever moves "space".
    // Saved with the state. Any thread.
    int getResponsesRevision() const noexcept { return roomPlayer.getResponsesRevision(); }
    // Plays the latest responses from now on, and saves the project with them: what the window does when
    // a room is chosen there, or "Use today's room" is clicked. Any thread but the audio thread.
    void useLatestResponses();

    // The editor's size, saved with the state; the editor sets it and follows a restored one.
    quorl::EditorScale& getEditorScale() noexcept { return editorScale; }
    // The preset the instance holds and the choice to keep the mix, saved with the state.
    quorl::LoadedPreset& getLoadedPreset() noexcept { return loadedPreset; }
    // Presets as the window's preset bar loads and saves them; any thread but the audio thread.
    // Loading sets the values as a host's change ("Keep Reverb and Output" keeps those two) and plays the
    // preset's room: the user's room it carries, else the built-in room "space" names. Nothing is applied
    // when the room it carries cannot be read; the reason is given.
    juce::Result loadPreset (quorl::LoadedPreset::Kind kind, const quorl::Preset& preset);
    // The user's room as the state and presets save it, its audio encoded once (here, when the reading
    // thread has not yet); none while none is loaded.
    std::optional<quorl::SavedUserRoom> savedUserRoom();
    // The values as a preset named `name`, carrying the user's room while it plays when `withUserRoom`.
    quorl::Preset capturePreset (const juce::String& name, bool withUserRoom);
    // Names the preset the instance holds however the values came, and marks it changed once they move
    // (LoadedPreset::follow). Done every few hundred milliseconds on the message thread, when the window
    // shows it and before the state is saved.
    void followHeldPreset();

    juce::AudioProcessorValueTreeState apvts;

private:
    void ensureScratchBuffers (int numChannels, int numSamples);
    // The room the player should play: the user's while it is chosen, else the one "space" names.
    int roomToPlay() const noexcept;
    int builtInRoom() const noexcept;
    // Loaded (and the state's audio made for it) and played; any thread but the audio thread.
    // `forLoad`: only if that load is still the latest. Whether it was installed.
    bool installUserRoom (std::shared_ptr<const quorl::UserRoom> room, juce::String stateAudio, bool play,
                          std::optional<std::uint32_t> forLoad = {});
    // Reading thread: what a file load read, installed (true) unless a newer load, a removal or a
    // restore came first; or why it failed, for the status.
    bool finishUserRoomLoad (std::uint32_t serial, const quorl::UserRoomLoad& load);
    // Reading thread: the state's audio for `room`, kept if it is still the user's room.
    void keepStateAudio (const std::shared_ptr<const quorl::UserRoom>& room, const juce::String& audio);
    void restoreUserRoom (const std::vector<juce::ValueTree>& savedRooms);
    // What the preset bookkeeping compares: the user's room while it plays, by its audio.
    quorl::LoadedPreset::Room roomPlaying() const;

    quorl::LoFiStage loFi;
    juce::SmoothedValue<float> inputGain{ 1.0f };
    juce::SmoothedValue<float> outputGain{ 1.0f };
    quorl::PreDelayFlutter preDelay;
    quorl::RoomPlayer roomPlayer{ *apvts.getRawParameterValue (quorl::ParamIDs::length) };
    std::atomic<bool> prepared{ false };
    quorl::NoiseStage noise;
    juce::AudioBuffer<float> dry, crushed;
    quorl::ParameterReader parameters{ apvts };
    quorl::EditorScale editorScale;
    quorl::LoadedPreset loadedPreset{ [this] { return roomPlaying(); } };
    // Follows a host's presets and automation while no window is open too.
    struct PresetFollower : juce::Timer
    {
        explicit PresetFollower (QuorlAudioProcessor& owner) : processor (owner) {}
        void timerCallback() override { processor.followHeldPreset(); }
        QuorlAudioProcessor& processor;
    } presetFollower{ *this };

    // The user's room: what is loaded, its audio as the state saves it (base64 FLAC, made once per room
    // on the reading thread, or on first save when that has not finished yet), and the status.
    std::mutex userRoomChanges;      // one change of the user's room (install, removal) at a time
    mutable std::mutex userRoomLock; // guards the five below
    std::shared_ptr<const quorl::UserRoom> userRoom;
    juce::String userRoomStateAudio;
    UserRoomStatus::State userRoomState = UserRoomStatus::State::none;
    juce::String userRoomMessage;
    std::uint32_t userRoomLoadSerial = 0; // the latest load; an older one finishing is dropped
    std::atomic<bool> userRoomPlaying{ false };
    // Each file is read on a thread of its own, which reaches this instance only while it is there: a
    // slow or stalled disk holds up no other load, no other instance's builds and not this one's end.
    quorl::DetachedWork userRoomReads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorlAudioProcessor)
};
