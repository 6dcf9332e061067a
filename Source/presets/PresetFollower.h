#pragma once

#include "roomchoice/RoomChoice.h"
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace quorl
{
// Calls `follow` on the message thread once after what the instance holds moved, with no window open too,
// so the preset it holds is named however the values came (LoadedPreset::follow); never while nothing
// moves, and never on the audio thread. The values reach it through the parameters' tree, which JUCE's
// parameter state brings up to date on the message thread (automation only marks a parameter there);
// the room through the room choice. Changes that come together are followed once.
//
// Hosts may destroy an instance on a thread of their own while its message thread runs (LV2 hosts do):
// once destroyed, a follow under way has finished and none begins (hosting/PostedCall.h).
class PresetFollower
{
public:
    // On the thread that makes the instance, before anything else can move it.
    PresetFollower (juce::AudioProcessorValueTreeState& state, RoomChoice& roomChoice, std::function<void()> follow);
    ~PresetFollower();

    // What the instance holds moved in another way (a state restored): followed once more. Any thread but
    // the audio thread.
    void followSoon();

    PresetFollower (const PresetFollower&) = delete;
    PresetFollower& operator= (const PresetFollower&) = delete;

private:
    // What the message thread tells of changes, which outlives the follower until the thread has moved on.
    struct Follows;
    std::shared_ptr<Follows> follows;
    // The state's own tree, which a restored state redirects to its values: a copy would stay with the old ones.
    juce::AudioProcessorValueTreeState& parameters;
    RoomChoice& rooms;
};
} // namespace quorl
