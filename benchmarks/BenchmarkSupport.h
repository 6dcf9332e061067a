#pragma once

#include "Machine.h"
#include "OfflinePlayer.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomShaping.h"
#include <functional>
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <string>
#include <vector>

namespace quorl::bench
{
constexpr double sampleRate = 48000.0;
constexpr int shortestRoom = assets::shortestResponseRoom();
constexpr int longestRoom = assets::longestResponseRoom();

// Seconds of audio each measured run processes (--audio_seconds=N), and how long the session of
// sixteen plays at real-time pace (--session_seconds=N).
extern double audioSecondsPerRun;
extern double sessionSeconds;

// Each file's benchmarks, registered in the order they run.
void registerEngineBenchmarks();
void registerChainBenchmarks();
void registerSessionBenchmarks();
void registerUserRoomBenchmarks();
void registerShapingBenchmarks();
void registerTrueStereoBenchmarks();

// How the plug-in's parameters are set: as it opens, or with every stage of the chain working
// (lo-fi, preamp, noise, flutter and width engaged), the heavier case.
enum class ChainSettings
{
    defaults,
    everyStageEngaged,
};

// A plug-in prepared at 48 kHz for `blockSize` playing `room`, live or rendering offline, warmed up on
// half a second of silence with its room in place, ready for measured blocks.
std::unique_ptr<OfflinePlayer> makePlugin (int room, int blockSize, ChainSettings settings, bool offline = false);

// What one run of blocks cost. CPU figures are seconds of CPU per second of audio processed.
struct RunFigures
{
    double processCpuPerAudioSecond = 0.0;
    double threadCpuPerAudioSecond = 0.0;
    double busyPerAudioSecond = 0.0;     // wall time inside the blocks, summed
    double blockCpuPerAudioSecond = 0.0; // paced runs: the thread's CPU time inside the blocks, summed

    double worstBlockOverBudget = 0.0; // the slowest block's wall time / the block's duration
    double p999BlockOverBudget = 0.0;  // 99.9th percentile of the same
    int blocksOverBudget = 0;
    int numBlocks = 0;

    // Paced runs only: the most CPU any block used itself / the budget, the 99.9th percentile of
    // that, and how many blocks used more than their budget. A block over budget in wall time but not in CPU time was
    // held up by something other than its own work (another thread, the host of this virtual machine).
    double mostBlockCpuOverBudget = 0.0;
    double p999BlockCpuOverBudget = 0.0;
    int blocksOverBudgetInCpu = 0;

    // Paced runs given a schedule period: the blocks' own CPU at each position in the period (blocks
    // a period apart run the same steps of every engine's schedule), the median at the costliest
    // position / the budget. The schedule's own peak, which time lost to other programs hardly moves.
    double schedulePeakCpuOverBudget = 0.0;

    // What the system did to the measuring thread during the run: page faults it took, and how often
    // it was taken off its core while runnable.
    long pageFaults = 0;
    long preemptions = 0;
    // Time the host of this virtual machine gave to others while this machine's cores wanted to run
    // (steal time, all cores summed) / the audio time: zero on real hardware.
    double stolenPerAudioSecond = 0.0;
};

// How blocks are handed over: as fast as they are processed (throughput), or at real-time pace as
// an audio device would, the thread sleeping between blocks (as an audio thread waits for its
// device) or spinning (which keeps the core from idling, to tell what waking up costs from what the
// time between blocks costs: caches emptied by whatever else the machine runs).
enum class Pacing
{
    freeRunning,
    sleeping,
    spinning,
};

// Feeds `numBlocks` blocks of `blockSize` stereo samples through `processBlock`, which gets the
// block (input in, output out) and must process it in place. `schedulePeriod`, in blocks, is the
// longest period of the engines' schedules, for the schedule's own peak.
RunFigures runBlocks (int blockSize, int numBlocks, Pacing pacing,
                      const std::function<void (juce::AudioBuffer<float>&)>& processBlock, int schedulePeriod = 0);

// One line of a summary table, printed side by side with its neighbours after all benchmarks ran.
struct SummaryRow
{
    std::string table;
    std::string label;
    std::vector<std::pair<std::string, double>> columns;
};

void addSummaryRow (SummaryRow row);
void printSummary();

// The calling thread does nothing but read the clock for `seconds` (in half-second stretches): the
// longest gap between two readings and how many gaps exceeded `budget`. Run at real-time priority,
// nothing in this system may preempt it, so the gaps are time lost to the machine underneath.
struct StallFigures
{
    double longestGap = 0.0;
    int gapsOverBudget = 0;
    long preemptions = 0;
    double stolenPerSecond = 0.0; // as RunFigures::stolenPerAudioSecond, over the whole check
};
StallFigures measureStalls (double seconds, double budget);

// Measures the stalls at real-time priority (where allowed) and adds them to the summary.
void reportStalls (double seconds, double budget);
} // namespace quorl::bench
