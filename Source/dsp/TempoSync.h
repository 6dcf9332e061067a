#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <optional>

namespace quorl
{
// A note value the pre-delay can follow the song's tempo in: its name, and its length in beats
// (quarter notes). Triplets last two thirds, dotted notes one and a half of the plain note.
struct NoteValue
{
    const char* name;
    double beats;
};

// Shortest first, so that a knob or automation moving up always lengthens the delay. A saved project
// holds the index: never reorder.
inline constexpr NoteValue noteValues[] = {
    { "1/64T", 1.0 / 24.0 }, { "1/64", 1.0 / 16.0 }, { "1/32T", 1.0 / 12.0 }, { "1/64D", 3.0 / 32.0 },
    { "1/32", 1.0 / 8.0 },   { "1/16T", 1.0 / 6.0 }, { "1/32D", 3.0 / 16.0 }, { "1/16", 1.0 / 4.0 },
    { "1/8T", 1.0 / 3.0 },   { "1/16D", 3.0 / 8.0 }, { "1/8", 1.0 / 2.0 },    { "1/4T", 2.0 / 3.0 },
    { "1/8D", 3.0 / 4.0 },   { "1/4", 1.0 },         { "1/2T", 4.0 / 3.0 },   { "1/4D", 3.0 / 2.0 },
    { "1/2", 2.0 },          { "1/2D", 3.0 },
};
inline constexpr int numNoteValues = (int) std::size (noteValues);
inline constexpr int sixteenthNote = 7; // "1/16", the default

// The names, in order, as the note value's choices.
juce::StringArray noteValueNames();

// The tempo a pre-delay in time with the song follows: the host's, as its play head gives it for the
// block, else the last one it gave, else 120 BPM.
class TempoFollower
{
public:
    static constexpr double defaultBpm = 120.0;

    // Audio thread, once a block. A host that gives no tempo, or one that is not a positive number,
    // leaves the last one.
    void follow (juce::AudioPlayHead* playHead) noexcept;
    void follow (std::optional<double> hostBpm) noexcept;

    // Any thread.
    double getBpm() const noexcept { return bpm.load (std::memory_order_relaxed); }
    // True while the host gives a tempo (in the last block).
    bool isFromHost() const noexcept { return fromHost.load (std::memory_order_relaxed); }

private:
    std::atomic<double> bpm{ defaultBpm };
    std::atomic<bool> fromHost{ false };
};

// The longest pre-delay in time with the song: a half note at 60 BPM. Longer notes at slower tempos
// are held to it.
inline constexpr double longestSyncedPreDelaySeconds = 2.0;
inline constexpr double shortestPreDelayMs = 1.0;

// The pre-delay of a note value (an index into noteValues, clamped) at a tempo, in milliseconds, held
// between the shortest pre-delay (1 ms) and the longest synced one.
float syncedPreDelayMs (int noteIndex, double bpm) noexcept;
} // namespace quorl
