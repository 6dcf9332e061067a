#include "processor/PluginProcessor.h"

#include "dsp/WetShaping.h"
#include "editor/PluginEditor.h"
#include "engine/AlignedMemory.h"
#include "rooms/RoomTable.h"

namespace
{
juce::ParameterID parameterId (const char* id)
{
    return { id, quorl::ParamIDs::versionHint };
}

std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name, float min, float max, float def)
{
    return std::make_unique<juce::AudioParameterFloat> (parameterId (id), name, juce::NormalisableRange<float> (min, max), def);
}

// A saved value of "nan" or "inf" would reach the audio as NaN: such entries are ignored, so the
// parameter keeps its value, as it does for an entry that is missing.
void dropNonFiniteValues (juce::ValueTree& state)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto value = state.getChild (i).getProperty ("value");
        if (! value.isVoid() && ! std::isfinite ((double) value))
            state.removeChild (i, nullptr);
    }
}
} // namespace

QuorlAudioProcessor::QuorlAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    apvts.addParameterListener (quorl::ParamIDs::space, this);
}

QuorlAudioProcessor::~QuorlAudioProcessor()
{
    if (loaderThread.joinable())
    {
        stopLoading = true;
        loaderThread.join();
    }
    apvts.removeParameterListener (quorl::ParamIDs::space, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout QuorlAudioProcessor::createParameterLayout()
{
    namespace id = quorl::ParamIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParameter (id::reverb, "Reverb", 0.0f, 100.0f, 50.0f),
                floatParameter (id::lofi, "Lo-Fi", 0.0f, 100.0f, 0.0f),
                floatParameter (id::input, "Input", -24.0f, 24.0f, 0.0f),
                floatParameter (id::predelay, "PreDelay", 1.0f, 200.0f, 20.0f),
                floatParameter (id::length, "Length", 1.0f, 100.0f, 100.0f),
                floatParameter (id::width, "Width", 0.0f, 100.0f, 100.0f),
                floatParameter (id::preamp, "Preamp", 0.0f, 24.0f, 0.0f),
                floatParameter (id::noise, "Noise", 0.0f, 100.0f, 0.0f),
                floatParameter (id::flutter, "Flutter", 0.0f, 100.0f, 0.0f),
                std::make_unique<juce::AudioParameterChoice> (parameterId (id::space), "Space", roomNames, 0),
                floatParameter (id::output, "Output", -24.0f, 24.0f, 0.0f));
    return layout;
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
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorlAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
    {
        auto state = juce::ValueTree::fromXml (*xml);
        dropNonFiniteValues (state);
        apvts.replaceState (state);
    }
}

//==============================================================================
void QuorlAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Keeps getSampleRate() in step with this call, whoever calls it.
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    const juce::dsp::ProcessSpec spec { sampleRate,
                                        (juce::uint32) maximumExpectedSamplesPerBlock,
                                        (juce::uint32) getTotalNumOutputChannels() };
    engineHandover.setProcessSpec (spec);
    engineHandover.destroyAll();

    // Build at the saved length: a project restored before this prepare must sound as it was saved,
    // even when no editor is open to serve a rebuild.
    const auto snapshot = parameters.read();
    lengthFraction.store (snapshot.lengthFraction, std::memory_order_relaxed);
    lastLength = snapshot.lengthFraction;

    const int room = (int) apvts.getRawParameterValue (quorl::ParamIDs::space)->load();
    if (auto engine = buildEngine (room))
    {
        currentRoom = room;
        engineHandover.setInitialEngine (std::move (engine));
    }

    const double rampSeconds = 2.0 * maximumExpectedSamplesPerBlock / sampleRate;
    inputGain.reset (sampleRate, rampSeconds);
    outputGain.reset (sampleRate, rampSeconds);

    preDelay.prepare (spec);
    noise.prepare();
    loFi.prepare (sampleRate);

    prepared = true;

    const int parked = pendingRoom.load();
    if (parked >= 0 && parked != currentRoom)
    {
        currentRoom = parked;
        engineHandover.setInitialEngine (buildEngine (parked));
        pendingRoom.exchange (-1);
    }

    ensureScratchBuffers (getTotalNumOutputChannels(), 2048);
}

void QuorlAudioProcessor::releaseResources()
{
    stopLoading = true;
    if (loaderThread.joinable())
        loaderThread.join();
    engineHandover.destroyAll();
    stopLoading = false;
    prepared = false;
}

void QuorlAudioProcessor::ensureScratchBuffers (int numChannels, int numSamples)
{
    for (auto* buffer : { &dry, &crushed, &wet, &wetOld })
        buffer->setSize (numChannels, numSamples, false, false, true);
}

