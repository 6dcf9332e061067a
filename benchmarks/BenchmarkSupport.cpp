#include "BenchmarkSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <sys/resource.h>
#include <thread>

namespace quorl::bench
{
namespace
{
rusage threadUsage() noexcept
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage;
}
} // namespace

std::unique_ptr<OfflinePlayer> makePlugin (int room, int blockSize, ChainSettings settings, bool offline)
{
    auto player = std::make_unique<OfflinePlayer>();
    player->set ("space", (float) room);
    if (settings == ChainSettings::everyStageEngaged)
    {
        player->set ("lofi", 50.0f);
        player->set ("preamp", 6.0f);
        player->set ("noise", 20.0f);
        player->set ("flutter", 50.0f);
        player->set ("width", 80.0f);
    }
    player->prepare ({ sampleRate, blockSize, 2, offline });

    jassertquiet (player->getProcessor().getRoomPlayer().getPlayingResponseFrames()
                  == shapedRoomResponse (room).getNumSamples());

    juce::AudioBuffer<float> block (2, blockSize);
    for (int played = 0; played < (int) sampleRate / 2; played += blockSize)
    {
        block.clear();
        player->play (block);
    }
    return player;
}

RunFigures runBlocks (int blockSize, int numBlocks, Pacing pacing,
                      const std::function<void (juce::AudioBuffer<float>&)>& processBlock, int schedulePeriod)
{
    const bool paced = pacing != Pacing::freeRunning;
    static const auto noise = makeNoise (2, (int) sampleRate * 3, 1);
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<double> blockSeconds ((size_t) numBlocks), blockCpuSeconds ((size_t) numBlocks);

    const double budget = blockSize / sampleRate;
    const auto period = std::chrono::nanoseconds ((long long) (budget * 1.0e9));
    auto nextHandOver = std::chrono::steady_clock::now();
    int readPosition = 0;

    const auto usageStart = threadUsage();
    const double stolenStart = stolenSeconds();
    const double processStart = processCpuSeconds();
    const double threadStart = threadCpuSeconds();
    for (int b = 0; b < numBlocks; ++b)
    {
        if (readPosition + blockSize > noise.getNumSamples())
            readPosition = 0;
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, noise, c, readPosition, blockSize);
        readPosition += blockSize;

        nextHandOver += period;
        if (pacing == Pacing::sleeping)
            std::this_thread::sleep_until (nextHandOver);
        else if (pacing == Pacing::spinning)
            while (std::chrono::steady_clock::now() < nextHandOver)
                continue; // the clock is read without a system call

        // Reading a thread's CPU clock is a system call, so free-running runs, which measure
        // throughput, leave it out.
        const double cpuStart = paced ? threadCpuSeconds() : 0.0;
        const double start = wallSeconds();
        processBlock (block);
        blockSeconds[(size_t) b] = wallSeconds() - start;
        blockCpuSeconds[(size_t) b] = paced ? threadCpuSeconds() - cpuStart : 0.0;
    }
    const double audioSeconds = numBlocks * budget;
    const auto usageEnd = threadUsage();

    RunFigures figures;
    figures.pageFaults = (usageEnd.ru_minflt - usageStart.ru_minflt) + (usageEnd.ru_majflt - usageStart.ru_majflt);
    figures.preemptions = usageEnd.ru_nivcsw - usageStart.ru_nivcsw;
    figures.stolenPerAudioSecond = (stolenSeconds() - stolenStart) / audioSeconds;
    figures.processCpuPerAudioSecond = (processCpuSeconds() - processStart) / audioSeconds;
    figures.threadCpuPerAudioSecond = (threadCpuSeconds() - threadStart) / audioSeconds;
    figures.busyPerAudioSecond = std::accumulate (blockSeconds.begin(), blockSeconds.end(), 0.0) / audioSeconds;
    figures.blockCpuPerAudioSecond =
        std::accumulate (blockCpuSeconds.begin(), blockCpuSeconds.end(), 0.0) / audioSeconds;
    figures.numBlocks = numBlocks;
    figures.blocksOverBudget =
        (int) std::count_if (blockSeconds.begin(), blockSeconds.end(), [budget] (double s) { return s > budget; });
    figures.mostBlockCpuOverBudget = *std::max_element (blockCpuSeconds.begin(), blockCpuSeconds.end()) / budget;
    figures.blocksOverBudgetInCpu = (int) std::count_if (blockCpuSeconds.begin(), blockCpuSeconds.end(),
                                                         [budget] (double s) { return s > budget; });
    if (paced && schedulePeriod > 0 && numBlocks >= schedulePeriod)
    {
        std::vector<double> atPosition;
        for (int position = 0; position < schedulePeriod; ++position)
        {
            atPosition.clear();
            for (int b = position; b < numBlocks; b += schedulePeriod)
                atPosition.push_back (blockCpuSeconds[(size_t) b]);
            const auto middle = atPosition.begin() + (std::ptrdiff_t) atPosition.size() / 2;
            std::nth_element (atPosition.begin(), middle, atPosition.end());
            figures.schedulePeakCpuOverBudget = std::max (figures.schedulePeakCpuOverBudget, *middle / budget);
        }
    }
    std::sort (blockCpuSeconds.begin(), blockCpuSeconds.end());
    figures.p999BlockCpuOverBudget = blockCpuSeconds[(size_t) ((numBlocks - 1) * 999 / 1000)] / budget;
    std::sort (blockSeconds.begin(), blockSeconds.end());
    figures.worstBlockOverBudget = blockSeconds.back() / budget;
    figures.p999BlockOverBudget = blockSeconds[(size_t) ((numBlocks - 1) * 999 / 1000)] / budget;
    return figures;
}

