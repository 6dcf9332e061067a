#include "dsp/NoiseStage.h"

namespace quorl
{
NoiseStage::NoiseStage()
{
    noiseLeft.setSeedRandomly();
    noiseRight.setSeedRandomly();
}

void NoiseStage::prepare()
{
    thread_local juce::Random seedSource;
    const auto seed = seedSource.nextInt64();
    noiseLeft.setSeed (seed);
    noiseRight.setSeed (seed);
}

void NoiseStage::process (juce::AudioBuffer<float>& block, int numSamples, float amount) noexcept
{
    if (amount <= threshold || block.getNumChannels() == 0)
        return;

    const float amplitude = maximumAmplitude * amount;
    auto* left = block.getWritePointer (0);

    if (block.getNumChannels() >= 2)
    {
        auto* right = block.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += (2.0f * noiseLeft.nextFloat() - 1.0f) * amplitude;
            right[i] += (2.0f * noiseRight.nextFloat() - 1.0f) * amplitude;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        left[i] += (2.0f * noiseLeft.nextFloat() - 1.0f) * amplitude;
}
} // namespace quorl
