#include "dsp/LoFiStage.h"

#include "dsp/Silence.h"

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
    settled = true;
}

void LoFiStage::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& crushed, int numSamples, float mix) noexcept
{
    const int numChannels = juce::jmin (block.getNumChannels(), 2);

    // Silence through a settled stage is silence, whatever the mix: only the counters move on.
    const bool silentInput = isSilent (block, numSamples);
    if (silentInput && settled)
    {
        for (int c = 0; c < numChannels; ++c)
            holdCounter[c] =
                (juce::jmax (holdCounter[c], 1) - 1 - numSamples % holdLength + holdLength) % holdLength + 1;
        return;
    }
    const bool heldSilence = holdValue[0] == 0.0f && holdValue[1] == 0.0f;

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

    // Silence held from the start of the block feeds the filter zeros; two zeros out in a row from
    // zero in leave both of its state values at zero.
    settled = false;
    if (silentInput && heldSilence && numChannels > 0 && numSamples >= 2)
    {
        const float* last = crushed.getReadPointer (numChannels - 1);
        settled = last[numSamples - 1] == 0.0f && last[numSamples - 2] == 0.0f;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        block.applyGain (c, 0, numSamples, 1.0f - mix);
        crushed.applyGain (c, 0, numSamples, mix);
        block.addFrom (c, 0, crushed, c, 0, numSamples);
    }
}
} // namespace quorl
