#include "player/RoomPlayer.h"

#include "engine/AlignedMemory.h"
#include "engine/ConvolutionEngine.h"
#include "player/BuiltRooms.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomShaping.h"
#include <optional>

namespace quorl
{
RoomPlayer::~RoomPlayer()
{
    loader.stop();
}

void RoomPlayer::prepare (const juce::dsp::ProcessSpec& spec, RoomId room)
{
    // A loader must not build for the old settings while they change under it.
    loader.stop();

    handover.destroyAll();
    // New engines are played in from the input of the longest built-in response, with a second to spare
    // for the loader to read it while the audio plays on. A longer user's room is played in from that
    // much: input older than it rings on in the new room only faintly, and keeping 30 s would cost every
    // instance its memory.
    const int historyFrames =
        assets::longestResponseFrames() + (int) std::ceil (spec.sampleRate) + 2 * (int) spec.maximumBlockSize;
    handover.setProcessSpec (spec, historyFrames);

    // Building what the parameters hold now answers every request made so far; one that arrives
    // during the build is newer and goes to the loader.
    processingRate = spec.sampleRate;
    setUserRoom (getUserRoom()); // its frames at the new rate
    const auto answered = requests.latest();
    handover.setInitialEngine (buildEngine (room), { answered.serial, room });

    // Sized for the blocks the host announced, so that none of them allocates.
    const int scratchFrames = juce::jmax (2048, (int) spec.maximumBlockSize);
    for (auto* buffer : { &wet, &wetOld })
        buffer->setSize ((int) spec.numChannels, scratchFrames, false, false, true);

    offlinePacing.prepare (spec.sampleRate);
    samplesPlayed = 0;
    // A host that prepares and renders offline (a renderer) plays what it prepared: nothing to start afresh.
    lastBlockOffline = offline.load();
    resuming = false;
    loader.start();
}

void RoomPlayer::release()
{
    loader.stop();
    handover.destroyAll();
}

void RoomPlayer::startRoomLoad (RoomId room)
{
    if (room.isNone() || (room.isUserRoom() && userRoomFramesAtRate.load() == 0))
        return;

    requests.post (room);
    loader.wake();
}

void RoomPlayer::setShape (const RoomShape& shape) noexcept
{
    lengthPercent = shape.lengthPercent;
    startMs = shape.startMs;
    reverse = shape.reverse;
    decayPercent = shape.decayPercent;
    dampingPercent = shape.dampingPercent;
    sizePercent = shape.sizePercent;
}

RoomShape RoomPlayer::getShape() const noexcept
{
    RoomShape shape;
    shape.lengthPercent = lengthPercent.load();
    shape.startMs = startMs.load();
    shape.reverse = reverse.load();
    shape.decayPercent = decayPercent.load();
    shape.dampingPercent = dampingPercent.load();
    shape.sizePercent = sizePercent.load();
    return shape;
}

void RoomPlayer::process (juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    for (auto* buffer : { &wet, &wetOld })
        buffer->setSize (block.getNumChannels(), numSamples, false, false, true);

    const bool isOffline = offline.load();
    const bool startingAfresh = resuming.exchange (false) || (isOffline && ! lastBlockOffline);
    lastBlockOffline = isOffline;

    if (isOffline)
        serveLatestRequestInPlace (startingAfresh);
    samplesPlayed += numSamples;
    handover.pickUpDelivery (startingAfresh);
    handover.process (block, wet, wetOld, numSamples);
}

void RoomPlayer::setUserRoom (std::shared_ptr<const RoomSource> room)
{
    std::shared_ptr<const RoomSource> replaced;
    const std::lock_guard<std::mutex> lock (userRoomLock);
    replaced = std::exchange (userRoom, std::move (room));
    userRoomRate = userRoom != nullptr ? userRoom->getSampleRate() : 0.0;
    const double rate = processingRate.load() > 0.0 ? processingRate.load() : userRoomRate.load();
    userRoomFramesAtRate = userRoom != nullptr ? userRoom->getFramesAt (rate) : 0;
}

std::shared_ptr<const RoomSource> RoomPlayer::getUserRoom() const
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    return userRoom;
}

double RoomPlayer::getResponseSeconds (RoomId room) const noexcept
{
    int frames = 0;
    double rate = processingRate.load();
    if (room.isBuiltIn())
    {
        const BuiltInRoom builtIn (room.builtInIndex(), responsesRevision.load());
        rate = rate > 0.0 ? rate : builtIn.getSampleRate();
        frames = builtIn.getFramesAt (rate);
    }
    else if (room.isUserRoom())
    {
        rate = rate > 0.0 ? rate : userRoomRate.load();
        frames = userRoomFramesAtRate.load();
    }

    const double askedForSeconds = frames > 0 ? shapedLength (frames, rate, getShape()) / rate : 0.0;
    return juce::jmax (askedForSeconds, handover.getSoundingResponseSeconds());
}

