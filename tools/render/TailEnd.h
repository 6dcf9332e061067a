#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <optional>

// Where a render stops once its input has ended. With a fixed tail it stops there; otherwise it
// stops once the output has stayed below -90 dBFS for 100 ms, counted from the moment the last input
// can have left the pre-delay, and never later than the longest tail the room can ring.
class TailEnd
{
public:
    static constexpr float silenceDecibels = -90.0f;
    static constexpr double silenceSeconds = 0.1;

    struct Settings
    {
        int inputLength = 0;
        double sampleRate = 48000.0;
        std::optional<double> fixedSeconds; // --tail
        double longestSeconds = 0.0;        // the room's length plus the longest pre-delay
        double preDelaySeconds = 0.0;       // the pre-delay in use, flutter included
    };

    explicit TailEnd (const Settings& settings);

    // The most samples the render can hold.
    int maximumLength() const noexcept { return maximum; }
    // Takes the output from `position` on; the render's length once it has ended, else nothing.
    std::optional<int> watch (const juce::AudioBuffer<float>& block, int position, int numSamples);
    bool endedInSilence() const noexcept { return silent; }

private:
    int maximum = 0;
    int quietFrom = 0;
    int quietNeeded = 0;
    int quietRun = 0;
    float threshold = 0.0f;
    bool watchesForSilence = false;
    bool silent = false;
};
