#include "support/ProcessorHarness.h"

#include <complex>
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

double gainAt (const std::vector<double>& impulseResponse, double frequency, double sampleRate)
{
    std::complex<double> sum;
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += impulseResponse[n] * std::polar (1.0, -w * (double) n);
    return std::abs (sum);
}
} // namespace quorl::test
