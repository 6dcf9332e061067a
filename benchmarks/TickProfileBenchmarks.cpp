// Where the worst blocks of a bare engine come from: 64-sample blocks of the longest room through many
// periods of its schedule (free-running, caches warm), the median wall time at each position of the
// longest period, costliest first, with the transform steps the schedule runs there. The costliest
// positions are those with a large transform step (an 8192-point piece of the largest size, or a pass
// that combines or splits one, or the second largest size's whole transform): at 64 samples such a block
// costs the ordinary one several times over, which is what the p99.9 of a real-time run sees.
#include "BenchmarkSupport.h"

#include "engine/PartitionedConvolver.h"
#include "engine/TickSchedule.h"
#include <algorithm>
#include <benchmark/benchmark.h>

namespace quorl::bench
{
namespace
{
// The transform steps at `tick` of the sizes whose steps the schedule staggers: the two smallest sizes
// transform in every block or every fourth, and multiply-accumulate slices run in nearly every block.
std::string transformSteps (const PartitionPlan& plan, const TickSchedule& schedule, std::int64_t tick)
{
    static const char* const names[] = { "forward", "combine", "multiply", "split", "inverse" };
    std::string steps;
    schedule.forEachStep (tick,
                          [&] (int level, TickSchedule::Step step, int channel, int piece, int)
                          {
                              if (step == TickSchedule::Step::multiply ||
                                  schedule.getLevels()[(size_t) level].ticksPerPeriod < TickSchedule::minTicksToStagger)
                                  return;
                              steps += (steps.empty() ? "" : ", ") +
                                       std::to_string (plan.getLevels()[(size_t) level].length) + " " +
                                       names[(int) step] + " " + std::to_string (channel) + "." + std::to_string (piece);
                          });
    return steps;
}

void tickProfile (benchmark::State& state)
{
    constexpr int blockSize = PartitionPlan::headLength;
    constexpr int warmUpPeriods = 4, measuredPeriods = 60, numShown = 16;
    const auto ir = shapedRoomResponse (longestRoom);
    PartitionedConvolver engine (ir);
    const auto& plan = engine.getPlan();
    const TickSchedule schedule (plan);
    const int period = plan.getLongestPeriod();
    const auto noise = makeNoise (2, blockSize * 997, 3);
    juce::AudioBuffer<float> block (2, blockSize);

    std::vector<std::vector<double>> times ((size_t) period);
    for (auto _ : state)
    {
        const double start = wallSeconds();
        for (int b = 0; b < period * (warmUpPeriods + measuredPeriods); ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, noise, c, (b % 997) * blockSize, blockSize);
            juce::dsp::AudioBlock<float> audio (block);
            const double blockStart = wallSeconds();
            engine.process (juce::dsp::ProcessContextNonReplacing<float> (audio, audio));
            if (b >= warmUpPeriods * period)
                times[(size_t) (b % period)].push_back (wallSeconds() - blockStart);
        }
        state.SetIterationTime (wallSeconds() - start);
    }

    std::vector<std::pair<double, int>> medians; // (median seconds, position)
    for (int p = 0; p < period; ++p)
    {
        auto& t = times[(size_t) p];
        std::nth_element (t.begin(), t.begin() + (long) t.size() / 2, t.end());
        medians.push_back ({ t[t.size() / 2], p });
    }
    std::sort (medians.rbegin(), medians.rend());
    const double ordinary = medians[medians.size() / 2].first;

    const std::string table = "Where the worst blocks come from: the bare engine, longest room, 64-sample blocks, "
                              "free-running; the median block at each position of the longest period (" +
                              std::to_string (period) + " blocks), costliest first, in us and against the median "
                              "position, with the staggered sizes' transform steps there (size step channel.piece)";
    const auto addRow = [&] (size_t rank)
    {
        const auto [seconds, position] = medians[rank];
        // The block ending at tick position + 1 runs that tick's steps (the engine starts at phase 0).
        const auto steps = transformSteps (plan, schedule, position + 1);
        addSummaryRow ({ table,
                         "#" + std::to_string (rank + 1) + " at " + std::to_string (position) + ": " +
                             (steps.empty() ? "no large transform" : steps),
                         { { "us", 1.0e6 * seconds }, { "x median", seconds / ordinary } } });
    };
    for (size_t rank = 0; rank < (size_t) numShown; ++rank)
        addRow (rank);
    addRow (medians.size() / 2);
}
} // namespace

void registerTickProfileBenchmarks()
{
    benchmark::RegisterBenchmark ("TickProfile/longest/64", tickProfile)
        ->Iterations (1)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}
} // namespace quorl::bench
