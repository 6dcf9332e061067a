// Our partitioned convolver against juce::dsp::Convolution (uniform and non-uniform) and
// zita-convolver on the same room and input in one run; the plug-in at real-time pace; and how long
// building an engine for the longest room takes.
#include "BenchmarkSupport.h"
#include "EnginesUnderTest.h"

#include "engine/PartitionedConvolver.h"
#include "processor/PluginProcessor.h"
#include "rooms/RoomTable.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <sys/mman.h>

namespace quorl::bench
{
namespace
{
// The largest difference from the reference output over the first seconds, relative to its peak.
double deviationFrom (const std::vector<float>& reference, const std::vector<float>& output)
{
    float peak = 0.0f, difference = 0.0f;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max (peak, std::abs (reference[i]));
        difference = std::max (difference, std::abs (reference[i] - output[i]));
    }
    return difference / peak;
}

std::vector<float> renderLeft (EngineUnderTest& engine, int blockSize, int numSamples)
{
    static const auto noise = makeNoise (2, numSamples, 7);
    std::vector<float> left;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start + blockSize <= numSamples; start += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, noise, c, start, blockSize);
        engine.process (block);
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return left;
}

void compareEngines (benchmark::State& state, int blockSize)
{
    const auto ir = shapedRoomResponse (longestRoom);
    const int numBlocks = (int) (audioSecondsPerRun * sampleRate) / blockSize;
    const int checkedSamples = ir.getNumSamples() + 48000;

    struct Candidate
    {
        const char* name;
        std::function<EngineUnderTest()> make;
    };
    std::vector<Candidate> candidates
    {
        { "quorl::PartitionedConvolver", [&] { return makeOurs (ir, blockSize); } },
            { "juce::dsp::Convolution", [&] { return makeJuce (ir, blockSize); } },
            { "juce::dsp::Convolution NonUniform{512}",
              [&] { return makeJuce (ir, blockSize, juce::dsp::Convolution::NonUniform{ 512 }); } },
#if QUORL_HAVE_ZITA
            { "zita-convolver 4", [&] { return makeZita (ir, blockSize); } },
#endif
    };

    // Every engine hears the same noise; the table shows how far each lands from JUCE's default engine.
    std::vector<std::vector<float>> outputs;
    for (const auto& candidate : candidates)
    {
        auto engine = candidate.make();
        outputs.push_back (renderLeft (engine, blockSize, checkedSamples));
        engine.stop();
    }
    const auto& reference = outputs[1];

    double oursAll = 0.0, oursAudio = 0.0;
    for (auto _ : state)
    {
        const double start = wallSeconds();
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            auto engine = candidates[i].make();
            const auto figures = runBlocks (blockSize, numBlocks, Pacing::freeRunning, engine.process);
            engine.stop();
            if (i == 0)
            {
                oursAll = figures.processCpuPerAudioSecond;
                oursAudio = figures.threadCpuPerAudioSecond;
            }

            addSummaryRow ({ "Engines alone, longest room (421596 frames), 48 kHz stereo: CPU s per audio s, "
                             "block wall time / budget, cost relative to ours, largest output difference from "
                             "juce::dsp::Convolution / its peak",
                             std::string (candidates[i].name) + ", " + std::to_string (blockSize),
                             { { "all threads", figures.processCpuPerAudioSecond },
                               { "audio thread", figures.threadCpuPerAudioSecond },
                               { "worst", figures.worstBlockOverBudget },
                               { "p99.9", figures.p999BlockOverBudget },
                               { "x ours (all)", figures.processCpuPerAudioSecond / oursAll },
                               { "x ours (audio)", figures.threadCpuPerAudioSecond / oursAudio },
                               { "difference", deviationFrom (reference, outputs[i]) } } });
        }
        state.SetIterationTime (wallSeconds() - start);
    }
}

// How long this machine takes to fault in fresh memory of the size an engine for the longest room
// holds: what the first build in a process pays on top of the later ones.
double freshMemoryMilliseconds (size_t bytes, bool hugePages)
{
    void* memory = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return 0.0;
    if (hugePages)
        madvise (memory, bytes, MADV_HUGEPAGE);
    const double start = wallSeconds();
    std::memset (memory, 1, bytes);
    const double elapsed = wallSeconds() - start;
    munmap (memory, bytes);
    return 1000.0 * elapsed;
}

