#pragma once

#include "player/InputHistory.h"
#include "player/RetiredEngines.h"
#include "player/RoomRequests.h"

namespace quorl
{
// The two engine slots, the engine a loader has delivered, and the crossfade between the current and
// the outgoing engine.
//
// The slots and the crossfade belong to the audio thread (and to prepare and release, which hosts never
// run alongside it). Only the delivery is shared with the loader, under `engineLock`, which the audio
// thread merely tries: when the loader holds it, the pick-up waits for the next block.
class EngineHandover
{
public:
    // Host control thread, not concurrent with audio or a loader. Keeps `historyFrames` of input for new
    // engines to be played in from (see InputHistory): the longest response they may hold and more.
    void setProcessSpec (const juce::dsp::ProcessSpec& spec, int historyFrames);
    void destroyAll();

    // Host control thread: `engine`, built for `request`, becomes the only engine and plays at full
    // level at once.
    void setInitialEngine (std::unique_ptr<PartitionedConvolver> engine, RoomRequest request);

    // Any thread but the audio thread (or the audio thread of an offline render): plays into a newly
    // built engine the input it would still be ringing with, so that it takes over the sound where the
    // current one is. Returns how far it has heard, for `deliver`.
    std::int64_t primeNewEngine (PartitionedConvolver& engine) const
    {
        return history.primeNewEngine (engine, (int) processSpec.maximumBlockSize);
    }

    // Any thread but the audio thread (or the audio thread of an offline render): offers the engine
    // built for `request`, primed up to `heardUpTo`. Returns the delivery it replaces, for the caller
    // to destroy.
    std::unique_ptr<PartitionedConvolver> deliver (std::unique_ptr<PartitionedConvolver> engine, RoomRequest request,
                                                   std::int64_t heardUpTo);

    // Audio thread. Installs the delivery if it answers a newer request than the current engine and no
    // crossfade is running (a delivery never cuts into a fade: it starts from what sounds once the fade
    // is over), having first played into it the input of the last blocks it has not heard (at most two
    // blocks' worth: the loader keeps that small). Whether a delivery is still wanted is the deliverer's decision; one
    // that answers an older request than the current engine's is retired unheard.
    // It crossfades in from the current engine, unless nothing is sounding from either: then it plays at
    // once. `alone` (where the host starts playing afresh) installs it at once whatever sounded before,
    // a fade running included.
    void pickUpDelivery (bool alone = false) noexcept;

    // Audio thread. Runs the engines on the block's first numSamples and writes the wet signal back.
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& wetOld,
                  int numSamples) noexcept;

    // Destroys engines the audio thread has retired. Any thread but the audio thread.
    void collectRetiredEngines() { retired.destroyAll(); }

    // The request the current engine answers (0 before any request), and the one the waiting delivery
    // answers (0 when there is none). Any thread.
    std::uint32_t getInstalledSerial() const noexcept { return installedSerial.load(); }
    std::uint32_t getDeliveredSerial() const noexcept { return deliveredSerial.load(); }
    // The room the current engine plays, or none. Any thread.
    RoomId getInstalledRoom() const noexcept { return RoomId::fromCode (installedRoom.load()); }

    // Length in seconds, at the processing rate, of the longest response that can still be heard: the
    // current engine's, or during a crossfade the longer of the two. Any thread.
    double getSoundingResponseSeconds() const noexcept { return soundingResponseSeconds.load(); }

    // Length of a crossfade in samples at `sampleRate`.
    static int crossfadeLength (double sampleRate) noexcept { return (int) std::floor (0.02 * sampleRate); }

    // Observers for tests and tools; not while the audio thread runs.
    const PartitionedConvolver* getCurrentEngine() const noexcept { return engines[activeIndex].get(); }
    bool hasOutgoingEngine() const noexcept { return engines[1 - activeIndex] != nullptr; }
    bool isCrossfading() const noexcept { return xfade.isSmoothing(); }
    bool hasDelivery() const noexcept { return deliveredSerial.load() != 0; }
    int getNumRetiredWaiting() const noexcept { return retired.getNumWaiting(); }

private:
    void install (std::unique_ptr<PartitionedConvolver> engine, RoomRequest request, bool alone) noexcept;
    void noteSoundingResponse() noexcept;

    juce::dsp::ProcessSpec processSpec{ 44100.0, 512, 2 };
    std::unique_ptr<PartitionedConvolver> engines[2];
    int activeIndex = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> xfade{ 0.0f };
    std::atomic<std::uint32_t> installedSerial{ 0 };
    std::atomic<std::int32_t> installedRoom{ RoomId().toCode() };
    std::atomic<double> soundingResponseSeconds{ 0.0 };

    juce::SpinLock engineLock; // guards the delivery below
    std::unique_ptr<PartitionedConvolver> pendingEngine;
    std::atomic<std::uint32_t> deliveredSerial{ 0 };
    RoomId deliveredRoom;
    std::int64_t deliveredHeardUpTo = 0;

    InputHistory history;
    juce::AudioBuffer<float> catchUpIn, catchUpOut;

    RetiredEngines retired;
};
} // namespace quorl
