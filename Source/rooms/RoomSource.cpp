/*
 * Gives a room's format and samples to whoever builds an engine from it. Built-in rooms look their
 * format up in a table and decode on each call, whatever the processing rate. User rooms read
 * theirs from the shared room and resample it, keeping the latest result with its rate under a
 * lock, so that asking again at that rate costs only a copy.
 */
#include "rooms/RoomSource.h"

#include "rooms/RoomFormats.h"
#include "rooms/RoomResponses.h"
#include "rooms/UserRoomRate.h"

namespace quorl
{
// `roomIndex` must be a valid room: the getters index the format table with it directly.
BuiltInRoom::BuiltInRoom (int roomIndex, int responsesRevision) noexcept
    : index (roomIndex), revision (responsesRevision)
{
}

int BuiltInRoom::getFrames() const noexcept
{
    return assets::irFormats[index].frames;
}
double BuiltInRoom::getSampleRate() const noexcept
{
    return (double) assets::irFormats[index].sampleRate;
}
int BuiltInRoom::getNumChannels() const noexcept
{
    return assets::irFormats[index].channels;
}
int BuiltInRoom::getFramesAt (double) const noexcept
{
    return getFrames();
}

juce::AudioBuffer<float> BuiltInRoom::getResponseAt (double, AlignedFloats& memory) const
{
    return decodeRoomResponse (index, memory, revision);
}

//==============================================================================
UserRoomSource::UserRoomSource (std::shared_ptr<const UserRoom> roomToPlay) : room (std::move (roomToPlay))
{
    jassert (room != nullptr);
}

int UserRoomSource::getFrames() const noexcept
{
    return room->response.getNumSamples();
}
double UserRoomSource::getSampleRate() const noexcept
{
    return room->sampleRate;
}
int UserRoomSource::getNumChannels() const noexcept
{
    return room->response.getNumChannels();
}

int UserRoomSource::getFramesAt (double processingRate) const noexcept
{
    return userRoomFramesAt (getFrames(), getSampleRate(), processingRate);
}

juce::AudioBuffer<float> UserRoomSource::getResponseAt (double processingRate, AlignedFloats&) const
{
    // Resampling is the slow part of a build.
    const std::lock_guard<std::mutex> lock (resampledLock);
    // Starts at 0, so the first real rate always resamples.
    if (resampledRate != processingRate)
    {
        resampledResponse = userRoomResponseAt (*room, processingRate);
        resampledRate = processingRate;
    }
    // Copied under the lock, since a builder at another rate would replace the samples meanwhile.
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (resampledResponse);
    return copy;
}
} // namespace quorl
