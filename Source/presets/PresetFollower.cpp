#include "presets/PresetFollower.h"

namespace quorl
{
PresetFollower::PresetFollower (juce::AudioProcessorValueTreeState& state, RoomChoice& roomChoice,
                                std::function<void()> followHeld)
    : parameters (state), rooms (roomChoice), follow (std::move (followHeld))
{
    parameters.state.addListener (this);
    rooms.addListener (this);
}

PresetFollower::~PresetFollower()
{
    cancelPendingUpdate();
    rooms.removeListener (this);
    parameters.state.removeListener (this);
}
} // namespace quorl
