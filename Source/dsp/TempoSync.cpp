#include "dsp/TempoSync.h"

namespace quorl
{
juce::StringArray noteValueNames()
{
    juce::StringArray names;
    for (const auto& note : noteValues)
        names.add (note.name);
    return names;
}

void TempoFollower::follow (juce::AudioPlayHead* playHead) noexcept
{
    std::optional<double> hostBpm;
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto tempo = position->getBpm())
                hostBpm = *tempo;
    follow (hostBpm);
}

void TempoFollower::follow (std::optional<double> hostBpm) noexcept
{
    const bool given = hostBpm.has_value() && std::isfinite (*hostBpm) && *hostBpm > 0.0;
    if (given)
        bpm.store (*hostBpm, std::memory_order_relaxed);
    fromHost.store (given, std::memory_order_relaxed);
}

float syncedPreDelayMs (int noteIndex, double bpm) noexcept
{
    const auto& note = noteValues[juce::jlimit (0, numNoteValues - 1, noteIndex)];
    return (float) juce::jlimit (shortestPreDelayMs, longestSyncedPreDelaySeconds * 1000.0, note.beats * 60000.0 / bpm);
}
} // namespace quorl