//==============================================================================
void QuorlAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    ensureScratchBuffers (numChannels, numSamples);
    engineHandover.growBlockSize (numSamples);

    if (getTotalNumInputChannels() == 1 && numChannels == 2 && numSamples > 0 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    const auto p = parameters.read();
    inputGain.setTargetValue (p.inputGain);
    outputGain.setTargetValue (p.outputGain);
    watchLength (p);

    // The line below receives the input gain again, smoothed: the wet path carries it twice.
    buffer.applyGain (0, numSamples, inputGain.getTargetValue());
    for (int c = 0; c < numChannels; ++c)
        dry.copyFrom (c, 0, buffer, c, 0, numSamples);

    preDelay.process (buffer, numSamples, p.preDelayMs, p.flutterAmount, getSampleRate(), inputGain);
    quorl::applyPreamp (buffer, numSamples, p.preampDecibels);
    loFi.process (buffer, crushed, numSamples, p.loFiMix);

    engineHandover.pickUpDelivery (getSampleRate());
    engineHandover.process (buffer, wet, wetOld, numSamples);

    quorl::applyWidth (buffer, numSamples, p.width);
    quorl::mixDryWet (buffer, dry, numSamples, p.wetMix);
    noise.process (buffer, numSamples, p.noiseAmount);

    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }
}

void QuorlAudioProcessor::watchLength (const quorl::ParameterSnapshot& snapshot) noexcept
{
    lengthFraction.store (snapshot.lengthFraction, std::memory_order_relaxed);
    // A moved "length" asks for the current room again, built at the new length.
    if (std::abs ((double) snapshot.lengthFraction - lastLength) > (double) 0.001f)
        pendingRoom.store (snapshot.room);
    lastLength = snapshot.lengthFraction;
}

//==============================================================================
void QuorlAudioProcessor::shapeImpulseResponse (juce::AudioBuffer<float>& ir, float lengthFraction)
{
    const int length = ir.getNumSamples();
    const float fraction = juce::jlimit (0.1f, 1.0f, lengthFraction);
    const int kept = (int) std::roundf ((float) length * fraction);
    const int fade = juce::jmin (length - kept, 2048);
    const int end = kept + fade;

    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        auto* samples = ir.getWritePointer (c);
        for (int i = 0; i < fade; ++i)
            samples[kept + i] *= 1.0f - (float) i / (float) fade;
        std::fill (samples + end, samples + length, 0.0f);
    }

    ir.setSize (ir.getNumChannels(), end, true, true, true);

    const float peak = ir.hasBeenCleared() ? 0.0f : ir.getMagnitude (0, end);
    if (peak > 0.0f)
        ir.applyGain (1.0f / peak);
}

std::unique_ptr<quorl::ConvolutionEngine> QuorlAudioProcessor::buildEngine (int roomIndex)
{
    if (! quorl::isValidRoomIndex (roomIndex))
        return {};

    const auto& room = roomTable[roomIndex];
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (room.irData, room.irDataSize, false)));
    if (reader == nullptr)
        return {};

    // Decoded into pooled memory: a fresh 3 MB buffer for every room switch would cost its page faults
    // each time, which on some virtual machines is longer than the rest of the build.
    const int numChannels = (int) reader->numChannels;
    const int length = (int) reader->lengthInSamples;
    quorl::AlignedFloats samples ((size_t) numChannels * (size_t) length);
    std::vector<float*> channels;
    for (int c = 0; c < numChannels; ++c)
        channels.push_back (samples.data() + (size_t) c * (size_t) length);
    juce::AudioBuffer<float> ir (channels.data(), numChannels, length);
    reader->read (&ir, 0, length, 0, true, true);
    reader.reset();

    shapeImpulseResponse (ir, lengthFraction.load (std::memory_order_relaxed));
    return quorl::createConvolutionEngine (std::move (ir), engineHandover.getProcessSpec());
}

void QuorlAudioProcessor::installEngine (std::unique_ptr<quorl::ConvolutionEngine> engine, bool immediate)
{
    // Callers are off the audio thread (the audio thread installs through the hand-over's pick-up, which
    // parks what it displaces), so the displaced engine may be freed right here.
    engineHandover.installEngine (std::move (engine), immediate, getSampleRate()).reset();
}

void QuorlAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != quorl::ParamIDs::space)
        return;

    const int room = (int) newValue;
    if (! quorl::isValidRoomIndex (room))
        return;

    if (prepared.load() && juce::MessageManager::existsAndIsCurrentThread())
    {
        releaseRetiredEngines();
        if (auto engine = buildEngine (room))
            installEngine (std::move (engine), true);
        return;
    }

    pendingRoom.exchange (room);
}

void QuorlAudioProcessor::startRoomLoad (int roomIndex)
{
    if (! quorl::isValidRoomIndex (roomIndex))
        return;

    stopLoading = true;
    if (loaderThread.joinable())
        loaderThread.join();
    stopLoading = false;

    releaseRetiredEngines();
    isLoading = true;
    loaderThread = std::thread (runLoader, juce::WeakReference<QuorlAudioProcessor> (this), roomIndex);
}

void QuorlAudioProcessor::runLoader (juce::WeakReference<QuorlAudioProcessor> processorRef, int roomIndex)
{
    auto* processor = processorRef.get();
    if (processor == nullptr)
        return;

    if (! processor->stopLoading.load())
        if (auto engine = processor->buildEngine (roomIndex))
            processor->engineHandover.deliver (std::move (engine)); // a replaced delivery dies here, off the audio thread

    processor->isLoading = false;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorlAudioProcessor();
}
