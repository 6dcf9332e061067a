#pragma once

#include <juce_dsp/juce_dsp.h>

namespace quorl
{
// A fully wet, modulated delay: the pre-delay with a slow tape-like flutter. One oscillator drives
// every channel, so the stereo image does not wobble.
class PreDelayFlutter
{
public:
    static constexpr int maximumDelayAtConstruction = 96000;
    static constexpr float twoPi = 6.2831855f;
    // How far flutter at full amount pushes the delay beyond the pre-delay setting.
    static constexpr float maxFlutterDepthSeconds = 0.02f;
    // How the pre-delay glides to a new length, as a tape machine's heads move: over a quarter of a second
    // at least, and no faster than half a second of delay a second, so the sound bends in pitch (an octave
    // down at most) and never runs backwards.
    static constexpr double glideSeconds = 0.25;
    static constexpr double fastestGlide = 0.5;
    // How long a glide from one length to the other takes.
    static double glideSecondsBetween (float fromMs, float toMs) noexcept;

    PreDelayFlutter();

    void prepare (const juce::dsp::ProcessSpec& spec);

    // The delay in samples for one oscillator value, as the chain computes it per sample.
    static float delayInSamples (float preDelayMs, float flutterAmount, float oscillator, double sampleRate) noexcept;

    // Replaces the first numSamples of every channel with their delayed copy. The input is scaled by
    // the smoothed input gain on its way into the line. With `glide` the pre-delay moves evenly to a new
    // length (the first block after prepare starts at its length); without, it takes the new length at
    // once.
    void process (juce::AudioBuffer<float>& block,
                  int numSamples,
                  float preDelayMs,
                  float flutterAmount,
                  double sampleRate,
                  juce::SmoothedValue<float>& inputGain,
                  bool glide = false) noexcept;

    // True while the pre-delay is still on its way to the length last asked for.
    bool isGliding() const noexcept { return preDelayGlide.remaining > 0; }

    int getLineLength() const noexcept { return preDelayLine.getMaximumDelayInSamples() + 2; }

    // True while the line holds only zeros, so that silence in gives silence out.
    bool lineIsSilent() const noexcept { return silentRun >= getLineLength(); }

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelayLine {
        maximumDelayAtConstruction
    };
    float flutterPhase = 0.0f;

private:
    void advanceFlutterPhase (float phaseIncrement) noexcept;

    int silentRun = 0; // zeros pushed in a row, up to the line's length
    // The pre-delay in milliseconds on its way to `target`, in double so that its steps add up.
    struct Glide
    {
        double value = 0.0, target = 0.0, step = 0.0;
        int remaining = 0;

        void jumpTo (double ms) noexcept;
        void moveTo (double ms, double sampleRate) noexcept;
        double next() noexcept;
        void skip (int numSamples) noexcept;
    } preDelayGlide;
    bool started = false;
};
} // namespace quorl
