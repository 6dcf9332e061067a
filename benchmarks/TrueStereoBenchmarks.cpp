// A true-stereo room against a stereo room of the same length, side by side in one run: the engine
// alone and the whole plug-in (at its defaults, the room a user's), free-running, with what an engine
// holds. The lengths are the longest built-in room's and the longest a user may load at 48 kHz.
#include "BenchmarkSupport.h"
#include "EnginesUnderTest.h"

#include "engine/PartitionedConvolver.h"
#include "rooms/UserRoom.h"
#include <benchmark/benchmark.h>

namespace quorl::bench
{
namespace
{
juce::AudioBuffer<float> decayingNoise (int channels, int frames)
{
    auto response = makeNoise (channels, frames, 19, 0.9f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            response.setSample (c, i, response.getSample (c, i) * std::exp (-6.0f * (float) i / (float) frames));
    return response;
}

std::unique_ptr<OfflinePlayer> pluginPlaying (const juce::AudioBuffer<float>& response, int blockSize)
{
    auto room = std::make_shared<UserRoom>();
    room->fileName = "room.wav";
    room->sampleRate = sampleRate;
    room->response = response;
    auto player = std::make_unique<OfflinePlayer>();
    player->getProcessor().getRoomChoice().useUserRoom (std::move (room));
    player->prepare ({ sampleRate, blockSize, 2, false });
    jassertquiet (player->getProcessor().getRoomPlayer().getPlayingResponseFrames() == response.getNumSamples());
    juce::AudioBuffer<float> block (2, blockSize);
    for (int played = 0; played < (int) sampleRate / 2; played += blockSize)
    {
        block.clear();
        player->play (block);
    }
    return player;
}

void trueStereoAgainstStereo (benchmark::State& state, int frames, int blockSize)
{
    const int numBlocks = (int) (audioSecondsPerRun * sampleRate) / blockSize;
    const auto seconds = juce::String (frames / sampleRate, 2).toStdString() + " s";
    for (auto _ : state)
    {
        const double start = wallSeconds();
        double stereoEngine = 0.0, stereoPlugin = 0.0;
        for (const int channels : { 2, trueStereoRoomChannels })
        {
            const auto response = decayingNoise (channels, frames);
            const PartitionedConvolver held (response);
            const double megabytes =
                (double) (held.getStateBytes() + held.getSpectra()->getBytes()) / (1024.0 * 1024.0);

            auto engine = makeOurs (response, blockSize);
            const auto engineFigures = runBlocks (blockSize, numBlocks, Pacing::freeRunning, engine.process);
            engine.stop();
            auto plugin = pluginPlaying (response, blockSize);
            const auto pluginFigures = runBlocks (blockSize, numBlocks, Pacing::freeRunning,
                                                  [&] (juce::AudioBuffer<float>& block) { plugin->play (block); });
            plugin->release();

            if (channels == 2)
            {
                stereoEngine = engineFigures.threadCpuPerAudioSecond;
                stereoPlugin = pluginFigures.threadCpuPerAudioSecond;
            }
            addSummaryRow ({ "True stereo against stereo, a room of the same length, 48 kHz, free-running: CPU s "
                             "per audio s on the audio thread (the engine alone, the plug-in at its defaults), "
                             "relative to the stereo room, and MB one engine holds",
                             std::string (channels == 2 ? "stereo, " : "true stereo, ") + seconds + ", " +
                                 std::to_string (blockSize),
                             { { "engine", engineFigures.threadCpuPerAudioSecond },
                               { "plug-in", pluginFigures.threadCpuPerAudioSecond },
                               { "x stereo (eng)", engineFigures.threadCpuPerAudioSecond / stereoEngine },
                               { "x stereo (plug)", pluginFigures.threadCpuPerAudioSecond / stereoPlugin },
                               { "engine MB", megabytes } } });
        }
        state.SetIterationTime (wallSeconds() - start);
    }
}
} // namespace

void registerTrueStereoBenchmarks()
{
    for (const int frames : { assets::irFormats[longestRoom].frames, (int) (longestUserRoomSeconds * sampleRate) })
        for (const int blockSize : { 64, 512 })
            benchmark::RegisterBenchmark (
                ("TrueStereo/" + std::to_string (frames) + "/" + std::to_string (blockSize)).c_str(),
                trueStereoAgainstStereo, frames, blockSize)
                ->Iterations (1)
                ->UseManualTime()
                ->MeasureProcessCPUTime()
                ->Unit (benchmark::kMillisecond);
}
} // namespace quorl::bench
