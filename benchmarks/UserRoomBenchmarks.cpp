// How soon a user's room sounds once the editor asks for it, against the room's own length (the target
// is a hundredth of it), with a live instance playing 64-sample blocks at real-time pace all the while:
// a 30 s stereo file at 96 kHz, the longest a user may load (WAV, FLAC and Ogg Vorbis), and the longest
// built-in room's own file.
#include "BenchmarkSupport.h"

#include "editor/UserRoomPicture.h"
#include "rooms/RoomTable.h"
#include "rooms/UserRoom.h"
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace quorl::bench
{
namespace
{
constexpr int blockSize = 64;

const juce::File& benchmarkFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorl-user-room-benchmark");
        f.createDirectory();
        return f;
    }();
    return folder;
}

// The longest response a user may load, in a format given by its file's ending.
juce::File longestUserFile (const juce::String& extension)
{
    const auto file = benchmarkFolder().getChildFile ("thirty-seconds-96k" + extension);
    if (file.existsAsFile())
        return file;
    constexpr double rate = 96000.0;
    auto audio = makeNoise (2, (int) (30.0 * rate), 11, 0.9f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, audio.getSample (c, i) * (float) std::exp (-i / (6.0 * rate)));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // Vorbis takes its middle quality index; the others their default.
    std::unique_ptr<juce::AudioFormatWriter> writer (formats.findFormatForFileExtension (extension)->createWriterFor (
        stream.get(), rate, 2, 24, {}, extension == ".ogg" ? 5 : 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::File builtInRoomFile (int room)
{
    const auto file = benchmarkFolder().getChildFile (juce::String (roomDisplayNames[room]) + ".wav");
    file.replaceWithData (roomTable[room].irData, roomTable[room].irDataSize);
    return file;
}

void userRoomLoad (benchmark::State& state, const std::function<juce::File()>& makeFile, double roomSeconds,
                   const std::string& label)
{
    const auto file = makeFile();
    for (auto _ : state)
    {
        auto plugin = makePlugin (0, blockSize, ChainSettings::defaults, false);
        auto& processor = plugin->getProcessor();
        const auto& roomPlayer = processor.getRoomPlayer();

        double startedAt = 0.0, soundingAfter = -1.0;
        const int numBlocks = (int) (juce::jmax (2.0, roomSeconds * 0.05) * sampleRate) / blockSize;
        startedAt = wallSeconds();
        processor.getRoomChoice().loadUserRoom (file);
        const auto figures = runBlocks (blockSize, numBlocks, Pacing::sleeping,
                                        [&] (juce::AudioBuffer<float>& block)
                                        {
                                            plugin->play (block);
                                            if (soundingAfter < 0.0 && roomPlayer.getCurrentRoom().isUserRoom())
                                                soundingAfter = wallSeconds() - startedAt;
                                        });
        state.SetIterationTime (soundingAfter);
        if (soundingAfter < 0.0)
            state.SkipWithError ("the user's room never sounded");

        addSummaryRow ({ "A user's room: from loadUserRoom to the room sounding (ms), the room's length (s), the "
                         "ratio (target at most 0.01), and the 64-sample blocks played at real-time pace meanwhile: "
                         "over budget (1.333 ms), the slowest / budget",
                         label,
                         { { "to sounding ms", soundingAfter * 1000.0 },
                           { "room s", roomSeconds },
                           { "ratio", soundingAfter / roomSeconds },
                           { "blocks", (double) figures.numBlocks },
                           { "over budget", (double) figures.blocksOverBudget },
                           { "worst", figures.worstBlockOverBudget } } });
    }
}
// The editor draws a user's room's picture on the message thread when the room arrives: measured and
// drawn from the longest response a user may load (30 s, stereo, 96 kHz), at the picture's full size.
void userRoomPicture (benchmark::State& state)
{
    constexpr double rate = 96000.0;
    const int frames = (int) (30.0 * rate);
    juce::AudioBuffer<float> response (2, frames);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            response.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.9f * (float) i / (float) (8.0 * rate)));

    for (auto _ : state)
        benchmark::DoNotOptimize (drawUserRoomPicture (response, rate, 1024));
}
} // namespace

void registerUserRoomBenchmarks()
{
    benchmark::RegisterBenchmark ("UserRoom/picture/30s-96k-stereo", userRoomPicture)->Unit (benchmark::kMillisecond);
    // FLAC and Ogg Vorbis are decoded whole and checked (the FLAC's MD5 signature, every Ogg page) before
    // the room is made.
    struct LongestFile
    {
        const char *suffix, *extension, *format;
    };
    for (const auto& file : { LongestFile{ "", ".wav", "WAV" }, LongestFile{ "-flac", ".flac", "FLAC" },
                              LongestFile{ "-ogg", ".ogg", "Ogg Vorbis" } })
        benchmark::RegisterBenchmark ((std::string ("UserRoom/load/30s-96k-stereo") + file.suffix).c_str(),
                                      [file] (benchmark::State& state)
                                      {
                                          userRoomLoad (
                                              state, [file] { return longestUserFile (file.extension); }, 30.0,
                                              std::string ("30 s stereo 96 kHz ") + file.format);
                                      })
            ->Iterations (3)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("UserRoom/load/longest-built-in",
                                  [] (benchmark::State& state)
                                  {
                                      const auto& format = assets::irFormats[longestRoom];
                                      userRoomLoad (
                                          state, [] { return builtInRoomFile (longestRoom); },
                                          (double) format.frames / format.sampleRate,
                                          std::string (roomDisplayNames[longestRoom]) + "'s file");
                                  })
        ->Iterations (3)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}
} // namespace quorl::bench
