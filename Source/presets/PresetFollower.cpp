#include "presets/PresetFollower.h"

#include "hosting/PostedCall.h"

namespace quorl
{
struct PresetFollower::Follows : juce::ValueTree::Listener, RoomChoice::Listener
{
    explicit Follows (std::function<void()> followHeld) : follow (std::move (followHeld)) {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { follow.post(); }
    void valueTreeRedirected (juce::ValueTree&) override { follow.post(); } // the state replaced
    void roomChoiceChanged (const RoomChoice::Snapshot&) override { follow.post(); }

    PostedCall follow;
};

PresetFollower::PresetFollower (juce::AudioProcessorValueTreeState& state, RoomChoice& roomChoice,
                                std::function<void()> follow)
    : follows (std::make_shared<Follows> (std::move (follow))), parameters (state), rooms (roomChoice)
{
    parameters.state.addListener (follows.get());
    rooms.addListener (follows.get());
}

PresetFollower::~PresetFollower()
{
    follows->follow.stop();
    rooms.removeListener (follows.get());
    parameters.state.removeListener (follows.get());
    // The message thread may be telling it of a change right now: it stays until the thread has moved on.
    juce::MessageManager::callAsync ([keep = follows] {});
}

void PresetFollower::followSoon()
{
    follows->follow.post();
}
} // namespace quorl
