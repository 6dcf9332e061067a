#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorl
{
// One cut on the wet path: the low cut (a high-pass) or the high cut (a low-pass), a Butterworth
// filter of 12 or 24 dB an octave built from state-variable sections, which stay smooth however fast
// their cutoff moves. Switched off it leaves the path: the block is not touched at all. The cutoff
// glides to each new value, and the filter fades into and out of the path and from one slope to the
// other, so a sweep or a switch is heard without zipper noise or clicks.
class CutFilter
{
public:
    enum class Response
    {
        highPass,
        lowPass
    };

    // What the block asks of the filter.
    struct Setting
    {
        bool on = false;
        float cutoffHz = 1000.0f;
        bool steep = false; // 24 dB an octave, else 12
    };

    static constexpr int maxChannels = 2;
    // How long the cutoff takes to reach a new value (an even glide in octaves), and the fades.
    static constexpr double glideSeconds = 0.02;
    static constexpr double fadeSeconds = 0.01;
    // Cutoffs above this share of the rate are held there, below the Nyquist frequency.
    static constexpr double highestCutoffRatio = 0.49;

    explicit CutFilter (Response responseToUse) noexcept : response (responseToUse) {}

    // `glide` and `fade` are for tests that compare with a filter whose cutoff jumps. The first block
    // after prepare starts as it asks, without a fade.
    void prepare (double sampleRate, double glide = glideSeconds, double fade = fadeSeconds);

    // Filters the first numSamples of the block's first two channels in place.
    void process (juce::AudioBuffer<float>& block, int numSamples, const Setting& setting) noexcept;

    // False while the filter is switched off and done fading out: it then leaves every block alone.
    bool isInPath() const noexcept { return inPath; }

    // The gain the design has at `frequencyHz` once settled: a Butterworth filter of the second or
    // fourth order with its cutoff prewarped, so it is 3 dB down there at any rate.
    static double designGain (Response response, bool steep, double cutoffHz, double frequencyHz,
                              double sampleRate) noexcept;

private:
    // A second-order state-variable filter in its trapezoidal (zero-delay feedback) form.
    struct Section
    {
        double a1 = 0.0, a2 = 0.0, a3 = 0.0, k = 0.0;
        double ic1[maxChannels]{}, ic2[maxChannels]{};

        void setCoefficients (double g, double damping) noexcept;
        double process (int channel, double x, Response response) noexcept;
        void reset() noexcept;
        void restIfBelow (double level) noexcept;
        bool isSettled() const noexcept;
    };

    void leave() noexcept;
    void updateCoefficients (double cutoffHz, double steepness) noexcept;
    void enter (const Setting& setting, bool fullyIn) noexcept;

    const Response response;
    double rate = 48000.0;
    bool inPath = false;
    bool started = false;
    // The first section's damping moves from the second-order filter's to the fourth order's first
    // section's as `steepness` goes from 0 to 1, while the second section is mixed in.
    Section first, second;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> cutoff{ 1000.0 };
    juce::SmoothedValue<double> steepness, presence;
};
} // namespace quorl
