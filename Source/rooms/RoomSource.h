#pragma once

#include "engine/AlignedMemory.h"
#include "rooms/UserRoom.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <mutex>

namespace quorl
{
// What every room is to the player that builds engines from it: a response with its length, rate and
// channels, given at the rate the plug-in processes at. Where it came from (the bundle, a user's file,
// a saved state) stays behind it.
class RoomSource
{
public:
    virtual ~RoomSource() = default;

    // The response as the room holds it.
    virtual int getFrames() const noexcept = 0;
    virtual double getSampleRate() const noexcept = 0;
    virtual int getNumChannels() const noexcept = 0;

    // How many frames getResponseAt gives at `processingRate`. Any thread.
    virtual int getFramesAt (double processingRate) const noexcept = 0;
    // The response to play at `processingRate`; empty when there is not enough memory. `memory` holds the
    // samples where the room needs aligned storage for them. Not for the audio thread of a live session.
    virtual juce::AudioBuffer<float> getResponseAt (double processingRate, AlignedFloats& memory) const = 0;
};

// One of the thirty built-in rooms in a revision of their responses (rooms/ResponseRevisions.h). Built-in
// rooms play at their files' own rates, never resampled.
class BuiltInRoom final : public RoomSource
{
public:
    BuiltInRoom (int index, int responsesRevision) noexcept;

    int getFrames() const noexcept override;
    double getSampleRate() const noexcept override;
    int getNumChannels() const noexcept override;
    int getFramesAt (double processingRate) const noexcept override;
    juce::AudioBuffer<float> getResponseAt (double processingRate, AlignedFloats& memory) const override;

private:
    int index, revision;
};

// A user's room, resampled to the processing rate once per rate: rebuilds for "length" reuse it.
class UserRoomSource final : public RoomSource
{
public:
    explicit UserRoomSource (std::shared_ptr<const UserRoom> roomToPlay);

    const std::shared_ptr<const UserRoom>& getRoom() const noexcept { return room; }

    int getFrames() const noexcept override;
    double getSampleRate() const noexcept override;
    int getNumChannels() const noexcept override;
    int getFramesAt (double processingRate) const noexcept override;
    juce::AudioBuffer<float> getResponseAt (double processingRate, AlignedFloats& memory) const override;

private:
    const std::shared_ptr<const UserRoom> room;
    mutable std::mutex resampledLock; // guards the two below; only builders wait for it
    mutable double resampledRate = 0.0;
    mutable juce::AudioBuffer<float> resampledResponse;
};
} // namespace quorl
