#include "support/ProcessorHarness.h"

#include <thread>

namespace quorl::test
{
juce::AudioBuffer<float> impulseBlock (int numChannels, int numSamples, float amplitude)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    block.clear();
    for (int c = 0; c < numChannels; ++c)
        block.setSample (c, 0, amplitude);
    return block;
}

void setParameterFromAnotherThread (QuorlAudioProcessor& processor, const char* id, float value)
{
    std::thread automation ([&] { setParameter (processor, id, value); });
    automation.join();
}

bool playUntilRoom (QuorlAudioProcessor& processor, int room, int blockSize, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), blockSize);
    while (processor.getRoomPlayer().getCurrentRoom().builtInIndex() != room ||
           processor.getRoomPlayer().isCrossfading())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        block.clear();
        process (processor, block);
        juce::Thread::sleep (1);
    }
    return true;
}

double rms (const juce::AudioBuffer<float>& block, int channel)
{
    return block.getRMSLevel (channel, 0, block.getNumSamples());
}
} // namespace quorl::test
