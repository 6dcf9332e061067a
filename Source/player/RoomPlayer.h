#pragma once

#include "player/BuildPacing.h"
#include "player/EngineHandover.h"
#include "player/RoomLoader.h"
#include "player/RoomRequests.h"
#include "rooms/ResponseRevisions.h"
#include "rooms/RoomId.h"
#include "rooms/RoomShape.h"
#include "rooms/RoomSource.h"
#include <mutex>

namespace quorl
{
// Plays the room the plug-in is asked for: takes requests from any thread, has engines built for them
// (by the process's loader while playing live, in the block itself offline), hands each new engine over
// with a crossfade (at once where nothing sounds, or where the host starts afresh) and retires the old
// one. The processor asks for a room and hands it blocks.
//
// The latest request wins. Live, a knob that keeps moving is heard at least every 100 ms or so (see
// LiveBuildPacing); offline, a room changes at the block where it was asked for, and requests a few
// milliseconds of audio apart are merged (see OfflineBuildPacing).
class RoomPlayer
{
public:
    RoomPlayer() = default;
    ~RoomPlayer();

    // Host control thread, never alongside the audio thread: builds `room` to play at once, and serves
    // later requests from then on.
    void prepare (const juce::dsp::ProcessSpec& spec, RoomId room);
    void release();
    // Any thread. Offline renders build on the audio thread, at the block where a request arrives.
    void setOffline (bool isOffline) noexcept { offline = isOffline; }

    // Audio thread, before a block: the host played nothing for a while (some hosts stop running the
    // plug-in while their transport is stopped) and plays on from the next block, as after a start.
    //
    // Where the host starts afresh, from this or from the first block it renders offline after playing
    // live (an export), the room asked for last plays from that block alone, with no crossfade from what
    // played before: offline it is built in that block; live a build already delivered is installed,
    // and one still under way crossfades in when it is ready, as ever.
    void hostResumes() noexcept { resuming = true; }

    // Any thread, the audio thread included: asks for `room` to be played, crossfaded in. None is
    // ignored; so is the user's room while none is set, and the current room plays on.
    void startRoomLoad (RoomId room);

    // Any thread but the audio thread: what the user's room plays from the next request for it on, or
    // nothing. An engine already playing the previous one plays on until another request replaces it.
    void setUserRoom (std::shared_ptr<const RoomSource> room);
    // Any thread: the revision of the built-in rooms' responses that builds play from now on (see
    // rooms/ResponseRevisions.h); a room asked for after this plays in it. The latest until set.
    void setResponsesRevision (int revision) noexcept { responsesRevision = revision; }
    int getResponsesRevision() const noexcept { return responsesRevision.load(); }

    // Any thread, the audio thread included: the shape builds give rooms from the next request on (a
    // request follows a change of shape, so that it is heard). The default shape until set.
    void setShape (const RoomShape& shape) noexcept;
    RoomShape getShape() const noexcept;
    // Any thread: serves a waiting request now rather than at the loader's next round.
    void wake() noexcept { loader.wake(); }

    // Audio thread: replaces the block's first numSamples with the room's wet signal.
    void process (juce::AudioBuffer<float>& block, int numSamples) noexcept;

    // Seconds at the processing rate (before preparing, at the room's own rate) of the response `room`
    // has in the current shape, or of a longer one still sounding. Any thread.
    double getResponseSeconds (RoomId room) const noexcept;

    // A prepared engine for `room` in the current shape and revision of the responses, or nothing for
    // none (or the user's room while none is set). Not for the audio thread.
    std::unique_ptr<PartitionedConvolver> buildEngine (RoomId room) const;

    bool isLoaderRunning() const { return loader.isRunning(); }
    // The room the current engine plays, or none.
    RoomId getCurrentRoom() const noexcept { return handover.getInstalledRoom(); }
    // The room of a request not yet playing or delivered, or none.
    RoomId getPendingRoom() const noexcept;
    // A build for a request is under way on the loader thread.
    bool isLoading() const noexcept { return loading.load(); }
    // What plays, for tools and tests; not while the audio thread runs. The frames of the response the
    // current engine plays (0 while none plays); whether a built room waits for the audio thread to pick
    // it up; whether a crossfade runs; whether the room played before still sounds.
    int getPlayingResponseFrames() const noexcept;
    bool hasBuiltRoomWaiting() const noexcept { return handover.hasDelivery(); }
    bool isCrossfading() const noexcept { return handover.isCrossfading(); }
    bool isOldRoomSounding() const noexcept { return handover.hasOutgoingEngine(); }
    const EngineHandover& getEngineHandover() const noexcept { return handover; }

private:
    // Loader thread: builds the latest request unless it already plays or waits to be picked up.
    // True when a newer request arrived during the build, to be served at once.
    bool serveLatestRequest();
    // Offline audio thread: builds the latest request here, in the block it is paced into (`now`: in
    // this one).
    void serveLatestRequestInPlace (bool now);
    bool isAnswered (RoomRequest request, std::uint32_t lastBuilt) const noexcept;
    std::shared_ptr<const RoomSource> getUserRoom() const;

    // The shape, field by field: builders read it while the audio thread may set it.
    std::atomic<float> lengthPercent{ RoomShape().lengthPercent }, startMs{ RoomShape().startMs },
        decayPercent{ RoomShape().decayPercent }, dampingPercent{ RoomShape().dampingPercent },
        sizePercent{ RoomShape().sizePercent };
    std::atomic<bool> reverse{ RoomShape().reverse };
    std::atomic<bool> offline{ false };
    std::atomic<int> responsesRevision{ latestResponsesRevision };
    std::atomic<double> processingRate{ 0.0 }; // 0 until prepared
    RoomRequests requests;
    EngineHandover handover;
    juce::AudioBuffer<float> wet, wetOld;

    // The user's room, for builds on the loader and offline audio threads.
    mutable std::mutex userRoomLock; // guards userRoom
    std::shared_ptr<const RoomSource> userRoom;
    // The user's room's frames at the processing rate (or its own before preparing), for
    // getResponseSeconds on any thread; 0 while none is set.
    std::atomic<int> userRoomFramesAtRate{ 0 };
    std::atomic<double> userRoomRate{ 0.0 };

    std::atomic<bool> loading{ false };
    std::uint32_t lastBuiltSerial = 0; // the loader's own, as are the two below
    bool lastBuildOvertaken = false;
    LiveBuildPacing livePacing;
    std::uint32_t lastBuiltInPlaceSerial = 0; // the audio thread's own, as are the three below
    OfflineBuildPacing offlinePacing;
    std::int64_t samplesPlayed = 0;
    bool lastBlockOffline = false;
    std::atomic<bool> resuming{ false };

    RoomLoader loader{ [this] { return serveLatestRequest(); } };
};
} // namespace quorl
