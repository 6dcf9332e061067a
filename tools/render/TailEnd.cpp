/*
 * Finds the sample at which a render ends. The constructor turns seconds into sample counts, and
 * watch() must get the output blocks in order, since its run of quiet samples carries over from
 * block to block.
 */
#include "TailEnd.h"

TailEnd::TailEnd (const Settings& settings)
{
    const auto samples = [&settings] (double seconds) { return (int) std::round (seconds * settings.sampleRate); };

    watchesForSilence = ! settings.fixedSeconds.has_value();
    maximum = settings.inputLength + samples (settings.fixedSeconds.value_or (settings.longestSeconds));
    quietFrom = settings.inputLength + samples (settings.preDelaySeconds);
    quietNeeded = juce::jmax (1, samples (silenceSeconds));
    threshold = juce::Decibels::decibelsToGain (silenceDecibels);
}

std::optional<int> TailEnd::watch (const juce::AudioBuffer<float>& block, int position, int numSamples)
{
    if (watchesForSilence)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (position + i < quietFrom)
                continue;

            bool quiet = true;
            for (int c = 0; c < block.getNumChannels(); ++c)
                quiet = quiet && std::abs (block.getSample (c, i)) < threshold;
            // One loud sample in either channel restarts the count. At 48000 Hz the run must reach
            // 4800 samples, and the returned length includes them.
            quietRun = quiet ? quietRun + 1 : 0;

            if (quietRun >= quietNeeded)
            {
                silent = true;
                return juce::jmin (position + i + 1, maximum);
            }
        }
    }

    if (position + numSamples >= maximum)
        return maximum;
    return std::nullopt;
}
