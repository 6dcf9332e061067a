#include "OfflinePlayer.h"

namespace quorl
{
void setParameter (juce::AudioProcessor& instance, juce::StringRef id, float value)
{
    for (auto* parameter : instance.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && ranged->getParameterID() == id)
            return ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
    jassertfalse; // no such parameter
}

float getParameter (const QuorlAudioProcessor& instance, juce::StringRef id)
{
    return instance.apvts.getRawParameterValue (id)->load();
}

void prepareLikeHost (juce::AudioProcessor& instance, double sampleRate, int blockSize)
{
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
}

void process (juce::AudioProcessor& instance, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
}

void OfflinePlayer::restoreState (const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock OfflinePlayer::saveState()
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void OfflinePlayer::prepare (const Setup& setupToUse)
{
    setup = setupToUse;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setup.inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setNonRealtime (setup.offline);
    playHead.bpm = setup.tempo;
    playHead.samplesPlayed = 0;
    processor.setPlayHead (&playHead);
    prepareLikeHost (processor, setup.sampleRate, setup.blockSize);
}

void OfflinePlayer::play (juce::AudioBuffer<float>& block)
{
    process (processor, block);
    playHead.samplesPlayed += block.getNumSamples();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayer::PlayHead::getPosition() const
{
    PositionInfo position;
    position.setIsPlaying (true);
    position.setTimeInSamples (samplesPlayed);
    if (bpm.has_value())
        position.setBpm (*bpm);
    return position;
}

juce::AudioBuffer<float> OfflinePlayer::play (const juce::AudioBuffer<float>& input, int extraSamples,
                                              std::vector<Change> changes)
{
    std::stable_sort (changes.begin(), changes.end(),
                      [] (const Change& a, const Change& b) { return a.sample < b.sample; });
    const int inputLength = input.getNumSamples();
    const int total = inputLength + extraSamples;
    juce::AudioBuffer<float> output (2, total);
    juce::AudioBuffer<float> block (2, setup.blockSize);

    auto next = changes.begin();
    for (int position = 0; position < total;)
    {
        for (; next != changes.end() && next->sample <= position; ++next)
            set (next->id, next->value);
        const int untilChange = next != changes.end() ? next->sample - position : total;
        const int length = std::min ({ setup.blockSize, total - position, untilChange });

        block.setSize (2, length, false, false, true);
        block.clear();
        for (int c = 0; c < std::min (2, input.getNumChannels()); ++c)
            if (position < inputLength)
                block.copyFrom (c, 0, input, c, position, std::min (length, inputLength - position));
        play (block);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, position, block, c, 0, length);
        position += length;
    }
    return output;
}

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed, float amplitude)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (c, i, (2.0f * random.nextFloat() - 1.0f) * amplitude);
    return noise;
}
} // namespace quorl
