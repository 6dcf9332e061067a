#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
// A cheap sampler: hold every eighth sample, quantise to 1/128 steps, smooth with an 8 kHz low-pass.
// One filter state serves both channels, which is part of the stage's character.
class LoFiStage
{
public:
    static constexpr int holdLength = 8;
    static constexpr float quantiseStep = 1.0f / 128.0f;
    static constexpr double cornerHz = 8000.0;
    // Below about 17.8 kHz the corner would reach Nyquist and the filter would blow up.
    static constexpr double maximumCornerRatio = 0.45;

    static double cornerFrequency (double sampleRate) noexcept;
    static float quantise (float x) noexcept;

    void prepare (double sampleRate);
    void resetLoFi() noexcept;

    // Mixes (1 - mix) x block + mix x lo-fi(block) into the block; `crushed` is the working copy.
    // The stage's state advances even at mix 0.
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& crushed, int numSamples, float mix) noexcept;

    // True while the hold values and the filter's state are all zero, so that silence in gives
    // silence out.
    bool isSettled() const noexcept { return settled; }

    juce::IIRFilter loFiFilter;
    float holdValue[2] {};
    int holdCounter[2] {};

private:
    bool settled = true;
};
} // namespace quorl