StallFigures measureStalls (double seconds, double budget)
{
    // Half a second of reading, half a second of sleep: a real-time thread that never sleeps would be
    // throttled by the kernel, which is a stall of its own making.
    StallFigures figures;
    const auto usageStart = threadUsage();
    const double stolenStart = stolenSeconds();
    const double start = wallSeconds();
    for (double spun = 0.0; spun < seconds; spun += 0.5)
    {
        const double end = wallSeconds() + 0.5;
        for (double previous = wallSeconds(), now = previous; now < end; previous = now)
        {
            now = wallSeconds();
            const double gap = now - previous;
            figures.longestGap = std::max (figures.longestGap, gap);
            figures.gapsOverBudget += gap > budget ? 1 : 0;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
    }
    figures.preemptions = threadUsage().ru_nivcsw - usageStart.ru_nivcsw;
    figures.stolenPerSecond = (stolenSeconds() - stolenStart) / (wallSeconds() - start);
    return figures;
}

void reportStalls (double seconds, double budget)
{
    const bool realTime = makeThisThreadRealTime();
    const auto stalls = measureStalls (seconds, budget);
    restoreOrdinaryScheduling();
    addSummaryRow (
        { "This machine: a thread that only reads the clock: the longest gap between two readings / "
          "the block's budget, gaps over budget, times it was preempted, the machine's steal time (ms per s)",
          "reading the clock for " + std::to_string ((int) seconds) + " s, budget " +
              juce::String (budget * 1000.0, 3).toStdString() + " ms" +
              (realTime ? ", SCHED_FIFO" : ", ordinary priority"),
          { { "longest gap", stalls.longestGap / budget },
            { "over budget", (double) stalls.gapsOverBudget },
            { "preempted", (double) stalls.preemptions },
            { "stolen ms/s", stalls.stolenPerSecond * 1000.0 } } });
}

namespace
{
std::vector<SummaryRow>& summaryRows()
{
    static std::vector<SummaryRow> rows;
    return rows;
}
} // namespace

void addSummaryRow (SummaryRow row)
{
    summaryRows().push_back (std::move (row));
}

void printSummary()
{
    std::vector<std::string> tables;
    for (const auto& row : summaryRows())
        if (std::find (tables.begin(), tables.end(), row.table) == tables.end())
            tables.push_back (row.table);

    for (const auto& table : tables)
    {
        std::printf ("\n%s\n", table.c_str());
        bool headerPrinted = false;
        for (const auto& row : summaryRows())
        {
            if (row.table != table)
                continue;
            if (! headerPrinted)
            {
                std::printf ("  %-34s", "");
                for (const auto& column : row.columns)
                    std::printf (" %14s", column.first.c_str());
                std::printf ("\n");
                headerPrinted = true;
            }
            std::printf ("  %-34s", row.label.c_str());
            for (const auto& column : row.columns)
                std::printf (" %14.4g", column.second);
            std::printf ("\n");
        }
    }
    std::printf ("\nload average (1 min) at the end: %.2f on %u cores\n", loadAverage(),
                 std::thread::hardware_concurrency());
}
} // namespace quorl::bench
