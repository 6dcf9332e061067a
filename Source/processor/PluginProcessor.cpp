#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

namespace
{
// The parameters that shape the room: a move of any is a new build.
const char* const shapingParameters[] = { quorl::ParamIDs::length, quorl::ParamIDs::start, quorl::ParamIDs::reverse,
                                          quorl::ParamIDs::decay,  quorl::ParamIDs::damping, quorl::ParamIDs::size };
} // namespace

QuorlAudioProcessor::QuorlAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    apvts.addParameterListener (quorl::ParamIDs::space, this);
    for (const auto* id : shapingParameters)
        apvts.addParameterListener (id, this);
    roomPlayer.setShape (parameters.readShape());
}

QuorlAudioProcessor::~QuorlAudioProcessor()
{
    for (const auto* id : shapingParameters)
        apvts.removeParameterListener (id, this);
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
    presets.followHeldPreset();
    state.parameters = apvts.copyState();
    state.editorScale = editorScale.get();
    state.frameSide = frameSide.get();
    state.preset = presets.getLoadedPreset().record (apvts);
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
    frameSide.set (state->frameSide);
    apvts.replaceState (state->parameters);
    roomChoice.finishRestore (state->userRooms);
    // Once the restored values and room are there: an unchanged preset gave them.
    presets.getLoadedPreset().restore (state->preset, apvts);
    presets.restored();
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
    chain.prepare (spec);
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
    // "predelay" at its longest, or in time with the song the longest a note can be at any tempo.
    const double longestPreDelaySeconds =
        (parameters.read().preDelaySync ? quorl::longestSyncedPreDelaySeconds : 0.2) +
        (double) quorl::PreDelayFlutter::maxFlutterDepthSeconds;
    return roomPlayer.getResponseSeconds (roomChoice.roomToPlay()) + longestPreDelaySeconds;
}

//==============================================================================
void QuorlAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // A mono input plays in both channels.
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() == 2 && buffer.getNumSamples() > 0
        && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    chain.process (buffer, parameters.read(), getPlayHead());
}

//==============================================================================
void QuorlAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == quorl::ParamIDs::space)
        roomChoice.spaceMoved (newValue);
    else
        roomChoice.shapeMoved (parameters.readShape()); // the listeners hear only the shaping parameters
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorlAudioProcessor();
}
