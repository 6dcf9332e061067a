#include "processor/PluginProcessor.h"

#include "dsp/WetShaping.h"
#include "editor/PluginEditor.h"
#include "rooms/RoomTable.h"

QuorlAudioProcessor::QuorlAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    apvts.addParameterListener (quorl::ParamIDs::space, this);
    apvts.addParameterListener (quorl::ParamIDs::length, this);
}

QuorlAudioProcessor::~QuorlAudioProcessor()
{
    // A load still reading reaches this instance no more; one installing its room finishes first.
    userRoomReads.close();
    apvts.removeParameterListener (quorl::ParamIDs::length, this);
    apvts.removeParameterListener (quorl::ParamIDs::space, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout QuorlAudioProcessor::createParameterLayout()
{
    return quorl::createParameterLayout();
}

bool QuorlAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    if (! isMonoOrStereo (layouts.getMainInputChannelSet()))
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& second = layouts.inputBuses.getReference (1);
        return second.isDisabled() || isMonoOrStereo (second);
    }
    return true;
}

juce::AudioProcessorEditor* QuorlAudioProcessor::createEditor()
{
    return new QuorlAudioProcessorEditor (*this, apvts);
}

//==============================================================================
namespace
{
juce::String stateAudioFor (const quorl::UserRoom& room)
{
    const auto flac = quorl::encodeUserRoomAudio (room);
    return flac.isEmpty() ? juce::String() : juce::Base64::toBase64 (flac.getData(), flac.getSize());
}
} // namespace

void QuorlAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    quorl::SavedState state;
    state.parameters = apvts.copyState();
    state.editorScale = editorScale.get();
    state.preset = loadedPreset.record (apvts);
    state.responsesRevision = getResponsesRevision();
    if (auto room = savedUserRoom())
        state.userRooms.push_back (std::move (*room));
    destData = quorl::writeSavedState (state);
}

void QuorlAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = quorl::readSavedState (data, sizeInBytes);
    if (! state)
        return;

    // Before the restored room is asked for, so that it is built in the project's own revision.
    const bool revisionChanged = state->responsesRevision != getResponsesRevision();
    roomPlayer.setResponsesRevision (state->responsesRevision);

    editorScale.set (state->editorScale);
    apvts.replaceState (state->parameters);
    loadedPreset.restore (state->preset, apvts);
    restoreUserRoom (state->userRooms);
    // "space" may not have moved: the room is asked for again in the other revision.
    if (revisionChanged && ! userRoomPlaying.load())
        roomPlayer.startRoomLoad (builtInRoom());
    // A restored room or length has posted its request; serve it now rather than at the next poll.
    roomPlayer.wake();
}

std::optional<quorl::SavedUserRoom> QuorlAudioProcessor::savedUserRoom()
{
    std::shared_ptr<const quorl::UserRoom> room;
    juce::String audio;
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        room = userRoom;
        audio = userRoomStateAudio;
    }
    if (room == nullptr)
        return {};
    // The reading thread has not finished encoding it yet: done here, once.
    if (audio.isEmpty())
    {
        audio = stateAudioFor (*room);
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (userRoom == room)
            userRoomStateAudio = audio;
    }
    return quorl::SavedUserRoom{ room->fileName, room->originalPath, userRoomPlaying.load(), audio };
}

void QuorlAudioProcessor::restoreUserRoom (const std::vector<quorl::SavedUserRoom>& savedRooms)
{
    {
        // The state wins over every load asked for before it, also one still reading.
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial;
    }

    // The instance has one user's room: the first whose audio decodes. Damaged audio drops a room; the
    // rest of the state is restored. A state is the whole instance: one without a user's room has none.
    for (const auto& saved : savedRooms)
    {
        juce::MemoryOutputStream flac;
        const bool decoded = juce::Base64::convertFromBase64 (flac, saved.audio);
        auto load = quorl::decodeUserRoomAudio (flac.getData(), decoded ? flac.getDataSize() : 0, saved.fileName,
                                                saved.originalPath);
        if (load.room != nullptr)
        {
            installUserRoom (std::move (load.room), saved.audio, saved.playing);
            return;
        }
    }
    removeUserRoom();
}

