#include "processor/PluginProcessor.h"

#include "dsp/WetShaping.h"
#include "editor/PluginEditor.h"
#include "presets/PresetCatalogue.h"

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
void QuorlAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    quorl::SavedState state;
    // The room's audio first: the preset the project holds is told by it too.
    if (auto room = roomChoice.savedUserRoom())
        state.userRooms.push_back (std::move (*room));
    followHeldPreset();
    state.parameters = apvts.copyState();
    state.editorScale = editorScale.get();
    state.preset = loadedPreset.record (apvts);
    state.responsesRevision = roomChoice.getResponsesRevision();
    destData = quorl::writeSavedState (state);
}

void QuorlAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = quorl::readSavedState (data, sizeInBytes);
    if (! state)
        return;

    roomChoice.beginRestore (state->responsesRevision);
    editorScale.set (state->editorScale);
    apvts.replaceState (state->parameters);
    roomChoice.finishRestore (state->userRooms);
    // Once the restored values and room are there: an unchanged preset gave them.
    loadedPreset.restore (state->preset, apvts);
    // The restored values may have been followed before the preset they came with was restored.
    presetFollower.followSoon();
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
        roomChoice.usePresetRoom (std::move (room), preset.room->audio);
    else if (roomChoice.getUserRoomStatus().playing)
        // The preset's "space" may be the one already set, which moves nothing: its room plays all the same.
        roomChoice.playBuiltInRoom();
    loadedPreset.remember (kind, preset.name, quorl::capturePreset (apvts, preset.name).values,
                           quorl::LoadedPreset::roomOf (preset));
    return juce::Result::ok();
}

quorl::Preset QuorlAudioProcessor::capturePreset (const juce::String& name, bool withUserRoom)
{
    auto preset = quorl::capturePreset (apvts, name);
    if (withUserRoom && roomChoice.roomToPlay().isUserRoom())
        if (auto room = roomChoice.savedUserRoom(); room.has_value() && room->playing && room->audio.isNotEmpty())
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
    if (const auto audio = roomChoice.playingUserRoomAudio())
        return { true, quorl::savedAudioIdentity (*audio) };
    return {};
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
    roomPlayer.prepare (spec, roomChoice.roomToPlay());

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
    return roomPlayer.getResponseSeconds (roomChoice.roomToPlay()) + longestPreDelaySeconds;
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
    if (parameterID == quorl::ParamIDs::space)
        roomChoice.spaceMoved (newValue);
    else if (parameterID == quorl::ParamIDs::length)
        roomChoice.lengthMoved();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorlAudioProcessor();
}
