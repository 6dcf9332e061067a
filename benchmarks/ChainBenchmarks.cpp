// The whole plug-in chain against its convolution engine alone, same room, same input, same run:
// what the chain costs beyond the engine shows as the ratio of the two.
#include "BenchmarkSupport.h"

#include "engine/ConvolutionEngine.h"
#include "processor/PluginProcessor.h"
#include "rooms/RoomTable.h"
#include <benchmark/benchmark.h>

namespace quorl::bench
{
namespace
{
void setParameter (QuorlAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Engines may finish loading in the background and fade their room in: wait for the room, then play
// long enough for any fade to end, so the measured blocks are steady-state ones.
template <typename IrSize, typename Process>
void settle (int expectedIrSize, int blockSize, IrSize currentIrSize, Process process)
{
    for (int waited = 0; currentIrSize() != expectedIrSize && waited < 10000; ++waited)
        juce::Thread::sleep (1);
    jassert (currentIrSize() == expectedIrSize);

    juce::AudioBuffer<float> block (2, blockSize);
    for (int played = 0; played < (int) sampleRate / 2; played += blockSize)
    {
        block.clear();
        process (block);
    }
}

RunFigures runChain (int room, int blockSize, int numBlocks, int expectedIrSize)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "space", (float) room);
    // Every stage of the chain does its work.
    setParameter (processor, "lofi", 50.0f);
    setParameter (processor, "preamp", 6.0f);
    setParameter (processor, "noise", 20.0f);
    setParameter (processor, "flutter", 50.0f);
    setParameter (processor, "width", 80.0f);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    const auto process = [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); };
    settle (
        expectedIrSize,
        blockSize,
        [&]
        {
            const auto* engine = processor.getEngineHandover().getCurrentEngine();
            return engine != nullptr ? engine->getCurrentIRSize() : 0;
        },
        process);

    auto figures = runBlocks (blockSize, numBlocks, false, process);
    processor.releaseResources();
    return figures;
}

RunFigures runBareEngine (int room, int blockSize, int numBlocks, int expectedIrSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    auto engine = createConvolutionEngine (loadShapedRoom (room), spec);
    juce::AudioBuffer<float> wet (2, blockSize);

    const auto process = [&] (juce::AudioBuffer<float>& block)
    {
        juce::dsp::AudioBlock<float> input (block), output (wet);
        engine->process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        block.makeCopyOf (wet, true);
    };
    settle (expectedIrSize, blockSize, [&] { return engine->getCurrentIRSize(); }, process);
    return runBlocks (blockSize, numBlocks, false, process);
}

void chainVersusBareEngine (benchmark::State& state, int room, int blockSize)
{
    const int numBlocks = (int) (audioSecondsPerRun * sampleRate) / blockSize;
    const int irSize = loadShapedRoom (room).getNumSamples();
    RunFigures chain, bare;
    for (auto _ : state)
    {
        const double start = wallSeconds();
        chain = runChain (room, blockSize, numBlocks, irSize);
        bare = runBareEngine (room, blockSize, numBlocks, irSize);
        state.SetIterationTime (wallSeconds() - start);
    }

    const double ratioAll = chain.processCpuPerAudioSecond / bare.processCpuPerAudioSecond;
    const double ratioThread = chain.threadCpuPerAudioSecond / bare.threadCpuPerAudioSecond;
    state.counters["chain_cpu_all"] = chain.processCpuPerAudioSecond;
    state.counters["chain_cpu_audio"] = chain.threadCpuPerAudioSecond;
    state.counters["chain_worst_x"] = chain.worstBlockOverBudget;
    state.counters["bare_cpu_all"] = bare.processCpuPerAudioSecond;
    state.counters["bare_cpu_audio"] = bare.threadCpuPerAudioSecond;
    state.counters["bare_worst_x"] = bare.worstBlockOverBudget;
    state.counters["chain_over_bare"] = ratioAll;

    addSummaryRow ({ "Full chain vs bare engine, 48 kHz stereo: CPU s per audio s (all threads / audio thread), "
                     "block wall time / block budget",
                     std::string (roomTable[room].name) + " (" + std::to_string (irSize) + "), "
                         + std::to_string (blockSize),
                     { { "chain all", chain.processCpuPerAudioSecond },
                       { "chain audio", chain.threadCpuPerAudioSecond },
                       { "chain worst", chain.worstBlockOverBudget },
                       { "chain p99.9", chain.p999BlockOverBudget },
                       { "bare all", bare.processCpuPerAudioSecond },
                       { "bare audio", bare.threadCpuPerAudioSecond },
                       { "bare worst", bare.worstBlockOverBudget },
                       { "bare p99.9", bare.p999BlockOverBudget },
                       { "ratio all", ratioAll },
                       { "ratio audio", ratioThread } } });
}
} // namespace

void registerChainBenchmarks()
{
    for (const int room : { shortestRoom, longestRoom })
        for (const int blockSize : { 64, 128, 512 })
            benchmark::RegisterBenchmark (("Chain/" + std::to_string (room) + "/" + std::to_string (blockSize)).c_str(),
                                          chainVersusBareEngine,
                                          room,
                                          blockSize)
                ->Iterations (1)
                ->UseManualTime()
                ->MeasureProcessCPUTime()
                ->Unit (benchmark::kMillisecond);
}
} // namespace quorl::bench