//==============================================================================
void QuorlAudioProcessor::loadUserRoom (const juce::File& file)
{
    std::uint32_t serial = 0;
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        serial = ++userRoomLoadSerial;
        userRoomState = UserRoomStatus::State::loading;
        userRoomMessage = {};
    }

    // The reading thread holds its own copies, and touches this instance only inside a reach.
    const bool started = userRoomReads.start (
        [this, file, serial] (const quorl::DetachedWork::Link& instance)
        {
            const auto load = quorl::readUserRoom (file);
            bool installed = false;
            instance.reach ([&] { installed = finishUserRoomLoad (serial, load); });
            if (! installed)
                return;
            // Encoded after the room is playing: saving it later then costs nothing.
            const auto audio = stateAudioFor (*load.room);
            instance.reach ([&] { keepStateAudio (load.room, audio); });
        });
    if (! started)
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (serial == userRoomLoadSerial)
        {
            userRoomState = UserRoomStatus::State::failed;
            userRoomMessage = "cannot be read: not enough memory";
        }
    }
}

bool QuorlAudioProcessor::finishUserRoomLoad (std::uint32_t serial, const quorl::UserRoomLoad& load)
{
    if (load.room != nullptr)
        return installUserRoom (load.room, {}, true, serial);

    const std::lock_guard<std::mutex> lock (userRoomLock);
    if (serial == userRoomLoadSerial) // else a newer load, a removal or a restore wins
    {
        userRoomState = UserRoomStatus::State::failed;
        userRoomMessage = load.error;
    }
    return false;
}

void QuorlAudioProcessor::keepStateAudio (const std::shared_ptr<const quorl::UserRoom>& room, const juce::String& audio)
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    if (userRoom == room && userRoomStateAudio.isEmpty())
        userRoomStateAudio = audio;
}

void QuorlAudioProcessor::useUserRoom (std::shared_ptr<const quorl::UserRoom> room)
{
    if (room == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial; // a file still reading is overtaken
    }
    installUserRoom (std::move (room), {}, true);
}

bool QuorlAudioProcessor::installUserRoom (std::shared_ptr<const quorl::UserRoom> room, juce::String stateAudio,
                                           bool play, std::optional<std::uint32_t> forLoad)
{
    const std::lock_guard<std::mutex> change (userRoomChanges);
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (forLoad && *forLoad != userRoomLoadSerial)
            return false; // a newer load, a removal or a restore wins
        userRoom = room;
        userRoomStateAudio = std::move (stateAudio);
        userRoomState = UserRoomStatus::State::ready;
        userRoomMessage = {};
    }
    roomPlayer.setUserRoom (std::move (room));
    if (play)
        playUserRoom();
    else
        playBuiltInRoom();
    return true;
}

UserRoomStatus QuorlAudioProcessor::getUserRoomStatus() const
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    UserRoomStatus status;
    status.state = userRoomState;
    status.name = userRoom != nullptr ? userRoom->fileName : juce::String();
    status.message = userRoomMessage;
    status.playing = userRoom != nullptr && userRoomPlaying.load();
    status.savedKilobytes = (int) ((userRoomStateAudio.getNumBytesAsUTF8() + 1023) / 1024);
    return status;
}

std::shared_ptr<const quorl::UserRoom> QuorlAudioProcessor::getUserRoom() const
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    return userRoom;
}

void QuorlAudioProcessor::playUserRoom()
{
    if (getUserRoom() == nullptr)
        return;
    userRoomPlaying = true;
    roomPlayer.startRoomLoad (quorl::userRoomIndex);
}

void QuorlAudioProcessor::playBuiltInRoom()
{
    userRoomPlaying = false;
    roomPlayer.startRoomLoad (builtInRoom());
}

void QuorlAudioProcessor::removeUserRoom()
{
    const std::lock_guard<std::mutex> change (userRoomChanges);
    {
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial; // a file still reading is dropped
        const bool hadRoom = userRoom != nullptr || userRoomState != UserRoomStatus::State::none;
        userRoom = nullptr;
        userRoomStateAudio = {};
        userRoomState = UserRoomStatus::State::none;
        userRoomMessage = {};
        if (! hadRoom)
            return;
    }
    const bool wasPlaying = userRoomPlaying.exchange (false);
    roomPlayer.setUserRoom (nullptr);
    if (wasPlaying)
        roomPlayer.startRoomLoad (builtInRoom());
}

void QuorlAudioProcessor::useLatestResponses()
{
    if (getResponsesRevision() == quorl::latestResponsesRevision)
        return;
    roomPlayer.setResponsesRevision (quorl::latestResponsesRevision);
    if (! userRoomPlaying.load())
        roomPlayer.startRoomLoad (builtInRoom());
}

