// The room's shape swept live, as automation moves a knob: each shaping parameter across its range and
// back on the longest room at 64-sample blocks and real-time pace, the audio thread's blocks against
// their budget, how often a new build was heard, and beside them a thread that only reads the clock.
#include "BenchmarkSupport.h"

#include "parameters/Parameters.h"
#include <benchmark/benchmark.h>

namespace quorl::bench
{
namespace
{
constexpr int sweepBlockSize = 64;

void shapingSweep (benchmark::State& state)
{
    const int numBlocks = (int) (audioSecondsPerRun * sampleRate) / sweepBlockSize;
    const bool realTime = makeThisThreadRealTime();
    for (auto _ : state)
    {
        const double start = wallSeconds();
        for (const auto* id : { ParamIDs::length, ParamIDs::start, ParamIDs::reverse, ParamIDs::decay,
                                ParamIDs::damping, ParamIDs::size })
        {
            const auto& declaration = *findParameterDeclaration (id);
            auto player = makePlugin (longestRoom, sweepBlockSize, ChainSettings::defaults);
            const auto& handover = player->getProcessor().getRoomPlayer().getEngineHandover();
            int block = 0, heard = 0;
            auto lastHeard = handover.getInstalledSerial();
            // From the default to one end, to the other and back, a step every block (from one end to
            // the other and back twice, for a default at an end); the switch every half second.
            const auto valueAt = [&] (int b)
            {
                const double phase = (double) b / numBlocks;
                if (declaration.kind == ParameterKind::onOff)
                    return (float) ((int) (b * sweepBlockSize / (sampleRate / 2)) % 2);
                const double wave = phase < 0.25 ? phase * 4.0 : phase < 0.75 ? 2.0 - phase * 4.0 : phase * 4.0 - 4.0;
                if (declaration.defaultValue == declaration.minimum || declaration.defaultValue == declaration.maximum)
                    return (float) (declaration.defaultValue +
                                    std::abs (wave) * ((declaration.defaultValue == declaration.minimum
                                                            ? declaration.maximum
                                                            : declaration.minimum) -
                                                       declaration.defaultValue));
                const double end = wave >= 0.0 ? declaration.maximum : declaration.minimum;
                return (float) (declaration.defaultValue + std::abs (wave) * (end - declaration.defaultValue));
            };
            const auto figures = runBlocks (sweepBlockSize, numBlocks, Pacing::sleeping,
                                            [&] (juce::AudioBuffer<float>& audio)
                                            {
                                                player->set (id, valueAt (block++));
                                                player->play (audio);
                                                const auto installed = handover.getInstalledSerial();
                                                heard += installed != lastHeard ? 1 : 0;
                                                lastHeard = installed;
                                            });
            player->release();
            addSummaryRow ({ "A knob swept live, longest room, 64-sample blocks at real-time pace " +
                                 std::string (realTime ? "(SCHED_FIFO)" : "(ordinary priority)") + ", " +
                                 std::to_string ((int) audioSecondsPerRun) +
                                 " s: blocks over budget, the worst and p99.9 block / budget, the audio thread's "
                                 "CPU per audio s, and builds heard per second",
                             std::string ("\"") + id + "\" " + formatPlainValue (declaration.minimum).toStdString() +
                                 " to " + formatPlainValue (declaration.maximum).toStdString(),
                             { { "over budget", (double) figures.blocksOverBudget },
                               { "worst", figures.worstBlockOverBudget },
                               { "p99.9", figures.p999BlockOverBudget },
                               { "own CPU over", (double) figures.blocksOverBudgetInCpu },
                               { "cpu/audio s", figures.threadCpuPerAudioSecond },
                               { "heard/s", heard / audioSecondsPerRun } } });
        }
        // Late blocks are the sweep's own only if a thread that does nothing loses less time.
        reportStalls (audioSecondsPerRun, sweepBlockSize / sampleRate);
        state.SetIterationTime (wallSeconds() - start);
    }
    restoreOrdinaryScheduling();
}
} // namespace

void registerShapingBenchmarks()
{
    benchmark::RegisterBenchmark ("ShapingSweep/longest/64", shapingSweep)
        ->Iterations (1)
        ->UseManualTime()
        ->MeasureProcessCPUTime()
        ->Unit (benchmark::kMillisecond);
}
} // namespace quorl::bench