std::unique_ptr<PartitionedConvolver> RoomPlayer::buildEngine (RoomId room) const
{
    BuiltRoomKey key;
    key.room = room;
    key.responsesRevision = responsesRevision.load();
    key.shape = getShape();

    std::optional<BuiltInRoom> builtIn;
    std::shared_ptr<const RoomSource> userSource;
    if (room.isBuiltIn())
        builtIn.emplace (room.builtInIndex(), key.responsesRevision);
    else if (room.isUserRoom())
        userSource = getUserRoom();
    const RoomSource* source = builtIn ? &*builtIn : userSource.get();
    if (source == nullptr)
        return {};
    if (const auto* user = dynamic_cast<const UserRoomSource*> (source))
        key.userRoom = user->getRoom();
    key.processingRate = processingRate.load() > 0.0 ? processingRate.load() : source->getSampleRate();

    // The room's spectra are built once for the process; this instance adds only its own input's state.
    auto spectra = BuiltRooms::get (key,
                                    [&key, source]() -> std::shared_ptr<const ResponseSpectra>
                                    {
                                        AlignedFloats memory;
                                        auto ir = source->getResponseAt (key.processingRate, memory);
                                        if (ir.getNumSamples() == 0)
                                            return {};
                                        shapeImpulseResponse (ir, key.processingRate, key.shape);
                                        if (ir.getNumSamples() == 0)
                                            return {};
                                        return createResponseSpectra (ir);
                                    });
    // Phases spread the heavy blocks of instances playing live; an offline render has no deadline to
    // spread them for, and at one phase for all its samples never depend on what the process built before.
    return createConvolutionEngine (std::move (spectra), offline.load() ? 0 : loader.nextSchedulePhase());
}

int RoomPlayer::getPlayingResponseFrames() const noexcept
{
    const auto* engine = handover.getCurrentEngine();
    return engine != nullptr ? engine->getCurrentIRSize() : 0;
}

RoomId RoomPlayer::getPendingRoom() const noexcept
{
    const auto latest = requests.latest();
    const bool answered =
        latest.serial == handover.getInstalledSerial() || latest.serial == handover.getDeliveredSerial();
    return answered ? RoomId() : latest.room;
}

bool RoomPlayer::isAnswered (RoomRequest request, std::uint32_t lastBuilt) const noexcept
{
    return request.serial == lastBuilt || request.serial == handover.getInstalledSerial() ||
           request.serial == handover.getDeliveredSerial();
}

bool RoomPlayer::serveLatestRequest()
{
    handover.collectRetiredEngines();

    // An offline render builds on its own thread, at the block where the change arrives.
    if (offline.load())
        return false;

    const auto request = requests.latest();
    if (isAnswered (request, lastBuiltSerial))
    {
        lastBuildOvertaken = false;
        return false;
    }

    loading = true;
    livePacing.buildStarting (juce::Time::getMillisecondCounterHiRes(), lastBuildOvertaken);
    auto engine = buildEngine (request.room);
    lastBuiltSerial = request.serial;

    // A request made during the build wins, and is built at once. This engine is dropped unheard,
    // unless requests have kept coming for a while: then it is heard on the way.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    lastBuildOvertaken = requests.latest().serial != request.serial;
    if (engine != nullptr && (! lastBuildOvertaken || livePacing.deliverOvertaken (now)))
    {
        const auto heard = handover.primeNewEngine (*engine);
        engine = handover.deliver (std::move (engine), request, heard);
        livePacing.delivered (now);
        // By then the audio thread has normally taken the engine and faded out the one it replaces,
        // which holds megabytes (and its room's spectra, where no other engine does): that one is freed
        // then, not at this instance's next change of room.
        loader.serveAgainAfter (250);
    }
    engine.reset();

    loading = false;
    return lastBuildOvertaken;
}

void RoomPlayer::serveLatestRequestInPlace (bool now)
{
    // An offline render has no deadline: a room changes at the block where it was asked for, and a
    // knob moving through many blocks is heard at the pace it is heard live.
    const auto request = requests.latest();
    if (isAnswered (request, lastBuiltInPlaceSerial) ||
        ! (offlinePacing.shouldBuild (request.serial, samplesPlayed) || now))
        return;

    lastBuiltInPlaceSerial = request.serial;
    offlinePacing.built (samplesPlayed);
    if (auto engine = buildEngine (request.room))
    {
        const auto heard = handover.primeNewEngine (*engine);
        handover.deliver (std::move (engine), request, heard).reset();
    }
}
} // namespace quorl