int QuorlAudioProcessor::builtInRoom() const noexcept
{
    return quorl::roomIndexFromValue (apvts.getRawParameterValue (quorl::ParamIDs::space)->load());
}

int QuorlAudioProcessor::roomToPlay() const noexcept
{
    return userRoomPlaying.load() ? quorl::userRoomIndex : builtInRoom();
}

//==============================================================================
void QuorlAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Some hosts (Ardour's VST3 host) go on calling process while they activate the plug-in on another
    // thread. JUCE's wrappers hold the callback lock for each block: holding it here too, a block waits
    // for the engines to be rebuilt instead of playing ones freed under it.
    const juce::ScopedLock lock (getCallbackLock());

    // Keeps getSampleRate() in step with this call, whoever calls it.
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    const juce::dsp::ProcessSpec spec{ sampleRate, (juce::uint32) maximumExpectedSamplesPerBlock,
                                       (juce::uint32) getTotalNumOutputChannels() };
    roomPlayer.prepare (spec, roomToPlay());

    const double rampSeconds = 2.0 * maximumExpectedSamplesPerBlock / sampleRate;
    inputGain.reset (sampleRate, rampSeconds);
    outputGain.reset (sampleRate, rampSeconds);

    preDelay.prepare (spec);
    noise.prepare();
    loFi.prepare (sampleRate);

    // Sized for the blocks the host announced, so that none of them allocates.
    ensureScratchBuffers (getTotalNumOutputChannels(), juce::jmax (2048, maximumExpectedSamplesPerBlock));

    prepared = true;
}

void QuorlAudioProcessor::releaseResources()
{
    const juce::ScopedLock lock (getCallbackLock()); // as in prepareToPlay
    roomPlayer.release();
    prepared = false;
}

void QuorlAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    roomPlayer.setOffline (isNonRealtime);
}

double QuorlAudioProcessor::getTailLengthSeconds() const
{
    constexpr double longestPreDelaySeconds = 0.2 + (double) quorl::PreDelayFlutter::maxFlutterDepthSeconds;
    return roomPlayer.getResponseSeconds (roomToPlay()) + longestPreDelaySeconds;
}

void QuorlAudioProcessor::ensureScratchBuffers (int numChannels, int numSamples)
{
    for (auto* buffer : { &dry, &crushed })
        buffer->setSize (numChannels, numSamples, false, false, true);
}

//==============================================================================
void QuorlAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    ensureScratchBuffers (numChannels, numSamples);

    if (getTotalNumInputChannels() == 1 && numChannels == 2 && numSamples > 0 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    const auto p = parameters.read();
    inputGain.setTargetValue (p.inputGain);
    outputGain.setTargetValue (p.outputGain);

    // The line below receives the input gain again, smoothed: the wet path carries it twice.
    buffer.applyGain (0, numSamples, inputGain.getTargetValue());
    for (int c = 0; c < numChannels; ++c)
        dry.copyFrom (c, 0, buffer, c, 0, numSamples);

    preDelay.process (buffer, numSamples, p.preDelayMs, p.flutterAmount, getSampleRate(), inputGain);
    quorl::applyPreamp (buffer, numSamples, p.preampDecibels);
    loFi.process (buffer, crushed, numSamples, p.loFiMix);

    roomPlayer.process (buffer, numSamples);

    quorl::applyWidth (buffer, numSamples, p.width);
    quorl::mixDryWet (buffer, dry, numSamples, p.wetMix);
    noise.process (buffer, numSamples, p.noiseAmount);

    auto* const* channels = buffer.getArrayOfWritePointers();
    // A settled gain is the same multiply for every sample: done a block at a time, and not at all at 1.
    const bool gainSettled = ! outputGain.isSmoothing();
    if (gainSettled && outputGain.getTargetValue() != 1.0f)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], outputGain.getTargetValue(), numSamples);
    for (int i = 0; ! gainSettled && i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }
}

//==============================================================================
void QuorlAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // A move of "space" plays the built-in room it names, also while the user's room plays.
    if (parameterID == quorl::ParamIDs::space)
    {
        userRoomPlaying = false;
        roomPlayer.startRoomLoad (quorl::roomIndexFromValue (newValue));
    }
    else if (parameterID == quorl::ParamIDs::length)
        roomPlayer.startRoomLoad (roomToPlay());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorlAudioProcessor();
}
