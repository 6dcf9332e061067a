#pragma once

#include "roomchoice/RoomChoice.h"
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

namespace quorl
{
// Calls `follow` on the message thread once after what the instance holds moved, with no window open too,
// so the preset it holds is named however the values came (LoadedPreset::follow); never while nothing
// moves, and never on the audio thread. The values reach it through the parameters' tree, which JUCE's
// parameter state brings up to date on the message thread (automation only marks a parameter there);
// the room through the room choice. Changes that come together are followed once.
class PresetFollower : private juce::ValueTree::Listener, private RoomChoice::Listener, private juce::AsyncUpdater
{
public:
    // On the thread that makes the instance, before anything else can move it.
    PresetFollower (juce::AudioProcessorValueTreeState& state, RoomChoice& roomChoice, std::function<void()> follow);
    ~PresetFollower() override;

    // What the instance holds moved in another way (a state restored): followed once more. Any thread but
    // the audio thread.
    void followSoon() { triggerAsyncUpdate(); }

    PresetFollower (const PresetFollower&) = delete;
    PresetFollower& operator= (const PresetFollower&) = delete;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { followSoon(); }
    void valueTreeRedirected (juce::ValueTree&) override { followSoon(); } // the state replaced
    void roomChoiceChanged (const RoomChoice::Snapshot&) override { followSoon(); }
    void handleAsyncUpdate() override { follow(); }

    // The state's own tree, which a restored state redirects to its values: a copy would stay with the old ones.
    juce::AudioProcessorValueTreeState& parameters;
    RoomChoice& rooms;
    std::function<void()> follow;
};
} // namespace quorl
