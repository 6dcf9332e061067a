#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
// White hiss up to 0.02 peak. Both generators get the same seed at prepare, so the hiss is
// identical on both channels and sits in the centre of the stereo image.
class NoiseStage
{
public:
    static constexpr float maximumAmplitude = 0.02f;
    static constexpr float threshold = 0.0001f;

    NoiseStage();

    void prepare();
    void process (juce::AudioBuffer<float>& block, int numSamples, float amount) noexcept;

    juce::Random noiseLeft;
    juce::Random noiseRight;
};
} // namespace quorl
