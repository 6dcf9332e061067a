#include "processor/PluginProcessor.h"

#include "dsp/WetShaping.h"
#include "editor/PluginEditor.h"
#include "hosting/StateBytes.h"
#include "presets/PresetCatalogue.h"
#include "processor/SavedUserRoom.h"
#include "rooms/RoomTable.h"

QuorlAudioProcessor::QuorlAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    apvts.addParameterListener (quorl::ParamIDs::space, this);
    apvts.addParameterListener (quorl::ParamIDs::length, this);
    presetFollower.startTimer (250);
}

QuorlAudioProcessor::~QuorlAudioProcessor()
{
    presetFollower.stopTimer();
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
// The revision of the built-in rooms' responses the project plays, on the root of every state saved.
// Earlier versions ignore it.
const juce::Identifier responsesRevisionAttribute{ "responsesRevision" };

// Which responses a restored state plays. A state without the attribute was saved by 1.7.0 or earlier:
// one holding what only 1.7.0 saves (a loaded preset, a user's room) is 1.7.0's and plays its rooms, which
// are today's. One holding neither may be 1.6.0's, whose rooms users have had the longest (1.7.0 saved such
// states byte for byte as 1.6.0 did), and plays 1.6.0's. A revision this version does not have yet (a newer
// version's state) plays the latest it has, and so does an attribute that is not a revision at all, which
// only a version that wrote revisions can have saved.
int responsesRevisionOf (const juce::ValueTree& state, bool holdsUserRoom)
{
    if (const auto* saved = state.getPropertyPointer (responsesRevisionAttribute))
    {
        const auto text = saved->toString().trim();
        const bool isRevision = text.isNotEmpty() && text.length() <= 9 && text.containsOnly ("0123456789");
        const int revision = isRevision ? text.getIntValue() : 0;
        return revision >= quorl::oldestResponsesRevision ? juce::jmin (revision, quorl::latestResponsesRevision)
                                                          : quorl::latestResponsesRevision;
    }
    constexpr int responsesOf170 = 2;
    const bool savedBy170 = holdsUserRoom || quorl::LoadedPreset::isRecordedIn (state);
    return savedBy170 ? responsesOf170 : quorl::oldestResponsesRevision;
}

} // namespace

void QuorlAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    // The room's audio first: the preset the project holds is told by it too.
    const auto room = savedUserRoom();
    followHeldPreset();
    editorScale.writeTo (state);
    // A restored tree holds the revision where it was restored: it goes last, as in every state saved,
    // so a state saved again is the same bytes.
    state.removeProperty (responsesRevisionAttribute, nullptr);
    loadedPreset.writeTo (state, apvts);
    state.setProperty (responsesRevisionAttribute, getResponsesRevision(), nullptr);
    // Only while a user's room is loaded, so states without one hold nothing of it. Earlier versions pass
    // it over (the tree's parameters are found by their ids).
    if (room.has_value())
        state.appendChild (quorl::toTree (*room), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorlAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto state = quorl::parameterTreeFromStateBytes (data, sizeInBytes); state.isValid())
    {
        // The user's room is the processor's, not a parameter: it stays out of the parameter tree, where
        // a second one (a state edited by hand or by another tool) would be saved again beside the first.
        std::vector<juce::ValueTree> savedRooms;
        for (auto room = state.getChildWithName (quorl::savedUserRoomType); room.isValid();
             room = state.getChildWithName (quorl::savedUserRoomType))
        {
            savedRooms.push_back (room);
            state.removeChild (room, nullptr);
        }

        // Before the restored room is asked for, so that it is built in the project's own revision.
        const int revision = responsesRevisionOf (state, ! savedRooms.empty());
        const bool revisionChanged = revision != getResponsesRevision();
        roomPlayer.setResponsesRevision (revision);

        editorScale.readFrom (state);
        apvts.replaceState (state);
        restoreUserRoom (savedRooms);
        // Once the restored values and room are there: an unchanged preset gave them.
        loadedPreset.readFrom (state, apvts);
        // "space" may not have moved: the room is asked for again in the other revision.
        if (revisionChanged && ! userRoomPlaying.load())
            roomPlayer.startRoomLoad (builtInRoom());
        // A restored room or length has posted its request; serve it now rather than at the next poll.
        roomPlayer.wake();
    }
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
        return std::nullopt;
    // The reading thread has not finished encoding it yet: done here, once.
    if (audio.isEmpty())
    {
        audio = quorl::savedAudioOf (*room);
        const std::lock_guard<std::mutex> lock (userRoomLock);
        if (userRoom == room)
            userRoomStateAudio = audio;
    }
    return quorl::SavedUserRoom{ room->fileName, room->originalPath, audio, userRoomPlaying.load() };
}