void buildLongestRoom (benchmark::State& state)
{
    QuorlAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, 64);
    std::vector<double> milliseconds;
    for (auto _ : state)
    {
        const double start = wallSeconds();
        auto engine = processor.getRoomPlayer().buildEngine (quorl::RoomId::builtIn (longestRoom));
        const double elapsed = wallSeconds() - start;
        benchmark::DoNotOptimize (engine);
        milliseconds.push_back (1000.0 * elapsed);
        state.SetIterationTime (elapsed);
    }

    const double first = milliseconds.front();
    std::sort (milliseconds.begin() + 1, milliseconds.end());
    const double median = milliseconds[1 + (milliseconds.size() - 1) / 2];
    state.counters["first_ms"] = first;
    state.counters["median_ms"] = median;
    addSummaryRow ({ "Building an engine for the longest room (decode, shape, partition, transform), ms; the "
                     "first build in a process also plans the transforms and faults in fresh memory",
                     "RoomPlayer::buildEngine",
                     { { "first", first }, { "median after", median }, { "worst after", milliseconds.back() } } });
    constexpr size_t engineBytes = (size_t) 16 * 1024 * 1024;
    addSummaryRow ({ "This machine: writing 16 MB of freshly mapped memory (what an engine for the longest room "
                     "holds), ms",
                     "first write",
                     { { "4 KB pages", freshMemoryMilliseconds (engineBytes, false) },
                       { "huge pages", freshMemoryMilliseconds (engineBytes, true) } } });
}

void pacedPlugin (benchmark::State& state, double seconds)
{
    constexpr int blockSize = 64;
    const int numBlocks = (int) (seconds * sampleRate) / blockSize;
    struct Run
    {
        const char* what;
        std::function<void (juce::AudioBuffer<float>&)> process;
        int numBlocks;
        Pacing pacing = Pacing::sleeping;
    };
    auto atDefaults = makePlugin (longestRoom, blockSize, ChainSettings::defaults);
    auto engaged = makePlugin (longestRoom, blockSize, ChainSettings::everyStageEngaged);
    const Run runs[] = {
        { "plug-in at defaults", [&] (juce::AudioBuffer<float>& block) { atDefaults->play (block); }, numBlocks },
        { "plug-in, every stage", [&] (juce::AudioBuffer<float>& block) { engaged->play (block); }, numBlocks },
        // What waiting for each block costs the thread by itself, to tell it from the processing.
        { "pacing alone", [] (juce::AudioBuffer<float>&) {}, numBlocks / 3 },
        // The same blocks with the core kept awake between them: if the sleeping run costs more, the
        // difference is waking up; if not, it is what the time between blocks does to the caches.
        { "plug-in at defaults, spinning", [&] (juce::AudioBuffer<float>& block) { atDefaults->play (block); },
          numBlocks / 3, Pacing::spinning },
    };

    for (auto _ : state)
    {
        const double start = wallSeconds();
        for (const auto& run : runs)
        {
            // A spinning thread must not be real-time: the kernel would throttle it for hogging a core.
            const bool realTime = run.pacing == Pacing::sleeping && makeThisThreadRealTime();
            const auto figures = runBlocks (blockSize, run.numBlocks, run.pacing, run.process);
            restoreOrdinaryScheduling();
            addSummaryRow ({ "At real-time pace, longest room, 64-sample blocks (budget 1.333 ms): CPU s per audio s "
                             "(all threads / audio thread / inside the blocks), block wall time / budget, the most CPU "
                             "one block used / budget and blocks whose own CPU exceeded it",
                             std::string (run.what) + ", " +
                                 std::to_string ((int) (run.numBlocks * blockSize / sampleRate)) + " s" +
                                 (realTime ? ", SCHED_FIFO" : ", ordinary priority"),
                             { { "all threads", figures.processCpuPerAudioSecond },
                               { "audio thread", figures.threadCpuPerAudioSecond },
                               { "in blocks", figures.busyPerAudioSecond },
                               { "CPU in blocks", figures.blockCpuPerAudioSecond },
                               { "p99.9", figures.p999BlockOverBudget },
                               { "worst", figures.worstBlockOverBudget },
                               { "over budget", (double) figures.blocksOverBudget },
                               { "most own CPU", figures.mostBlockCpuOverBudget },
                               { "over in CPU", (double) figures.blocksOverBudgetInCpu },
                               { "page faults", (double) figures.pageFaults },
                               { "preempted", (double) figures.preemptions },
                               { "blocks", (double) figures.numBlocks } } });
        }

        // Blocks over budget are only the plug-in's fault if a thread doing nothing never loses
        // that much time.
        reportStalls (seconds / 2, blockSize / sampleRate);
        state.SetIterationTime (wallSeconds() - start);
    }
    atDefaults->release();
    engaged->release();
}
} // namespace

void registerEngineBenchmarks()
{
    benchmark::RegisterBenchmark ("EngineBuild/longest", buildLongestRoom)
        ->Iterations (12)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
    for (const int blockSize : { 64, 128, 512 })
        benchmark::RegisterBenchmark (("Engines/longest/" + std::to_string (blockSize)).c_str(), compareEngines,
                                      blockSize)
            ->Iterations (1)
            ->UseManualTime()
            ->MeasureProcessCPUTime()
            ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("Paced/longest/64", pacedPlugin, 60.0)
        ->Iterations (1)
        ->UseManualTime()
        ->MeasureProcessCPUTime()
        ->Unit (benchmark::kMillisecond);
}
} // namespace quorl::bench
