#include "dsp/LoFiStage.h"

namespace quorl
{
double LoFiStage::cornerFrequency (double sampleRate) noexcept
{
    return juce::jmin (cornerHz, maximumCornerRatio * sampleRate);
}

float LoFiStage::quantise (float x) noexcept
{
    return std::round (x * 128.0f) * quantiseStep;
}

void LoFiStage::prepare (double sampleRate)
{
    loFiFilter.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, cornerFrequency (sampleRate)));
    resetLoFi();
    resetLoFi();
}

void LoFiStage::resetLoFi() noexcept
{
    holdValue[0] = holdValue[1] = 0.0f;
    holdCounter[0] = holdCounter[1] = 0;
    loFiFilter.reset();
}

void LoFiStage::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& crushed, int numSamples, float mix) noexcept
{
    const int numChannels = juce::jmin (block.getNumChannels(), 2);

    for (int c = 0; c < numChannels; ++c)
    {
        crushed.copyFrom (c, 0, block, c, 0, numSamples);
        auto* samples = crushed.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            if (--holdCounter[c] <= 0)
            {
                holdValue[c] = samples[i];
                holdCounter[c] = holdLength;
            }
            samples[i] = loFiFilter.processSingleSampleRaw (quantise (holdValue[c]));
        }
    }

    for (int c = 0; c < numChannels; ++c)
    {
        block.applyGain (c, 0, numSamples, 1.0f - mix);
        crushed.applyGain (c, 0, numSamples, mix);
        block.addFrom (c, 0, crushed, c, 0, numSamples);
    }
}
} // namespace quorl
