#include "FuzzSupport.h"

#include <map>

namespace quorl::fuzz
{
QuorlAudioProcessor& preparedProcessor (double sampleRate, int blockSize)
{
    static std::map<std::pair<double, int>, std::unique_ptr<QuorlAudioProcessor>> processors;
    auto& processor = processors[{ sampleRate, blockSize }];
    if (processor == nullptr)
    {
        processor = std::make_unique<QuorlAudioProcessor>();
        auto* space = processor->apvts.getParameter (ParamIDs::space);
        space->setValueNotifyingHost (space->convertTo0to1 (27.0f)); // "Tin Can Telephone", 2313 frames
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        // The engines' transform plans, made during the first prepare, are torn down at exit after
        // anything registered now: the processors and their loader threads go first.
        [[maybe_unused]] static const bool releasedAtExit = std::atexit ([] { processors.clear(); }) == 0;
    }
    return *processor;
}

void processNoise (QuorlAudioProcessor& processor, int numSamples)
{
    static juce::AudioBuffer<float> block;
    static juce::Random random (1);
    block.setSize (2, numSamples, false, false, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (block.getSample (c, i)))
                finding ("a sample that is not a finite number");
}

void checkParameters (QuorlAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        const float value = processor.apvts.getRawParameterValue (ranged.getParameterID())->load();
        const auto& range = ranged.getNormalisableRange();
        if (! (std::isfinite (value) && value >= range.start && value <= range.end))
            finding ("a parameter value that is not finite or outside its range");
    }
}
} // namespace quorl::fuzz