bool QuorlAudioProcessor::stateHoldsUserRoom (const juce::ValueTree& state)
{
    return state.getChildWithName (quorl::savedUserRoomType).isValid();
}

void QuorlAudioProcessor::restoreUserRoom (const std::vector<juce::ValueTree>& savedRooms)
{
    {
        // The state wins over every load asked for before it, also one still reading.
        const std::lock_guard<std::mutex> lock (userRoomLock);
        ++userRoomLoadSerial;
    }

    // The instance has one user's room: the first whose audio decodes. Damaged audio drops a room; the
    // rest of the state is restored. A state is the whole instance: one without a user's room has none.
    for (const auto& tree : savedRooms)
    {
        const auto saved = quorl::savedUserRoomFrom (tree);
        if (auto load = quorl::decodeSavedUserRoom (saved); load.room != nullptr)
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
            const auto audio = quorl::savedAudioOf (*load.room);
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

//==============================================================================
juce::Result QuorlAudioProcessor::loadPreset (quorl::LoadedPreset::Kind kind, const quorl::Preset& preset)
{
    std::shared_ptr<const quorl::UserRoom> room;
    if (preset.room.has_value())
    {
        auto load = quorl::decodeSavedUserRoom (*preset.room);
        if (load.room == nullptr)
            return juce::Result::fail ("Its room, " + preset.room->fileName + ", cannot be used: " + load.error);
        room = std::move (load.room);
    }

    quorl::applyPreset (preset, apvts, loadedPreset.keepsMix());
    if (room != nullptr)
    {
        {
            const std::lock_guard<std::mutex> lock (userRoomLock);
            ++userRoomLoadSerial; // a file still reading is overtaken
        }
        installUserRoom (std::move (room), preset.room->audio, true);
    }
    else if (userRoomPlaying.load())
    {
        // The preset's "space" may be the one already set, which moves nothing: its room plays all the same.
        playBuiltInRoom();
    }
    loadedPreset.remember (kind, preset.name, quorl::capturePreset (apvts, preset.name).values,
                           quorl::LoadedPreset::roomOf (preset));
    return juce::Result::ok();
}

quorl::Preset QuorlAudioProcessor::capturePreset (const juce::String& name, bool withUserRoom)
{
    auto preset = quorl::capturePreset (apvts, name);
    if (withUserRoom && userRoomPlaying.load())
        if (auto room = savedUserRoom(); room.has_value() && room->playing && room->audio.isNotEmpty())
            preset.room = std::move (room);
    return preset;
}

void QuorlAudioProcessor::followHeldPreset()
{
    loadedPreset.follow (apvts, [] (const std::map<juce::String, float>& values, const quorl::LoadedPreset::Room& room)
                         { return quorl::findPresetHolding (quorl::presetCatalogue(), values, room); });
}

quorl::LoadedPreset::Room QuorlAudioProcessor::roomPlaying() const
{
    const std::lock_guard<std::mutex> lock (userRoomLock);
    if (userRoom == nullptr || ! userRoomPlaying.load())
        return {};
    return { true, quorl::savedAudioIdentity (userRoomStateAudio) };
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
