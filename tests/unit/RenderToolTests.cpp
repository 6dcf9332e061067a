/*
 * Runs the built renderer as a child process and judges it from outside, by its exit status, its
 * printed text and the files it leaves; one test reads the manual page instead. The RenderTool
 * fixture gives each test a fresh folder and points XDG_DATA_HOME into it, which the child
 * inherits. A test writes its inputs there, starts the renderer through runRender or one of its
 * siblings, then reads the results back with read or bytesOf. The statuses checked are 0 for
 * success, 1 when the files fail, 2 for a command line wrong as given and 3 for a batch that
 * rendered in part.
 */
#include "OfflinePlayer.h"
#include "files/FileNames.h"
#include "parameters/Parameters.h"
#include "presets/Presets.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomTable.h"
#include "support/DamagedAudioFiles.h"
#include "support/ScopedEnvironment.h"
#include <csignal>
#include <map>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// What one finished child left behind. An exitCode of -1 with the text "could not start" means
// that the process was never launched, so a test that prints the output on failure shows that case
// apart from a renderer that ran and failed.
struct Run
{
    int exitCode;
    // Standard output and standard error in one string, so a test that counts lines counts errors
    // and summaries together.
    juce::String output;
};

Run runCommand (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    // Reading comes before waiting: this call returns once the child has closed its output. If the
    // wait came first, a child that printed more than the pipe holds would block on writing while
    // this process blocked on it.
    const auto text = child.readAllProcessOutput();
    // The minute counts from the end of the output, not from the start of the child, so a long
    // render is not cut off here. What is left to wait for is the exit itself, which must have
    // happened before getExitCode means anything.
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), text };
}

// Runs the renderer in `folder`, so that arguments name its files as a user in a shell would.
Run runRenderIn (const juce::File& folder, const juce::StringArray& args)
{
    // The shell takes the folder as $0 and the renderer with its arguments as $@, so no name is
    // ever pasted into the script and none needs quoting. The exec puts the renderer in the
    // shell's place, which makes its exit status the one runCommand sees. No --quiet is added, so
    // the summary line of a good render is in the output.
    juce::StringArray command{ "sh", "-c", "cd \"$0\" && exec \"$@\"", folder.getFullPathName(), QUORL_RENDER_PATH };
    command.addArray (args);
    return runCommand (command);
}

// With `quiet` on, a good render prints nothing and the output holds errors alone, which is what
// the line counts rely on. Tests that look for the summary, such as the room's name after
// "through", pass false.
Run runRender (const juce::StringArray& args, bool quiet = true)
{
    juce::StringArray command{ QUORL_RENDER_PATH };
    command.addArray (args);
    // The option goes last, so `args` must not contain "--": after that, "--quiet" would be taken
    // for a file name. Command lines of that kind go through runRenderIn.
    if (quiet)
        command.add ("--quiet");
    return runCommand (command);
}

// Counts the lines between the first and the last text. Blank lines at either end are dropped and
// one in the middle counts, so "a\n\nb\n" gives 3, and output of blanks alone gives 0.
int countLines (const juce::String& text)
{
    return text.trim().isEmpty() ? 0 : juce::StringArray::fromLines (text.trim()).size();
}

// The fixture behind nearly all the tests here. Its helpers make known audio, read renders back
// and damage files at a chosen byte, and all of them work inside `folder`, so a test may
// overwrite, link or delete there freely.
class RenderTool : public ::testing::Test
{
protected:
    // User presets are looked for in the test's own folder, never the user's.
    void SetUp() override
    {
        folder.createDirectory();
        // Set in this process, since the renderer is its child and inherits the environment. The
        // last argument replaces a value that is already there; without it, a developer's own
        // setting would win and the tests would see that person's presets.
        setenv ("XDG_DATA_HOME", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    }

    // By the names' bytes: JUCE's own listing of a folder copies a name that is not UTF-8 past the end
    // of the string it makes.
    void TearDown() override
    {
        // FTW_DEPTH visits what a folder holds before the folder itself, so each folder is empty
        // by the time std::remove reaches it. FTW_PHYS reports links without following them, which
        // matters because one test links the folder into itself. The walk stops at the first entry
        // whose removal fails, and 16 is how many folders it may hold open at a time.
        nftw (
            folder.getFullPathName().toRawUTF8(),
            [] (const char* path, const struct stat*, int, FTW*) { return std::remove (path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    // Opens the folder where the renderer looks for user presets once XDG_DATA_HOME points at
    // "data". The path here has to stay the same as the renderer's own, or a preset saved by a
    // test would not be found by name.
    quorl::UserPresets userPresets() const
    {
        return quorl::UserPresets (folder.getChildFile ("data/Olvane/Quorl/Presets"));
    }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // Half a second of a decaying tone.
    static juce::AudioBuffer<float> tone (double sampleRate = 44100.0, int channels = 2)
    {
        // Half a second at 44.1 kHz is 22050 frames, the number many of the expectations below
        // start from; at 48 kHz it is 24000.
        juce::AudioBuffer<float> audio (channels, (int) (0.5 * sampleRate));
        // The second channel runs at twice the frequency of the first, so swapped or merged
        // channels show up in a comparison. The level starts at 0.4 and falls by exp (-4t), which
        // leaves about 0.14 of it after half a second: the input ends while it can still be heard.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i,
                                 0.4f * (float) std::sin (0.05 * i * (c + 1)) * std::exp (-i / sampleRate * 4.0f));
        return audio;
    }

    // The tone, 32-bit float so comparisons are exact.
    juce::File writeInput (const char* name, double sampleRate = 44100.0, int channels = 2) const
    {
        // An existing file of that name is replaced, so a test may call this twice for the same
        // name and get the same bytes.
        writeWav (file (name), tone (sampleRate, channels), sampleRate);
        return file (name);
    }

    static void writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        juce::WavAudioFormat wav;
        writeAudio (wav, target, audio, sampleRate, 32);
    }

    // Writes `audio` in any format JUCE can write. It returns void because ASSERT_NE needs that,
    // and a failure there leaves this helper without ending the test that called it.
    static void writeAudio (juce::AudioFormat& format, const juce::File& target, const juce::AudioBuffer<float>& audio,
                            double sampleRate, int bits)
    {
        // A juce::FileOutputStream opened on an existing file starts at its end, so an old file
        // would stay in front of the new header if it were not deleted first.
        target.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr) << format.getFormatName() << " at " << bits << " bits";
        // Once a writer exists it owns the stream and deletes it, so the unique_ptr has to let go.
        // Before that point the unique_ptr is still the owner, which is why the check for a null
        // writer comes first. The header is completed when the writer is destroyed at the end of
        // this function.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // Decodes a whole file to float, whatever its format. A missing or unreadable file gives an
    // empty buffer and leaves *sampleRate as it was, so a failed render shows up as a length of 0
    // in the caller's checks.
    static juce::AudioBuffer<float> read (const juce::File& source, double* sampleRate = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;
        return audio;
    }

    // Overwrites `bytes` at `offset` bytes into the body of the chunk named `chunk` of a WAV or AIFF file
    // (-4 is the chunk's size field).
    static void patchChunk (const juce::File& target, const char* chunk, int offset, std::vector<juce::uint8> patch)
    {
        // The whole file is loaded, changed in memory and written back, so its length stays the
        // same and nothing but the patched bytes differs.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (target.loadFileAsData (bytes));
        auto* data = static_cast<char*> (bytes.getData());
        // AIFF files open with "FORM" and keep their sizes big-endian, while WAV sizes are
        // little-endian. The patch itself is copied as it is given, so the caller has to put its
        // bytes in the order the format uses.
        const bool bigEndian = std::memcmp (data, "FORM", 4) == 0;
        // The first 12 bytes are the outer chunk's name and size and the form type, so the first
        // inner chunk starts at 12. The patch must lie within the file that the caller made: its
        // position is taken on trust from `offset`.
        for (size_t pos = 12; pos + 8 <= bytes.getSize();)
        {
            const auto size = bigEndian ? juce::ByteOrder::bigEndianInt (data + pos + 4)
                                        : juce::ByteOrder::littleEndianInt (data + pos + 4);
            if (std::memcmp (data + pos, chunk, 4) == 0)
            {
                // The body starts 8 bytes after the chunk's start, past its name and size. An
                // offset of -4 therefore lands at pos + 4, on the size field.
                std::memcpy (data + pos + 8 + offset, patch.data(), patch.size());
                ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
                return;
            }
            // Chunks are padded to an even length, and the pad byte is not part of the size. A
            // chunk of 5 bytes takes 8 + 5 + 1 = 14, and without the last term the walk would read
            // every later chunk's name one byte off.
            pos += 8 + size + (size & 1);
        }
        FAIL() << "no " << chunk << " chunk in " << target.getFileName();
    }

    // The bytes of a number as a WAV header stores it, lowest first, whatever the machine's own
    // order: 768001 is 0x000bb801 and gives 01 b8 0b 00.
    static std::vector<juce::uint8> littleEndian32 (juce::uint32 value)
    {
        return { (juce::uint8) value, (juce::uint8) (value >> 8), (juce::uint8) (value >> 16),
                 (juce::uint8) (value >> 24) };
    }

    // A tenth of a second at 48 kHz with one full-scale-ish click at its start, 32-bit float.
    juce::File writeClick (const char* name) const
    {
        // 4800 frames are a tenth of a second at 48 kHz. With a single non-zero sample at frame 0,
        // whatever comes later in a render at full reverb is the room's answer, and its position
        // can be read off as a delay.
        juce::AudioBuffer<float> click (2, 4800);
        click.clear();
        click.setSample (0, 0, 0.9f);
        click.setSample (1, 0, 0.9f);
        writeWav (file (name), click, 48000.0);
        return file (name);
    }

    // The random name keeps tests that run at the same time out of each other's folders. The
    // folder is not made here but in SetUp.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("quorl-render-test-" + juce::String::toHexString (juce::Random().nextInt64()));
    // Constructed along with the fixture, so before SetUp overwrites the variable, and destroyed
    // after TearDown has run.
    quorl::test::ScopedEnvironment restoreDataHome{ "XDG_DATA_HOME" };
};

// The raw bytes, for comparing two renders exactly. A file that cannot be read gives an empty
// block, and two empty blocks are equal, so the callers check that the render succeeded before
// they compare.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST_F (RenderTool, RendersInputPlusTailWithAudibleReverb)
{
    const auto input = writeInput ("in.wav");
    const auto run = runRender ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--tail", "1", "--room",
                                  "Boiler Room", "--set", "reverb=60" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double rate = 0.0;
    const auto out = read (file ("out.wav"), &rate);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (out.getNumChannels(), 2);
    // Half a second of input is 22050 frames and the tail of one second is 44100, with nothing
    // lost or added between them.
    EXPECT_EQ (out.getNumSamples(), 22050 + 44100);
    // The window opens 500 frames after the input's last one and lasts a tenth of a second. A
    // level above 1e-4, or -80 dB, can come from nothing but the reverb there, as the dry signal
    // has ended.
    EXPECT_GT (out.getRMSLevel (0, 22050 + 500, 4410), 1e-4f) << "the room rings on after the input ends";
}

TEST_F (RenderTool, ReverbZeroGivesTheInputBackScaledByTheGains)
{
    // The input is mono and the output is compared in two channels, so this also checks that a
    // mono file reaches both sides equally.
    const auto input = writeInput ("in.wav", 48000.0, 1);
    const auto run = runRender ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--tail", "0", "--bits",
                                  "32f", "--set", "reverb=0", "--set", "input=-6", "--set", "output=-6" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto in = read (input);
    const auto out = read (file ("out.wav"));
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());
    // The factor is applied twice below, once for the input gain and once for the output gain:
    // 0.501 * 0.501 is about 0.251, or -12 dB. Starting at frame 1024 skips both blocks of the
    // ramp for blocks of up to 512 frames.
    const float gain = juce::Decibels::decibelsToGain (-6.0f);
    // The output gain ramps from unity over the first two blocks, as in a host; compare after it.
    for (int c = 0; c < 2; ++c)
        for (int i = 1024; i < in.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (c, i), in.getSample (0, i) * gain * gain, 1e-6f) << c << ", " << i;
}

TEST_F (RenderTool, SameCommandGivesIdenticalBytesAndTheDemoNeedsNoInput)
{
    // A lone file argument is the output, and the renderer plays its demo phrase as the input.
    // Hiss is random, so the two files can match byte for byte only with noise at 0.
    for (const auto* name : { "a.wav", "b.wav" })
    {
        const auto run =
            runRender ({ file (name).getFullPathName(), "--room", "7", "--set", "noise=0", "--tail", "0.5" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    juce::MemoryBlock a, b;
    ASSERT_TRUE (file ("a.wav").loadFileAsData (a));
    ASSERT_TRUE (file ("b.wav").loadFileAsData (b));
    // Without a lower bound on the size, two renders that were both empty or both a bare header
    // would pass as identical.
    EXPECT_GT (a.getSize(), 100000u);
    EXPECT_TRUE (a == b);
}

TEST_F (RenderTool, SavedStateRoundTrips)
{
    const auto state = file ("project.quorl");
    ASSERT_EQ (runRender ({ file ("a.wav").getFullPathName(), "--set", "reverb=35", "--room", "Glass Vase", "--tail",
                            "0", "--save-state", state.getFullPathName() })
                   .exitCode,
               0);
    ASSERT_TRUE (state.existsAsFile());
    // The second run is given no --room and no --set, so the room and the reverb it saves again
    // can have come from nowhere but the state file.
    ASSERT_EQ (runRender ({ file ("b.wav").getFullPathName(), "--state", state.getFullPathName(), "--tail", "0",
                            "--save-state", file ("again.quorl").getFullPathName() })
                   .exitCode,
               0);
    EXPECT_EQ (state.loadFileAsString(), file ("again.quorl").loadFileAsString());
}

TEST_F (RenderTool, AUserRoomSavedInTheStatePlaysTheSameOnceItsFileIsGone)
{
    // A stereo response at 96 kHz, rendered at 48 kHz through libsoxr.
    juce::AudioBuffer<float> response (2, 48000);
    // A fixed seed makes the response the same in every run, so a failure can be repeated. The
    // 48000 frames last half a second at 96 kHz.
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-i / 9000.0f));
    writeWav (file ("Stairwell.wav"), response, 96000.0);

    const auto state = file ("project.quorl");
    // Shared by both runs, because the comparison at the end is byte for byte: a different tail or
    // bit depth, or hiss, would make the files differ for reasons that have nothing to do with the
    // state.
    const juce::StringArray common{ "--bits", "32f", "--set", "noise=0", "--tail", "1" };
    auto withIr =
        juce::StringArray{ file ("with-ir.wav").getFullPathName(), "--ir", file ("Stairwell.wav").getFullPathName(),
                           "--save-state", state.getFullPathName() };
    withIr.addArray (common);
    ASSERT_EQ (runRender (withIr).exitCode, 0);
    // With the file gone, the second run cannot fall back on the path and has to take the room's
    // audio from the state itself.
    ASSERT_TRUE (file ("Stairwell.wav").deleteFile());

    auto fromState = juce::StringArray{ file ("from-state.wav").getFullPathName(), "--state", state.getFullPathName() };
    fromState.addArray (common);
    ASSERT_EQ (runRender (fromState).exitCode, 0);
    juce::MemoryBlock a, b;
    ASSERT_TRUE (file ("with-ir.wav").loadFileAsData (a));
    ASSERT_TRUE (file ("from-state.wav").loadFileAsData (b));
    EXPECT_GT (a.getSize(), 100000u);
    EXPECT_TRUE (a == b);
}

TEST_F (RenderTool, AnImpulseResponseThatCannotBeUsedFailsWithOneLineAndExitOne)
{
    juce::AudioBuffer<float> silence (1, 4800);
    silence.clear();
    writeWav (file ("silent.wav"), silence, 48000.0);
    file ("notes.wav").replaceWithText ("not audio");
    // Three ways to fail, each at a later point of reading than the one after it: a file that
    // decodes but holds silence, one that does not decode, and one that is not there. All end with
    // status 1, since the command line itself was well formed.
    for (const auto& [name, message] : std::vector<std::pair<const char*, const char*>>{
             { "silent.wav", "silent" }, { "notes.wav", "not an audio file" }, { "missing.wav", "no such file" } })
    {
        const auto run = runRender ({ file ("out.wav").getFullPathName(), "--ir", file (name).getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << name;
        EXPECT_EQ (countLines (run.output), 1) << run.output;
        EXPECT_TRUE (run.output.contains (message)) << run.output;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (RenderTool, ABadFileFailsWithOneLineAndExitOneAndLeavesNoFileBehind)
{
    const auto input = writeInput ("in.wav");
    juce::MemoryBlock inputBytes;
    // Taken before any case runs and compared once after the loop, so a change to the input by any
    // of the commands shows up.
    input.loadFileAsData (inputBytes);
    file ("text.wav").replaceWithText ("not audio");
    const auto out = file ("out.wav").getFullPathName();
    const auto in = input.getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // Command lines that are wrong as given are in EachCommandLineEndsWithItsExitStatusAndOneLine.
    const Case cases[] = {
        { { file ("missing.wav").getFullPathName(), out }, "no such file" },
        { { file ("text.wav").getFullPathName(), out }, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { { in, file ("no/such/folder/out.wav").getFullPathName() }, "does not exist" },
        { { in, out, "--state", file ("text.wav").getFullPathName() }, "not a saved Quorl state" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // The output exists beforehand and holds known text. A renderer that opened or emptied its
        // target before finding the fault would lose that text, so the check below tells more than
        // a missing file would. It is written again for each case, so that one failure does not
        // carry over into the next.
        file ("out.wav").replaceWithText ("keep me");
        const auto run = runRender (c.args);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "keep me");
        // A render goes first into a file whose name ends in ".partial". None may be left after a
        // failure.
        EXPECT_EQ (
            folder.findChildFiles (juce::File::findFiles, false, "*.partial", juce::File::FollowSymlinks::no).size(),
            0);
    }
    juce::MemoryBlock after;
    input.loadFileAsData (after);
    EXPECT_TRUE (after == inputBytes) << "the input is never touched";
}

TEST_F (RenderTool, ImpossibleHeadersFailWithOneLineAndExitOne)
{
    const auto out = file ("out.wav").getFullPathName();
    const auto withRate = [this] (const char* name, juce::uint32 rate)
    {
        const auto input = writeInput (name);
        // The sample rate sits 4 bytes into the "fmt " body, after two bytes of format tag and two
        // of channel count. The audio stays intact, so the rate is the one thing the reader can
        // object to.
        patchChunk (input, "fmt ", 4, littleEndian32 (rate));
        return input.getFullPathName();
    };
    const auto withChunkSize = [this] (const char* name, const char* chunk, juce::uint32 size)
    {
        const auto input = writeInput (name);
        // Changes the size that the chunk claims and leaves its real length alone, so the claim
        // reaches far past the end of the file.
        patchChunk (input, chunk, -4, littleEndian32 (size));
        return input.getFullPathName();
    };
    // An AIFF file's sample size sits six bytes into its COMM chunk, big-endian.
    const auto withBits = [this] (const char* name, juce::uint8 bits)
    {
        const auto input = file (name);
        juce::AudioBuffer<float> audio (1, 100);
        audio.clear();
        input.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (input);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::AiffAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, 100);
        // The header is completed and the file closed when the writer goes. Patching before that
        // would have the writer's own header put over the patch, or would find a file that is not
        // yet whole.
        writer.reset();
        // The COMM body holds two bytes of channels, four of frames and then the sample size,
        // which is why the offset is 6. Bit depths up to 255 fit in the second byte, so the first
        // stays 0.
        patchChunk (input, "COMM", 6, { 0, bits });
        return input.getFullPathName();
    };
    // A second at 1 Hz is 384000 frames at 384 kHz: 6000 of them do not fit an int.
    const auto slow = file ("slow.wav");
    {
        // 6000 * 384000 is 2304000000, above the largest int, 2147483647. The file itself is tiny,
        // so the length after the change of rate is what has to be refused, before any memory is
        // asked for.
        juce::AudioBuffer<float> audio (1, 6000);
        audio.clear();
        writeWav (slow, audio, 1.0);
    }

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // The lambdas run while this array is filled, so every damaged file exists before the first
    // render. The expected texts repeat the number from the header, and 0xf0f0f0f0 is 4042322160:
    // a size read as signed, or in the wrong byte order, would print something else.
    const Case cases[] = {
        { { withRate ("billion.wav", 2000000000u), out }, "declares a sample rate of 2000000000" },
        { { withRate ("above.wav", 768001u), out }, "declares a sample rate of 768001" },
        { { withRate ("zero.wav", 0u), out }, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { { withBits ("nothing.aiff", 0), out }, "declares 0 bits per sample" },
        { { withChunkSize ("huge-chunk.wav", "fmt ", 0xf0f0f0f0u), out }, "its 'fmt ' chunk claims 4042322160 bytes" },
        { { withBits ("twelve.aiff", 12), out }, "declares 12 bits per sample" },
        { { slow.getFullPathName(), out, "--rate", "384000" }, "too long" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runRender (c.args);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (RenderTool, AFileClaimingMoreFramesThanItHoldsRendersTheFramesItHas)
{
    // A recording cut short, or written as a stream, declares more audio than it holds.
    const auto input = writeInput ("cut.wav");
    // The chunk now claims 2147483632 bytes. At 2 channels of 4 bytes that is 268435454 frames,
    // against the 22050 that the file holds.
    patchChunk (input, "data", -4, littleEndian32 (0x7ffffff0u));
    const auto run = runRender ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--tail", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto written = read (file ("out.wav")).getNumSamples();
    // Header bytes count towards what the file could hold: a few frames of silence at most.
    EXPECT_GE (written, 22050);
    // 64 frames of 8 bytes are 512 bytes, which leaves room for the header bytes counted as
    // possible audio and for little else.
    EXPECT_LE (written, 22050 + 64);
}

TEST_F (RenderTool, DamagedFilesAreRefusedAsTheRoomLoaderRefusesThemOrRenderAsTheAudioTheyHold)
{
    const auto input = writeInput ("in.wav").getFullPathName();
    const auto out = file ("out.wav");
    // Runs one command and returns both how it ended and the bytes it wrote. The output and the
    // tail are added after `args`, so a file named in `args` stays the first one on the command
    // line and is the input.
    const auto render = [&] (const juce::StringArray& args)
    {
        // The old output has to go first: otherwise a refused render would leave the last case's
        // bytes to be picked up here, and the check that no output exists would fail for the wrong
        // reason.
        out.deleteFile();
        auto command = args;
        command.addArray ({ out.getFullPathName(), "--tail", "0" });
        const auto run = runRender (command);
        juce::MemoryBlock rendered;
        out.loadFileAsData (rendered);
        return std::pair{ run, rendered };
    };
    // Stores bytes under a name without an ending, so that the renderer has the content alone to
    // go by. It uses EXPECT and not ASSERT because a lambda that returns a value cannot leave
    // early the way ASSERT does.
    const auto written = [this] (const char* name, const juce::MemoryBlock& bytes)
    {
        EXPECT_TRUE (file (name).replaceWithData (bytes.getData(), bytes.getSize()));
        return file (name).getFullPathName();
    };

    for (const auto& c : quorl::test::damagedAudioFiles())
    {
        SCOPED_TRACE (c.name);
        // As the room of --ir: what the loader says, after the file's name.
        const auto room = written ("room", c.bytes);
        const auto [run, rendered] = render ({ input, "--ir", room });
        // Each damaged file has one of two fates. A text in `refusal` is the exact error expected;
        // an empty one means that the file must still render, and must sound the same as the sound
        // file in `sameRoomAs`.
        if (c.refusal.isNotEmpty())
        {
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_EQ (run.output.trim(), "quorl-render: error: '" + room + "': " + c.refusal);
            EXPECT_FALSE (out.exists());
        }
        else
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            // The same command with the intact bytes gives the reference. It overwrites `out`,
            // which does no harm, as `rendered` already holds a copy of the first result.
            EXPECT_EQ (rendered, render ({ input, "--ir", written ("intact", c.sameRoomAs) }).second);
        }

        // As the input to render.
        if (c.asInput == nullptr)
            continue;
        // The file "room" still holds the damaged bytes, because the reference was written under
        // another name. This time it is the input. A null `asInput` has skipped the file above, an
        // empty one means that it renders, and any other text is the expected error.
        const auto [inputRun, renderedInput] = render ({ room });
        if (juce::String (c.asInput).isNotEmpty())
        {
            EXPECT_EQ (inputRun.exitCode, 1);
            EXPECT_EQ (inputRun.output.trim(), "quorl-render: error: cannot read '" + room + "': " + c.asInput);
            EXPECT_FALSE (out.exists());
        }
        else
        {
            EXPECT_EQ (inputRun.exitCode, 0) << inputRun.output;
            EXPECT_EQ (renderedInput, render ({ written ("intact", c.sameRoomAs) }).second);
        }
    }
}

TEST_F (RenderTool, ANumberIsTheWholeTextOrAnError)
{
    const auto input = writeInput ("in.wav").getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    // These fail in different ways: a sign, point or exponent without digits, two points,
    // hexadecimal, words that C's own parser accepts, values too large to hold, and text left over
    // after the number. "5e-00000000001" is 0.5 by arithmetic and is still refused.
    for (const auto* text :
         { "e", "-", ".", "+", "1e", "1.2.3", "e5", ".e1", "0x10", "nan", "inf", "1e999", "5 5", "12abc",
           "1e99999999999", "5e-00000000001" })
    {
        SCOPED_TRACE (text);
        const auto run = runRender ({ input, out, "--set", juce::String ("reverb=") + text });
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains ("is not a number for reverb")) << run.output;
    }
    // The first pair spells out its type, which lets the others be plain braces. For these options
    // the message need only name the option, since each states its own range.
    for (const auto& [option, text] : { std::pair{ "--rate", "4.8e4.5" }, { "--tail", "." }, { "--tail", "-" } })
    {
        SCOPED_TRACE (juce::String (option) + " " + text);
        const auto run = runRender ({ input, out, option, text });
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains (option)) << run.output;
    }

    // What a number may look like.
    const auto run = runRender ({ input, out, "--tail", "0", "--set", "reverb=.5", "--set", "lofi=5.", "--set",
                                  "input=-6", "--set", "output=+2.5e-1", "--set", "noise= 3E0 " });
    // The accepted forms: a point may open or close the digits, a plus sign is allowed, +2.5e-1 is
    // 0.25, and the blanks around 3E0 are ignored. The blanks inside "5 5" above are not.
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

namespace
{
// Every file in `folder` and below, hidden ones too, with its size.
juce::StringArray listing (const juce::File& folder)
{
    // Comparing two of these lists shows a file that was added, removed, renamed or changed in
    // size. A file rewritten with as many bytes as before would not show, which is why the callers
    // also compare the text of out.wav.
    juce::StringArray files;
    for (const auto& f :
         folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        files.add (f.getRelativePathFrom (folder) + " " + juce::String (f.getSize()));
    // The order in which a folder lists its files is not fixed, so without sorting two equal
    // folders could compare as different.
    files.sort (false);
    return files;
}
} // namespace

// What each command line does: what it asks for, or, for one that is wrong as given, one line naming
// the fault and exit status 2, before anything is read or written.
TEST_F (RenderTool, EachCommandLineEndsWithItsExitStatusAndOneLine)
{
    writeInput ("in.wav");
    ASSERT_TRUE (file ("sub").createDirectory());
    ASSERT_TRUE (file ("batch").createDirectory());
    writeInput ("batch/a.wav");
    // WAV content under an AIFF name. In a batch the output keeps the input's name, so this one
    // file is what makes --bits 32f impossible for the whole folder.
    writeInput ("b.wav").moveFileTo (file ("batch/b.aif"));
    // The preset "Fine" has to exist for the case that gives both --preset and --state to fail for
    // that reason and not for an unknown preset. It also puts "Fin" plus a stray byte close to a
    // real name.
    ASSERT_TRUE (userPresets().save ({ "Fine", quorl::factoryPresets()[0].values }).wasOk());
    // The first cases keep a pointer into this string, so it has to live as long as the table
    // does.
    const juce::String version = "quorl-render " JucePlugin_VersionString;
    // Text as a shell passes it, bytes that need not be UTF-8: a lone Latin-1 "é" ends it.
    const auto bytes = [] (const char* text) { return quorl::stringFromBytes (text, std::strlen (text)); };

    struct Case
    {
        juce::StringArray args; // run in the test's folder, after "--tail 0"
        int exitCode;
        const char* line;     // a part of the one line printed
        bool renders = false; // else nothing is written
    };
    // A room is found by the start of its name. "ma" starts two names and is refused with both of
    // them; "cathedral" is part of one name but not its start, and "glaicer" is misspelt, so both
    // are refused with a suggestion. The case with --preset and --state names a state file that
    // does not exist and still ends with status 2, which shows that the conflict is found before
    // the file is looked for.
    const Case cases[] = {
        // Asked for besides a render.
        { { "--version" }, 0, version.toRawUTF8() },
        { { "in.wav", "-V" }, 0, version.toRawUTF8() },
        // Options no one knows, and a '-' (standard input or output), are never files.
        { { "in.wav", "out.wav", "--frobnicate", "1" }, 2, "unknown option '--frobnicate'" },
        { { "in.wav", "out.wav", "--foo" }, 2, "unknown option '--foo'" },
        { { "in.wav", "out.wav", "--versions" }, 2, "unknown option '--versions'" },
        { { "in.wav", "out.wav", "-x" }, 2, "unknown option '-x'" },
        { { "in.wav", "-take.wav" }, 2, "unknown option '-take.wav' (for a file of that name, write ./-take.wav)" },
        { { "in.wav", "-" }, 2, "'-' (standard input or output) is not supported" },
        { { "in.wav", "out.wav", "--quiet=yes" }, 2, "--quiet takes no value" },
        // After "--", or as "./-dash.wav", a name starting with '-' is a file.
        { { "--", "in.wav", "-dash.wav" }, 0, "-> -dash.wav", true },
        { { "in.wav", "./-dash.wav" }, 0, "-> -dash.wav", true },
        // Values: missing, an option where a value belongs, or out of range.
        { { "in.wav", "out.wav", "--room" }, 2, "--room needs a value" },
        { { "in.wav", "out.wav", "--save-state", "-V" }, 2, "--save-state needs a value, not the option '-V'" },
        { { "in.wav", "--out-dir", "-q" }, 2, "--out-dir needs a value, not the option '-q'" },
        { { "in.wav", "out.wav", "--tail", "--quiet" }, 2, "--tail needs a value, not the option '--quiet'" },
        { { "in.wav", "out.wav", "--tail", "-1" }, 2, "--tail must be a number of seconds from 0 to 600, not '-1'" },
        { { "in.wav", "out.wav", "--block", "0" }, 2, "--block must be" },
        { { "in.wav", "out.wav", "--bits", "12" }, 2, "--bits must be 16, 24 or 32f" },
        { { "in.wav", "out.wav", "--set", "shimmer=3" }, 2, "unknown parameter in 'shimmer=3'" },
        { { "in.wav", "out.wav", "--set", "reverb=loud" }, 2, "'loud' is not a number for reverb" },
        { { "in.wav", "out.wav", "--tempo", "0" }, 2, "--tempo must be a number of beats a minute from 1 to 999" },
        { { "in.wav", "out.wav", "--tempo", "fast" }, 2, "--tempo must be a number of beats a minute" },
        { { "in.wav", "out.wav", "--set", "note=1/5" }, 2, "'1/5' is not one of 1/64T, 1/64," },
        { { "in.wav", "out.wav", "--set", "note=18" }, 2, "18 is outside the range of note" },
        { { "in.wav", "out.wav", "--set", "lowcutslope=36 dB/oct" }, 2, "is not one of 12 dB/oct, 24 dB/oct" },
        { { "in.wav", "out.wav", "--set", "note=1/8d", "--set", "lowcut=off", "--set", "highcutslope=24 dB/oct" },
          0,
          "-> out.wav",
          true },
        { { "in.wav", "out.wav", "--set", "reverb=150" }, 2, "150 is outside the range of reverb" },
        { { "in.wav", "out.wav", "--set", "input=-30" }, 2, "outside the range of input" },
        // A switch: on or off, 1 or 0, and nothing else.
        { { "in.wav", "out.wav", "--set", "reverse=on" }, 0, "-> out.wav", true },
        { { "in.wav", "out.wav", "--set", "reverse=OFF" }, 0, "-> out.wav", true },
        { { "in.wav", "out.wav", "--set", "reverse=1" }, 0, "-> out.wav", true },
        { { "in.wav", "out.wav", "--set", "reverse=0.5" }, 2, "'0.5' is not on, off, 1 or 0 for reverse" },
        { { "in.wav", "out.wav", "--set", "reverse=yes" }, 2, "'yes' is not on, off, 1 or 0 for reverse" },
        { { "in.wav", "out.wav", "--set", "size=300" }, 2, "300 is outside the range of size" },
        // Files that cannot be written as asked.
        { { "in.wav", "out.mp3" }, 2, "the output 'out.mp3' must end in .wav, .aif, .aiff or .flac" },
        { { "in.wav", "in.wav" }, 2, "would overwrite the input" },
        { { "in.wav", "out.aiff", "--bits", "32f" }, 2, "--bits 32f needs a .wav output" },
        { { "in.wav", "sub" }, 2, "is a folder (give a file, or --out-dir DIR)" },
        { { "sub", "out.wav" }, 2, "is a folder (to render its files, give --out-dir DIR)" },
        { {}, 2, "no output file given" },
        { { "in.wav", "out.wav", "more.wav" }, 2, "too many files" },
        { { "in.wav", "out.wav", "--format", "wav" }, 2, "--format goes with --out-dir" },
        // Rooms: by index, or by name in any case, whole or by a start only one room has.
        { { "in.wav", "out.wav", "--room", "glacier" }, 0, "through \"Glacier Cathedral\"", true },
        { { "in.wav", "out.wav", "--room", " MOTEL   bathroom " }, 0, "through \"Motel Bathroom\"", true },
        { { "in.wav", "out.wav", "--room=tin can" }, 0, "through \"Tin Can Telephone\"", true },
        { { "in.wav", "out.wav", "--room", "17" }, 0, "through \"Motel Bathroom\"", true },
        { { "in.wav", "out.wav", "--set", "space=altoids" }, 0, "through \"Altoids Tin\"", true },
        { { "in.wav", "out.wav", "--room", "ma" },
          2,
          "the room 'ma' could be \"Maintenance Shaft\" or \"Matchbox Chamber\"" },
        { { "in.wav", "out.wav", "--room", "cathedral" },
          2,
          "unknown room 'cathedral': did you mean \"Glacier Cathedral\"?" },
        { { "in.wav", "out.wav", "--room", "glaicer" },
          2,
          "unknown room 'glaicer': did you mean \"Glacier Cathedral\"?" },
        { { "in.wav", "out.wav", "--room", "box" },
          2,
          "did you mean \"Cardboard Box Fort\" or \"Shoe Box Practice Amp\"?" },
        { { "in.wav", "out.wav", "--room", "Moon Base" },
          2,
          "unknown room 'Moon Base' (give a room's name or an index from 0 to 29" },
        { { "in.wav", "out.wav", "--room", "30" }, 2, "unknown room '30'" },
        { { "in.wav", "out.wav", "--set", "space=zz" }, 2, "unknown room 'zz'" },
        { { "in.wav", "out.wav", "--room", bytes ("caf\xe9") }, 2, "' (give a room's name or an index from 0 to 29" },
        { { "in.wav", "out.wav", "--room", bytes ("\xe9") }, 2, "' (give a room's name or an index from 0 to 29" },
        // Presets.
        { { "in.wav", "out.wav", "--preset", "No Such Preset" }, 2, "unknown preset 'No Such Preset'" },
        { { "in.wav", "out.wav", "--preset", bytes ("Fin\xe9") }, 2, "unknown preset 'Fin" },
        { { "in.wav", "--out-dir", "rendered", "--preset", "No Such Preset" }, 2, "unknown preset 'No Such Preset'" },
        { { "in.wav", "out.wav", "--preset", "fine", "--state", "state.quorl" }, 2, "choose one" },
        // Many files.
        { { "--out-dir", "rendered" }, 2, "no input files given for --out-dir" },
        { { "batch", "--out-dir", "rendered", "--jobs", "0" }, 2, "--jobs must be" },
        { { "batch", "--out-dir", "rendered", "--format", "mp3" }, 2, "--format must be wav, aiff or flac, not 'mp3'" },
        { { "batch", "--out-dir", "in.wav" }, 2, "is a file, not a folder" },
        { { "batch", "--out-dir", "rendered", "--bits", "32f" }, 2, "--bits 32f needs .wav outputs" },
        { { "batch", "--out-dir", "batch" }, 2, "would overwrite the input" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // Restored ahead of the listing, since a case that renders leaves real audio in it. The
        // failing cases after that one need the known text back.
        ASSERT_TRUE (file ("out.wav").replaceWithText ("keep me"));
        // Two cases write this file. Removing it means that each has to make it again.
        file ("-dash.wav").deleteFile();
        const auto before = listing (folder);
        // The tail goes in front so that a case can hold "--", end in an option without a value,
        // or give a --tail of its own, and still mean what it says.
        auto args = juce::StringArray{ "--tail", "0" };
        args.addArray (c.args);
        // Run without --quiet, so a render that succeeds prints its summary as the one line, and
        // the same count of lines holds for every case.
        const auto run = runRenderIn (folder, args);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.line)) << run.output;
        EXPECT_EQ (countLines (run.output), 1) << run.output;
        // For a case that renders, the listing is expected to change and is not checked. For the
        // others, neither a new file nor a lost one is allowed, whether hidden or in a folder
        // below.
        if (! c.renders)
        {
            EXPECT_EQ (listing (folder), before) << "nothing is written";
            EXPECT_EQ (file ("out.wav").loadFileAsString(), "keep me");
        }
    }
}

TEST_F (RenderTool, RunningOutOfMemoryFailsWithOneLineAndExitOne)
{
#if QUORL_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than this test leaves";
#endif
    // Ten minutes of tail at 384 kHz need 1.8 GB for the render; the process gets 1.5 GB of address space.
    juce::ChildProcess child;
    // The limit is in units of 1024 bytes, so the process gets about 1.54 GB. The render needs 600
    // * 384000 frames of two 4-byte samples, about 1.84 GB. The limit is set in the shell and kept
    // across exec, so this test process is not bound by it. Here $0 is the renderer itself.
    const juce::StringArray command{ "sh",
                                     "-c",
                                     "ulimit -v 1500000 && exec \"$0\" \"$@\"",
                                     QUORL_RENDER_PATH,
                                     file ("out.wav").getFullPathName(),
                                     "--rate",
                                     "384000",
                                     "--tail",
                                     "600",
                                     "--quiet" };
    ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    // Checked, unlike in runCommand: getExitCode is read next, and a renderer still running has no
    // exit status to compare.
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_EQ (child.getExitCode(), 1u) << output;
    EXPECT_TRUE (output.contains ("not enough memory")) << output;
    EXPECT_EQ (output.trim().indexOfChar ('\n'), -1) << "one line: " << output;
    // The failure comes while the render is being made, so neither an output nor an empty file may
    // have been left under its name.
    EXPECT_FALSE (file ("out.wav").exists());
}

//==============================================================================
namespace
{
// About 3.2e-5 as a sample value. The tests on the default tail use it as the level under which
// the output counts as silent.
const float silence = juce::Decibels::decibelsToGain (-90.0f);
constexpr int quietStretch = 4800; // 100 ms at 48 kHz

// The largest absolute sample over all channels in the stretch, so a stretch counts as quiet only
// when both sides are.
float peakOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    return audio.getMagnitude (start, length);
}

} // namespace

TEST_F (RenderTool, TheDefaultTailRingsOutToSilenceAndStopsThere)
{
    // Abandoned Shipyard at full reverb still rang at -36 dBFS after a fixed 2 s tail.
    const auto click = writeClick ("click.wav");
    const juce::StringArray room{ "--room", "Abandoned Shipyard", "--set", "reverb=100", "--bits", "32f" };
    auto args = juce::StringArray{ click.getFullPathName(), file ("out.wav").getFullPathName() };
    args.addArray (room);
    // No --tail is given, so the renderer picks the end itself. The second run renders the same
    // thing with a fixed tail of 30 s and serves as the reference for what lies beyond that end.
    ASSERT_EQ (runRender (args).exitCode, 0);
    args = { click.getFullPathName(), file ("fixed.wav").getFullPathName(), "--tail", "30" };
    args.addArray (room);
    ASSERT_EQ (runRender (args).exitCode, 0);

    const auto out = read (file ("out.wav"));
    const auto fixed = read (file ("fixed.wav"));
    const int end = out.getNumSamples();
    // The rooms have fixed indexes, and 2 is Abandoned Shipyard. Its length is counted in frames
    // at its own rate, so the sum below is right only when that rate is also the click's, 48 kHz,
    // which is checked first.
    const auto& shipyard = quorl::assets::irFormats[2];
    ASSERT_EQ (juce::roundToInt (shipyard.sampleRate), 48000) << "rendered at its own rate";
    const int roomLength = (int) shipyard.frames;
    ASSERT_GT (end, 4800 + 2 * 48000) << "longer than the old 2 s tail";
    // The three parts are the click's 4800 frames, the room's whole response and 0.22 * 48000 =
    // 10560 frames of pre-delay.
    ASSERT_LE (end, 4800 + roomLength + 10560) << "never past the room's length and the longest pre-delay";

    // It ends with 100 ms below -90 dBFS, and ended as soon as that was so.
    EXPECT_LT (peakOf (out, end - quietStretch, quietStretch), silence);
    // The sample just before the quiet stretch must still be at -90 dBFS or above. If it were
    // below, the silence would have lasted 100 ms one sample sooner, and the render should have
    // stopped there.
    EXPECT_GE (peakOf (out, end - quietStretch - 1, 1), silence);
    // Nothing audible was cut: a much longer render has nothing louder than -80 dBFS after it, and
    // agrees with this one up to its end.
    EXPECT_LT (peakOf (fixed, end, fixed.getNumSamples() - end), juce::Decibels::decibelsToGain (-80.0f));
    // Samples are compared for exact equality, one in 97 to keep the loop short. The choice of
    // tail must not change what comes before the end.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < end; i += 97)
            ASSERT_EQ (out.getSample (c, i), fixed.getSample (c, i)) << c << ", " << i;
}

TEST_F (RenderTool, TheDefaultTailWaitsOutThePreDelay)
{
    // At 200 ms of pre-delay the output is silent for longer than 100 ms before the room starts.
    const auto click = writeClick ("click.wav");
    ASSERT_EQ (runRender ({ click.getFullPathName(), file ("out.wav").getFullPathName(), "--room", "Motel Bathroom",
                            "--set", "predelay=200", "--set", "reverb=100", "--bits", "32f" })
                   .exitCode,
               0);
    const auto out = read (file ("out.wav"));
    // The click, 9600 frames for 200 ms of pre-delay and one quiet stretch make 19200. A tail that
    // stopped at the first 100 ms of silence would end before the room had started.
    ASSERT_GT (out.getNumSamples(), 4800 + 9600 + quietStretch);
    // The click is at frame 0, so the room's answer starts at 9600. A hundred times the silence
    // level is -50 dBFS, well clear of any rounding noise.
    EXPECT_GT (peakOf (out, 9600, 4800), 100.0f * silence) << "the room answers the click after the pre-delay";
    EXPECT_LT (peakOf (out, out.getNumSamples() - quietStretch, quietStretch), silence);
}

// With sync on the pre-delay is the note at --tempo's tempo, and the default tail waits it out: the room
// answers a click exactly that long after it, and not a sample before. Without --tempo the plug-in has
// no tempo from a host and plays at 120 BPM.
TEST_F (RenderTool, TheTempoSetsThePreDelayInTimeWithTheSong)
{
    // At 48 kHz a quarter note at 60 BPM lasts 1 s, or 48000 frames. A dotted eighth at 100 is 0.6
    // / 2 * 1.5 = 0.45 s, or 21600, and a sixteenth triplet at 120 is 0.125 * 2 / 3 s, or 4000. A
    // dotted half at 30 works out at 6 s, but the table expects 2 s, which is 96000 frames.
    const auto click = writeClick ("click.wav");
    struct Case
    {
        const char* note;
        const char* tempo; // nothing: none given
        int preDelaySamples;
    };
    for (const auto& c : { Case{ "1/4", "60", 48000 }, Case{ "1/8D", "100", 21600 }, Case{ "1/16T", "120", 4000 },
                           Case{ "1/4", nullptr, 24000 }, Case{ "1/2D", "30", 96000 } })
    {
        SCOPED_TRACE (juce::String (c.note) + " at " + (c.tempo != nullptr ? c.tempo : "no tempo"));
        juce::StringArray args{ click.getFullPathName(), file ("out.wav").getFullPathName(), "--room", "Motel Bathroom",
                                "--set", "reverb=100", "--set", "sync=on", "--set", juce::String ("note=") + c.note,
                                "--bits", "32f" };
        if (c.tempo != nullptr)
            args.addArray ({ "--tempo", c.tempo });
        ASSERT_EQ (runRender (args).exitCode, 0);
        const auto out = read (file ("out.wav"));
        ASSERT_GT (out.getNumSamples(), c.preDelaySamples + 4800 + quietStretch);
        // The level must be exactly zero and not merely quiet: at full reverb none of the click is
        // heard directly, so a single early sample shows that the delay is too short.
        EXPECT_EQ (peakOf (out, 0, c.preDelaySamples), 0.0f) << "nothing before the pre-delay";
        // The window opens on the very frame where the room should start, so a delay that is much
        // too long leaves it silent. Together with the check above, this holds the start from both
        // sides.
        EXPECT_GT (peakOf (out, c.preDelaySamples, 2400), 100.0f * silence) << "the room answers after it";
    }

    // No tempo given is a host that gives none: 120 BPM, to the byte.
    const juce::StringArray synced{ click.getFullPathName(), "--room", "Motel Bathroom", "--set", "sync=on" };
    // Both lists begin with the input, and the output is added later as the second file, so the
    // order on the command line stays input first. The options between the two do not count as
    // files.
    auto withTempo = synced, withoutTempo = synced;
    withTempo.addArray ({ file ("at120.wav").getFullPathName(), "--tempo", "120" });
    withoutTempo.add (file ("without.wav").getFullPathName());
    ASSERT_EQ (runRender (withTempo).exitCode, 0);
    ASSERT_EQ (runRender (withoutTempo).exitCode, 0);
    juce::MemoryBlock a, b;
    ASSERT_TRUE (file ("at120.wav").loadFileAsData (a) && file ("without.wav").loadFileAsData (b));
    EXPECT_TRUE (a == b);
}

TEST_F (RenderTool, HissKeepsTheTailGoingToTheRoomsLengthPlusTheLongestPreDelay)
{
    const auto click = writeClick ("click.wav");
    ASSERT_EQ (runRender ({ click.getFullPathName(), file ("out.wav").getFullPathName(), "--room", "Glacier Cathedral",
                            "--set", "noise=40" })
                   .exitCode,
               0);
    const auto& cathedral = quorl::assets::irFormats[1];
    ASSERT_EQ (juce::roundToInt (cathedral.sampleRate), 48000) << "rendered at its own rate";
    // Hiss never falls silent, so the early stop does not apply and the tail runs to its upper
    // bound: the click's 4800 frames, the room's length and 0.22 * 48000 = 10560 frames.
    EXPECT_EQ (read (file ("out.wav")).getNumSamples(), 4800 + cathedral.frames + 10560) << "0.22 s of pre-delay";
}

TEST_F (RenderTool, ListsTheThirtyRoomsWithTheirLengthsAndChannels)
{
    const auto run = runRender ({ "--list-rooms" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Trimmed at the end alone, so that the first line keeps any blanks in front of its index.
    // Each line is then trimmed by itself where the index is compared.
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_EQ (lines.size(), 30) << run.output;

    for (int i = 0; i < 30; ++i)
    {
        SCOPED_TRACE (lines[i]);
        const auto& response = quorl::assets::irFormats[i];
        // Two decimals, as the list prints them. The frames are divided by the room's own rate, so
        // rooms stored at different rates still give seconds.
        const auto seconds = juce::String ((double) response.frames / response.sampleRate, 2) + " s";
        EXPECT_TRUE (lines[i].trimStart().startsWith (juce::String (i) + "  " + roomNames[i]));
        // The blank in front keeps "2.50 s" from matching inside "12.50 s", and the two blanks
        // after it mark the end of the column.
        EXPECT_TRUE (lines[i].contains (" " + seconds + "  "));
        EXPECT_TRUE (lines[i].endsWith (response.channels == 2 ? "stereo" : "mono"));
    }
}

//==============================================================================
namespace
{
// A preset's values as --set arguments, in full precision.
juce::StringArray setArguments (const quorl::Preset& preset)
{
    // Nine significant digits bring any float back exactly when it is read again. With fewer, a
    // preset and its values given by hand could differ in the last bit, and the byte comparisons
    // would fail.
    juce::StringArray args;
    for (const auto& [id, value] : preset.values)
        args.addArray ({ "--set", id + "=" + juce::String::formatted ("%.9g", (double) value) });
    return args;
}
} // namespace

TEST_F (RenderTool, APresetByFactoryNameUserNameOrFileSoundsAsItsValuesAndRoomAndSetOverrideIt)
{
    ASSERT_GE (quorl::factoryPresets().size(), 2u);
    const auto& factory = quorl::factoryPresets()[1];
    // A copy of a factory preset under a new name with one value changed. It is saved as a user
    // preset and also written to a file of its own, so the same values can be asked for by name
    // and by path.
    auto own = quorl::factoryPresets()[0];
    own.name = "My Take";
    own.values["reverb"] = 77.0f;
    ASSERT_TRUE (userPresets().save (own).wasOk());
    const auto presetFile = file ("shared.quorlpreset");
    ASSERT_TRUE (presetFile.replaceWithText (quorl::presetToText (own)));

    const auto input = writeInput ("in.wav").getFullPathName();
    // Hiss is random by design: every render here turns it off last.
    const juce::StringArray quietAndShort{ "--tail", "0.5", "--set", "noise=0" };
    struct Case
    {
        juce::StringArray preset;
        juce::StringArray same;
    };
    // Each case pairs a way to name a preset with the --set arguments that should sound the same.
    // Names are also tried in another case, "my take" for "My Take". In the last pair --room and
    // --set come after the preset, and the reference appends the same two values after all the
    // preset's own.
    const Case cases[] = {
        { { "--preset", factory.name }, setArguments (factory) },
        { { "--preset", factory.name.toUpperCase() }, setArguments (factory) },
        { { "--preset", "my take" }, setArguments (own) },
        { { "--preset", presetFile.getFullPathName() }, setArguments (own) },
        { { "--preset", factory.name, "--room", "Glass Vase", "--set", "reverb=12" },
          [&]
          {
              auto args = setArguments (factory);
              args.addArray ({ "--set", "space=Glass Vase", "--set", "reverb=12" });
              return args;
          }() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset.joinIntoString (" "));
        auto args = juce::StringArray{ input, file ("preset.wav").getFullPathName() };
        args.addArray (c.preset);
        // The noise setting comes last because a later --set replaces an earlier value, whether
        // that came from the preset or from setArguments.
        args.addArray (quietAndShort);
        const auto run = runRender (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        args = { input, file ("same.wav").getFullPathName() };
        args.addArray (c.same);
        args.addArray (quietAndShort);
        ASSERT_EQ (runRender (args).exitCode, 0);
        // Equal bytes mean that every value arrived alike by both routes, including those whose
        // effect would be hard to hear.
        EXPECT_TRUE (bytesOf (file ("preset.wav")) == bytesOf (file ("same.wav")));
    }
}

TEST_F (RenderTool, ADamagedOrMissingPresetFailsWithOneLineAndExitOneAndWritesNothing)
{
    const auto input = writeInput ("in.wav").getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    const auto damaged = file ("damaged.quorlpreset");
    ASSERT_TRUE (damaged.replaceWithText ("not a preset at all"));
    // No preset has been saved in this test, so the folder does not exist until it is made here.
    ASSERT_TRUE (userPresets().getFolder().createDirectory());
    // The content cannot be read, so the preset's name has to come from the file's name. The cases
    // ask for "torn" and expect the message to say 'Torn'.
    ASSERT_TRUE (userPresets().getFolder().getChildFile ("Torn.quorlpreset").replaceWithText ("[[["));

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    // These end with status 1 because the command line is sound and a file is at fault, whereas an
    // unknown preset name ends with 2. A text that looks like a path is looked for as a file. The
    // last case shows that a batch stops before its output folder is even made.
    const Case cases[] = {
        { { input, out, "--preset", damaged.getFullPathName() }, 1, "damaged" },
        { { input, out, "--preset", file ("missing.quorlpreset").getFullPathName() }, 1, "no such file" },
        { { input, out, "--preset", "torn" }, 1, "the user preset 'Torn' is damaged" },
        { { input, "--out-dir", file ("batch").getFullPathName(), "--preset", "torn" }, 1, "damaged" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runRender (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (file ("out.wav").exists());
        EXPECT_FALSE (file ("batch").exists());
    }
}

TEST_F (RenderTool, ListsTheFactoryPresetsThenTheUserPresetsMarkingDamagedOnes)
{
    // "beta" is saved before "Alpha" but has to be listed after it, so the order cannot simply be
    // that of saving.
    ASSERT_TRUE (userPresets().save ({ "beta", quorl::factoryPresets()[0].values }).wasOk());
    ASSERT_TRUE (userPresets().save ({ "Alpha", quorl::factoryPresets()[0].values }).wasOk());
    const auto torn = userPresets().getFolder().getChildFile ("Gamma.quorlpreset");
    ASSERT_TRUE (torn.replaceWithText ("[[["));

    const auto run = runRender ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The fields of a line are parted by tabs: the kind, the name and, for a user's own presets,
    // the path. The output is compared whole, so a further line, a heading or a missing newline at
    // the end fails the test too.
    juce::StringArray expected;
    for (const auto& preset : quorl::factoryPresets())
        expected.add ("factory\t" + preset.name);
    expected.add ("user\tAlpha\t" + userPresets().getFolder().getChildFile ("Alpha.quorlpreset").getFullPathName());
    expected.add ("user\tbeta\t" + userPresets().getFolder().getChildFile ("beta.quorlpreset").getFullPathName());
    expected.add ("damaged\tGamma\t" + torn.getFullPathName());
    EXPECT_EQ (run.output, expected.joinIntoString ("\n") + "\n");
}

//==============================================================================
namespace
{
// Renders `input` alone into `output`, as a user would one file.
void renderAlone (const juce::File& input, const juce::File& output, const juce::StringArray& settings)
{
    // The reference for a batch: the same file and settings, one process for each file. It returns
    // void so that ASSERT can be used, and a failure there ends this helper and not the test that
    // called it.
    auto args = juce::StringArray{ input.getFullPathName(), output.getFullPathName() };
    args.addArray (settings);
    const auto run = runRender (args);
    ASSERT_EQ (run.exitCode, 0) << run.output;
}
} // namespace

TEST_F (RenderTool, AFolderRendersEachFileAsItWouldAloneAndSkipsABadOneByName)
{
    // Files of different lengths, rates, channels and formats, and one that is not audio.
    const auto in = folder.getChildFile ("in");
    ASSERT_TRUE (in.createDirectory());
    for (const auto& [name, rate, channels] :
         { std::tuple{ "a.wav", 44100.0, 2 }, { "b.wav", 48000.0, 1 }, { "c.wav", 96000.0, 2 } })
        writeInput (name, rate, channels).moveFileTo (in.getChildFile (name));
    {
        // The block ends before the first render, which destroys the writer and so completes the
        // AIFF file. The d.wav it is made from stays outside the input folder and is not part of
        // the batch.
        const auto audio = read (writeInput ("d.wav", 48000.0));
        const auto aiff = in.getChildFile ("d.aiff");
        auto stream = std::make_unique<juce::FileOutputStream> (aiff);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::AiffAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    ASSERT_TRUE (in.getChildFile ("broken.wav").replaceWithText ("not audio"));
    // A file with another ending is passed over without a word, and so is the folder below with
    // deeper.wav in it: neither appears in the output nor among the errors. broken.wav has a
    // fitting ending, so it counts as a file that failed.
    ASSERT_TRUE (in.getChildFile ("notes.txt").replaceWithText ("not rendered"));
    ASSERT_TRUE (in.getChildFile ("sub").createDirectory());
    writeInput ("deeper.wav").moveFileTo (in.getChildFile ("sub/deeper.wav"));

    const juce::StringArray settings{ "--room", "Boiler Room", "--set", "reverb=60", "--set", "noise=0" };
    const auto out = folder.getChildFile ("out");
    // Run once with a single job and once with three, so that sharing the work between threads or
    // changing the order cannot alter a result.
    for (const char* jobs : { "1", "3" })
    {
        SCOPED_TRACE (juce::String ("--jobs ") + jobs);
        // Emptied between the rounds, or files from the first would hide one that is missing from
        // the second.
        out.deleteRecursively();
        auto args = juce::StringArray{ in.getFullPathName(), "--out-dir", out.getFullPathName(), "--jobs", jobs };
        args.addArray (settings);
        const auto run = runRender (args);
        EXPECT_EQ (run.exitCode, 3) << "some failed: " << run.output;
        const auto lines = juce::StringArray::fromLines (run.output.trim());
        ASSERT_EQ (lines.size(), 1) << run.output;
        EXPECT_TRUE (lines[0].contains (in.getChildFile ("broken.wav").getFullPathName())) << run.output;
        EXPECT_TRUE (lines[0].contains ("not a WAV, AIFF, FLAC or Ogg Vorbis file")) << run.output;

        juce::StringArray written;
        for (const auto& f : out.findChildFiles (juce::File::findFilesAndDirectories, false))
            written.add (f.getFileName());
        written.sort (false);
        // Four files for five candidates. The names are the inputs' own, and d.aiff stays an AIFF
        // file because no --format is given.
        EXPECT_EQ (written, juce::StringArray ({ "a.wav", "b.wav", "c.wav", "d.aiff" }));
        for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.aiff" })
        {
            SCOPED_TRACE (name);
            const auto alone = folder.getChildFile (juce::String ("alone-") + name);
            renderAlone (in.getChildFile (name), alone, settings);
            // The files differ in rate, length and channel count, so anything carried over from
            // one file to the next inside a batch would change these bytes.
            EXPECT_TRUE (bytesOf (alone) == bytesOf (out.getChildFile (name)));
        }
    }
}

TEST_F (RenderTool, ABatchExitsZeroWhenAllRenderOneWhenNoneDoAndThreeInBetween)
{
    const auto good = writeInput ("good.wav");
    const auto alsoGood = writeInput ("also-good.wav");
    const auto bad = file ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    const auto missing = file ("missing.wav");
    struct Case
    {
        std::vector<juce::File> inputs;
        int exitCode;
        int errorLines;
    };
    // Status 3 stands for a batch in which some files rendered and some did not, and 1 for one in
    // which none did. A path that does not exist counts as a failed file like an unreadable one,
    // with its own line, and does not stop the others.
    const Case cases[] = {
        { { good, alsoGood }, 0, 0 },
        { { good, bad, missing }, 3, 2 },
        { { bad, missing }, 1, 2 },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (const auto& input : c.inputs)
            args.add (input.getFullPathName());
        SCOPED_TRACE (args.joinIntoString (" "));
        // The output folder is the same for every case and is not emptied, so a later batch finds
        // files from an earlier one in place. The --quiet that runRender adds leaves only the
        // error lines to be counted.
        args.addArray ({ "--out-dir", file ("out").getFullPathName(), "--tail", "0" });
        const auto run = runRender (args);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ (countLines (run.output), c.errorLines) << run.output;
    }
}

TEST_F (RenderTool, ABatchNeverOverwritesAnInputNorWritesTwoInputsToOneFile)
{
    const auto in = folder.getChildFile ("in");
    const auto other = folder.getChildFile ("other");
    const auto empty = folder.getChildFile ("empty");
    for (const auto& f : { in, other, empty })
        ASSERT_TRUE (f.createDirectory());
    // Copied, not moved, so a.wav also stays in the test's own folder. The last case uses that
    // file as an --out-dir that is not a folder.
    writeInput ("a.wav").copyFileTo (in.getChildFile ("a.wav"));
    writeInput ("a.wav").copyFileTo (other.getChildFile ("a.wav"));
    writeInput ("a.wav").copyFileTo (other.getChildFile ("a.aif"));
    writeInput ("b.wav").copyFileTo (in.getChildFile ("b.aif"));
    const auto link = folder.getChildFile ("link-to-in");
    // A second path to the input folder, so comparing the paths as text would not show that the
    // output is the input.
    ASSERT_TRUE (in.createSymbolicLink (link, true));
    const auto inputBytes = bytesOf (in.getChildFile ("a.wav"));
    const auto out = folder.getChildFile ("out").getFullPathName();
    const auto inPath = in.getFullPathName();

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    // Two inputs collide when their output names are the same: two files called a.wav from
    // different folders, or a.wav and a.aif once --format wav gives both the same ending. The
    // faults in the arguments end with 2, while a folder that has no audio in it ends with 1.
    const Case cases[] = {
        { { inPath, "--out-dir", inPath }, 2, "would overwrite the input" },
        { { inPath, "--out-dir", link.getFullPathName() }, 2, "would overwrite the input" },
        { { in.getChildFile ("a.wav").getFullPathName(), other.getChildFile ("a.wav").getFullPathName(), "--out-dir",
            out },
          2,
          "would both be written to" },
        { { in.getChildFile ("a.wav").getFullPathName(), other.getChildFile ("a.aif").getFullPathName(), "--out-dir",
            out, "--format", "wav" },
          2,
          "would both be written to" },
        { { inPath, "--out-dir", out, "--bits", "32f" }, 2, "--bits 32f needs .wav outputs" },
        { { empty.getFullPathName(), "--out-dir", out }, 1, "no WAV, AIFF, FLAC or Ogg Vorbis files" },
        { { inPath, "--out-dir", file ("a.wav").getFullPathName() }, 2, "not a folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runRender (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        // Each fault is found before the output folder is made, even in the cases where a part of
        // the batch could have been rendered.
        EXPECT_FALSE (juce::File (out).exists());
        EXPECT_FALSE (file ("x.wav").exists());
        EXPECT_TRUE (bytesOf (in.getChildFile ("a.wav")) == inputBytes);
        // The two files are a.wav and b.aif. A third would be a render or a temporary file left
        // among the inputs.
        EXPECT_EQ (in.getNumberOfChildFiles (juce::File::findFiles), 2);
    }
}

TEST_F (RenderTool, NoOutputEverReplacesAFileTheRenderReadsNorAnotherOutput)
{
    const auto in = file ("in.wav"), ir = file ("ir.wav"), state = file ("state.quorl"), stateAsWav = file ("saved.wav"),
               presetFile = file ("shared.quorlpreset"), presetAsWav = file ("preset.wav"),
               inLink = file ("in-link.wav"), inHardLink = file ("in-hard.wav"), folderLink = file ("here"),
               batch = file ("batch"), rendered = file ("rendered");
    auto own = quorl::factoryPresets()[0];
    own.name = "Mine";
    // What each case reads, made afresh for it: an input, a response, a state, presets, and other names for
    // them (links of both kinds, and the folder through a link).
    const auto makeFiles = [&]
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        writeInput ("in.wav");
        writeClick ("ir.wav");
        ASSERT_EQ (runRender ({ file ("first.wav").getFullPathName(), "--tail", "0", "--save-state",
                                state.getFullPathName() })
                       .exitCode,
                   0);
        ASSERT_TRUE (file ("first.wav").deleteFile());
        ASSERT_TRUE (state.copyFileTo (stateAsWav));
        ASSERT_TRUE (userPresets().save (own).wasOk());
        ASSERT_TRUE (presetFile.replaceWithText (quorl::presetToText (own)));
        ASSERT_TRUE (presetFile.copyFileTo (presetAsWav));
        ASSERT_TRUE (in.createSymbolicLink (inLink, true));
        // A hard link is a second name for the same file, with no target to look up, so resolving
        // links in the path would not reveal it. The renderer has to tell that both names lead to
        // one file.
        ASSERT_EQ (link (in.getFullPathName().toRawUTF8(), inHardLink.getFullPathName().toRawUTF8()), 0);
        ASSERT_TRUE (folder.createSymbolicLink (folderLink, true));
        ASSERT_TRUE (batch.createDirectory());
        ASSERT_TRUE (in.copyFileTo (batch.getChildFile ("a.wav")));
        ASSERT_TRUE (rendered.createDirectory());
        ASSERT_TRUE (ir.copyFileTo (rendered.getChildFile ("a.wav")));
        ASSERT_TRUE (stateAsWav.copyFileTo (file ("a.wav"))); // where a batch into the folder writes a.wav
    };
    // These are paths and not contents, so they can be listed before makeFiles has run for the
    // first time. Every file that some case reads, or could overwrite, is among them.
    const auto inputs = std::vector<juce::File>{ in, ir, state, stateAsWav, presetFile, presetAsWav,
                                                 batch.getChildFile ("a.wav"), rendered.getChildFile ("a.wav"),
                                                 file ("a.wav"), userPresets().fileFor ("Mine") };

    const auto p = [] (const juce::File& f) { return f.getFullPathName(); };
    const auto out = p (file ("out.wav"));
    // In a case with one file name, that file is the output and the demo phrase is the input.
    // Several cases name a file that does not exist yet, such as out.wav through the folder's link
    // or made/a.wav, so the comparison has to work on names whose files are still to be written.
    const std::vector<juce::StringArray> cases = {
        // The output is an input, --ir, --state or --preset's file, by its path or through a link.
        { p (in), p (in) },
        { p (in), p (inLink) },
        { p (in), p (inHardLink) },
        { p (in), p (folderLink.getChildFile ("in.wav")) },
        { p (in), p (ir), "--ir", p (ir) },
        { p (ir), "--ir", p (ir) },
        { p (in), p (stateAsWav), "--state", p (stateAsWav) },
        { p (in), p (presetAsWav), "--preset", p (presetAsWav) },
        // --save-state is an input, --ir, --state or --preset's file, or the render's own output.
        { p (in), out, "--save-state", p (in) },
        { p (in), out, "--save-state", p (inHardLink) },
        { p (in), out, "--ir", p (ir), "--save-state", p (ir) },
        { p (in), out, "--state", p (state), "--save-state", p (state) },
        { p (in), out, "--preset", p (presetFile), "--save-state", p (presetFile) },
        { p (in), out, "--preset", "mine", "--save-state", p (userPresets().fileFor ("Mine")) },
        { p (in), out, "--save-state", out },
        { p (in), out, "--save-state", p (folderLink.getChildFile ("out.wav")) },
        // Many files: an output is --ir or --state's file; --save-state is an input or an output.
        { p (batch), "--out-dir", p (rendered), "--ir", p (rendered.getChildFile ("a.wav")) },
        { p (batch), "--out-dir", p (folder), "--state", p (file ("a.wav")) },
        { p (batch), "--out-dir", p (file ("made")), "--save-state", p (batch.getChildFile ("a.wav")) },
        { p (batch), "--out-dir", p (file ("made")), "--save-state", p (file ("made/a.wav")) },
    };

    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        makeFiles();
        std::vector<juce::MemoryBlock> before;
        // Taken after makeFiles and before the run, because the state and the audio are written
        // anew for each case.
        for (const auto& f : inputs)
            before.push_back (bytesOf (f));
        const auto run = runRender (args);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains ("would overwrite")) << run.output;
        EXPECT_EQ (countLines (run.output), 1) << run.output;
        for (size_t i = 0; i < inputs.size(); ++i)
            EXPECT_TRUE (bytesOf (inputs[i]) == before[i]) << inputs[i].getFullPathName() << " is untouched";
        EXPECT_FALSE (file ("out.wav").exists());
        EXPECT_FALSE (file ("made").exists());
        // The one file is the a.wav that makeFiles put there. It is an output name of the batch as
        // well, so it must be neither replaced nor joined by another.
        EXPECT_EQ (rendered.getNumberOfChildFiles (juce::File::findFiles), 1);
        // Temporary files are hidden, their names beginning with a dot. The search goes into
        // folders but not through links, which it must not do here, as one link leads back to this
        // same folder.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, ".*", juce::File::FollowSymlinks::no).size(), 0)
            << "no temporary file left";
    }
}

TEST_F (RenderTool, ADamagedStateFailsWithOneLineAndExitOne)
{
    // A state holding a user's room, as the plug-in saves it.
    const auto state = file ("room.quorl");
    ASSERT_EQ (runRender ({ file ("first.wav").getFullPathName(), "--tail", "0", "--ir",
                            writeClick ("ir.wav").getFullPathName(), "--save-state", state.getFullPathName() })
                   .exitCode,
               0);
    const auto bytes = bytesOf (state);
    // The state is a header of eight bytes, four of mark and four of length, followed by the text
    // and a closing zero. Skipping the header leaves the XML.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8, (int) bytes.getSize() - 8);
    const auto audio = text.fromFirstOccurrenceOf ("flac=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    // Makes sure that the attribute was found and is longer than the 64 characters kept of it
    // below; otherwise the third case would damage nothing.
    ASSERT_GT (audio.length(), 100);
    // Wraps a new text in a correct header. The length is counted in bytes and includes the
    // closing zero, so a refusal is due to the text and not to a header that fails to match it.
    const auto withText = [&] (const juce::String& newText)
    {
        juce::MemoryBlock damaged;
        juce::MemoryOutputStream stream (damaged, false);
        stream.writeInt ((int) 0x21324356);
        stream.writeInt ((int) newText.getNumBytesAsUTF8() + 1);
        stream.write (newText.toRawUTF8(), newText.getNumBytesAsUTF8() + 1);
        return damaged;
    };
    // Each case gets a step further than the one before: the first has a header that promises more
    // than follows, the second a good header around text that is not XML, and the third good XML
    // whose room audio stops after 64 characters.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases = {
        { "cut short", juce::MemoryBlock (bytes.getData(), bytes.getSize() / 2) },
        { "not XML", withText ("this is no state at all") },
        { "a room whose audio is damaged", withText (text.replace (audio, audio.substring (0, 64))) },
    };
    for (const auto& [what, damaged] : cases)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (file ("damaged.quorl").replaceWithData (damaged.getData(), damaged.getSize()));
        const auto run = runRender ({ file ("out.wav").getFullPathName(), "--state", file ("damaged.quorl").getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("damaged")) << run.output;
        EXPECT_EQ (countLines (run.output), 1) << run.output;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (RenderTool, ARoomWhoseFileNameIsNotUtf8IsNamedInTheSummaryAndKeepsItsNameInTheState)
{
    // Latin-1 "café" and a lone continuation byte: names other systems and old tools leave behind.
    const char rawName[] = "caf\xe9 \x80x.wav";
    const auto name = quorl::stringFromBytes (rawName, std::strlen (rawName));
    const auto ir = folder.getChildFile (name);
    ASSERT_TRUE (writeClick ("click.wav").moveFileTo (ir));
    // Asks the system for the file by its raw bytes. If the name had been converted on the way,
    // the file would exist under another one, and the test would pass without having tried such a
    // name at all.
    ASSERT_EQ (access ((folder.getFullPathName() + "/").toStdString().append (rawName).c_str(), R_OK), 0);

    const auto state = file ("named.quorl");
    auto run = runRender ({ file ("out.wav").getFullPathName(), "--tail", "0", "--ir", ir.getFullPathName(),
                            "--save-state", state.getFullPathName() },
                          false);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Only the plain part of the name is compared, as the output has been through a juce::String
    // by now.
    EXPECT_TRUE (run.output.contains ("through \"caf")) << run.output;

    run = runRender ({ file ("again.wav").getFullPathName(), "--tail", "0", "--state", state.getFullPathName(),
                       "--save-state", file ("again.quorl").getFullPathName() },
                     false);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("through \"caf")) << run.output;
    EXPECT_TRUE (bytesOf (state) == bytesOf (file ("again.quorl")));
}

TEST_F (RenderTool, FormatWritesEachFileInThatFormatUnderItsOwnNameAndReplacesAnOldOutput)
{
    const auto in = folder.getChildFile ("in");
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (in.createDirectory());
    ASSERT_TRUE (out.createDirectory());
    writeInput ("a.wav").moveFileTo (in.getChildFile ("a.wav"));
    writeInput ("b.wav").moveFileTo (in.getChildFile ("b.AIF"));
    // A WAV file by another name is named as it is rendered.
    const auto broadcast = writeInput ("c.bwf");
    // An old output that is not one of the inputs may be replaced. The check on formats below
    // would fail if this text were still there.
    ASSERT_TRUE (out.getChildFile ("a.aiff").replaceWithText ("an old render"));

    auto run = runRender ({ in.getFullPathName(), broadcast.getFullPathName(), "--out-dir", out.getFullPathName(),
                            "--format", "aiff", "--tail", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The same input without --format: c.bwf is written as c.wav, next to the c.aiff of the first
    // run.
    run = runRender ({ broadcast.getFullPathName(), "--out-dir", out.getFullPathName(), "--tail", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // With --format aiff, a.wav becomes a.aiff and c.bwf becomes c.aiff, while b.AIF keeps its
    // name and its capitals, since its ending already says AIFF. The format is checked by reading
    // the content, because a name alone could mislead.
    const std::pair<const char*, const char*> expected[] = {
        { "a.aiff", "AIFF file" }, { "b.AIF", "AIFF file" }, { "c.aiff", "AIFF file" }, { "c.wav", "WAV file" }
    };
    for (const auto& [name, format] : expected)
    {
        SCOPED_TRACE (name);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out.getChildFile (name)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), juce::String (format));
        EXPECT_EQ (reader->lengthInSamples, 22050);
    }
    // Exactly the four files above, so neither run left a second version under another name.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (RenderTool, ShowsProgressOnATerminalOnlyAndNeverWithQuiet)
{
    if (! juce::File ("/usr/bin/script").existsAsFile())
        GTEST_SKIP() << "needs script(1) to give the renderer a terminal";
    // Two seconds of input: a render longer than a second shows its progress.
    const auto input = file ("long.wav");
    writeWav (input, quorl::makeNoise (2, 96000, 3, 0.1f), 48000.0);
    const auto onATerminal = [] (const juce::StringArray& args)
    {
        juce::StringArray quoted;
        for (const auto& arg : args)
            quoted.add (arg.quoted ('\''));
        // script runs its command on a terminal of its own: -q drops its messages, -e passes on
        // the command's exit status and -c takes the command as one string. A shell reads that
        // string, so each argument is put in single quotes and must not contain one itself. The
        // recording goes to /dev/null.
        return runCommand ({ "script", "-qec",
                             juce::String (QUORL_RENDER_PATH).quoted ('\'') + " " + quoted.joinIntoString (" "),
                             "/dev/null" });
    };
    const auto single = juce::StringArray{ input.getFullPathName(), file ("out.wav").getFullPathName() };
    const auto batch = juce::StringArray{ input.getFullPathName(), writeInput ("short.wav").getFullPathName(),
                                          "--out-dir", file ("out").getFullPathName() };

    // The type is written ::Run because testing::Test has a member function called Run, which
    // hides the struct inside a test's body.
    struct Case
    {
        const char* name;
        ::Run run;
        const char* progress; // nullptr: none
    };
    // All five renders run while this array is filled, and the loop below only judges what they
    // printed. The batch is rendered three times into the same folder.
    const Case cases[] = {
        { "one file, terminal", onATerminal (single), "  0%" },
        { "files, terminal", onATerminal (batch), "2/2 files" },
        { "one file, pipe", runRender (single, false), nullptr },
        { "files, pipe", runRender (batch, false), nullptr },
        { "quiet, terminal",
          onATerminal (
              [&]
              {
                  auto a = batch;
                  a.add ("--quiet");
                  return a;
              }()),
          nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last branch looks for a carriage return or the start of a bar. A terminal turns
        // every newline into "\r\n", so the quiet case passes there only if nothing at all was
        // printed.
        EXPECT_EQ (c.run.exitCode, 0) << c.run.output;
        if (c.progress != nullptr)
            EXPECT_TRUE (c.run.output.contains (c.progress)) << c.run.output;
        else
            EXPECT_FALSE (c.run.output.containsChar ('\r') || c.run.output.contains ("[#")) << c.run.output;
    }
}

// A factory preset is a promise of a sound that does not clip: at every common rate, the demo phrase
// through each peaks below -1 dBFS. A room redesigned under a preset shows here first.
// The shaped room's facts, read without rendering: its length and decay follow "size", "decay" and
// "start", its channels and rate are the room's at the render's rate.
TEST_F (RenderTool, PrintsTheShapedRoomsFactsWithoutRendering)
{
    // Runs --room-facts and returns its lines as a map from the label before the tab to the value
    // after it. A label that is missing makes at() throw, which fails the test and is clearer than
    // comparing an empty text.
    const auto facts = [] (const juce::StringArray& args)
    {
        auto command = juce::StringArray{ "--room", "Glacier Cathedral", "--room-facts" };
        command.addArray (args);
        const auto run = runRender (command);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        std::map<juce::String, juce::String> lines;
        for (const auto& line : juce::StringArray::fromLines (run.output.trim()))
            lines[line.upToFirstOccurrenceOf ("\t", false, false)] = line.fromFirstOccurrenceOf ("\t", false, false);
        return lines;
    };
    const auto seconds = [] (const juce::String& text) { return text.upToFirstOccurrenceOf (" s", false, false).getDoubleValue(); };

    const auto plain = facts ({});
    EXPECT_EQ (plain.at ("room"), "Glacier Cathedral");
    EXPECT_EQ (plain.at ("channels"), "2");
    EXPECT_EQ (plain.at ("rate"), "48000 Hz");
    // The room's length in frames over its rate. The tolerance of a millisecond allows for the
    // rounding of the printed number.
    EXPECT_NEAR (seconds (plain.at ("length")), quorl::assets::irFormats[1].frames / 48000.0, 1.0e-3);
    // A decay time is printed for each octave from 125 Hz to 8 kHz, under labels such as "T30 500
    // Hz". In a room of this size each must last longer than half a second.
    for (const double octave : { 125, 250, 500, 1000, 2000, 4000, 8000 })
        EXPECT_GT (seconds (plain.at ("T30 " + juce::String ((int) octave) + " Hz")), 0.5) << octave;
    EXPECT_EQ (facts ({ "--rate", "96000" }).at ("rate"), "96000 Hz");

    const auto doubled = facts ({ "--set", "size=200" });
    // Size is a percentage that stretches the whole response, so 200 doubles the length and the
    // decay alike. The decay is measured from the sound and gets a wider tolerance than the
    // length, which is a count.
    EXPECT_NEAR (seconds (doubled.at ("length")) / seconds (plain.at ("length")), 2.0, 1.0e-3);
    EXPECT_NEAR (seconds (doubled.at ("T30")) / seconds (plain.at ("T30")), 2.0, 0.1);
    const auto halved = facts ({ "--set", "decay=50" });
    // Decay at 50 percent halves the time the room takes to fade.
    EXPECT_NEAR (seconds (halved.at ("T30")) / seconds (plain.at ("T30")), 0.5, 0.05);
    const auto cut = facts ({ "--set", "start=250" });
    // Start is in milliseconds and cuts the response's beginning off, so 250 takes a quarter of a
    // second from the length.
    EXPECT_NEAR (seconds (plain.at ("length")) - seconds (cut.at ("length")), 0.25, 1.0e-3);

    // Naming an output along with --room-facts is a command line wrong as given and ends with
    // status 2, rather than having the file silently ignored.
    const auto withFiles = runRender ({ "out.wav", "--room-facts" });
    EXPECT_EQ (withFiles.exitCode, 2);
    EXPECT_TRUE (withFiles.output.contains ("--room-facts renders nothing")) << withFiles.output;
}

TEST (RenderToolManual, DescribesEveryParameterAsDeclared)
{
    const auto page = juce::File (QUORL_RENDER_MAN_PAGE).loadFileAsString();
    // A minus sign before a number is written as roff's minus; a hyphen in a word as it is.
    const auto roff = [] (const juce::String& text)
    {
        juce::String written;
        // "-30 to 30" becomes "\-30 to 30", while "pre-delay" keeps its hyphen. At the last
        // character, text[i + 1] is the string's closing zero, which is not a digit.
        for (int i = 0; i < text.length(); ++i)
            written << (text[i] == '-' && juce::CharacterFunctions::isDigit (text[i + 1]) ? "\\-" : juce::String::charToString (text[i]));
        return written;
    };
    for (const auto& p : quorl::parameterDeclarations)
    {
        // The expected entry is built whole from the declaration: its id, range, default and
        // description. A change to any of these fails the test until the page says the same, and
        // the message prints the text that the page needs.
        const auto entry = ".B " + juce::String (p.id) + "\n" +
                           roff (quorl::describeRange (p) + ", default " + quorl::describeValue (p, p.defaultValue) +
                                 ": " + p.description);
        EXPECT_TRUE (page.contains (entry)) << "the manual should describe " << p.id << " as\n" << entry;
    }
}

TEST_F (RenderTool, EveryFactoryPresetPlaysTheDemoPhraseBelowMinusOneDecibelFullScale)
{
    // About 0.891 as a sample value.
    const float limit = juce::Decibels::decibelsToGain (-1.0f);
    for (const auto& preset : quorl::factoryPresets())
        for (const char* rate : { "44100", "48000", "96000" })
        {
            SCOPED_TRACE (preset.name + " at " + rate);
            const auto output = file ("preset.wav");
            // Written as 32-bit float, which can hold samples above full scale, so a preset that
            // is too loud shows its true peak. Only the output is named, so the demo phrase is
            // what plays.
            ASSERT_EQ (runRender ({ output.getFullPathName(), "--preset", preset.name, "--rate", rate, "--bits", "32f" })
                           .exitCode,
                       0);
            const auto rendered = read (output);
            EXPECT_LT (rendered.getMagnitude (0, rendered.getNumSamples()), limit);
        }
}

// A user preset carrying a room renders through that room, as the window plays it: the same as its
// values with the room's own file given to --ir. With its room's audio damaged, nothing is rendered.
TEST_F (RenderTool, APresetCarryingARoomRendersThroughThatRoomAndADamagedOneStops)
{
    juce::AudioBuffer<float> response (2, 9600);
    // The fixed seed gives the same 0.2 s of decaying noise in every run.
    juce::Random random (9);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-i / 1500.0f));
    writeWav (file ("Vault.wav"), response, 48000.0);
    // Read with the same code that loads a user's room, so the preset below carries the audio as
    // it would be saved and not a hand-made imitation of it.
    const auto room = quorl::readUserRoom (file ("Vault.wav")).room;
    ASSERT_NE (room, nullptr);

    auto preset = quorl::factoryPresets()[2];
    preset.name = "Vault Verb";
    preset.values["noise"] = 0.0f; // hiss is random by design
    preset.room = quorl::SavedUserRoom{ room->fileName, room->originalPath, quorl::savedAudioOf (*room), true };
    const auto presetFile = file ("Vault Verb.quorlpreset");
    ASSERT_TRUE (presetFile.replaceWithText (quorl::presetToText (preset)));

    const auto input = writeInput ("in.wav").getFullPathName();
    ASSERT_EQ (runRender ({ input, file ("preset.wav").getFullPathName(), "--preset", presetFile.getFullPathName(),
                            "--tail", "0.5" })
                   .exitCode,
               0);
    // The reference gives the room as a file and every value by --set. The noise at 0 reaches both
    // renders, once from the preset and once from setArguments, and the byte comparison needs it.
    auto same = juce::StringArray{ input,    file ("same.wav").getFullPathName(),
                                   "--ir",   file ("Vault.wav").getFullPathName(),
                                   "--tail", "0.5" };
    same.addArray (setArguments (preset));
    ASSERT_EQ (runRender (same).exitCode, 0);
    EXPECT_TRUE (bytesOf (file ("preset.wav")) == bytesOf (file ("same.wav")));

    // Replaces 400 characters in the middle of the encoded audio by "A". The length and both ends
    // stay as they were, given at least 800 characters, so the preset still reads as a preset and
    // the fault lies in the room alone.
    auto& audio = preset.room->audio;
    audio = audio.substring (0, audio.length() / 2) + juce::String::repeatedString ("A", 400) +
            audio.substring (audio.length() / 2 + 400);
    ASSERT_TRUE (presetFile.replaceWithText (quorl::presetToText (preset)));
    const auto run =
        runRender ({ input, file ("damaged.wav").getFullPathName(), "--preset", presetFile.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (countLines (run.output), 1) << run.output;
    // The message names the room's own file, which tells the user which part of the preset is at
    // fault.
    EXPECT_TRUE (run.output.contains ("Vault.wav, cannot be used")) << run.output;
    EXPECT_FALSE (file ("damaged.wav").exists());
}

//==============================================================================
TEST_F (RenderTool, FlacAndOggInputsRenderAsTheRoomsReadThemAndFlacIsWrittenToo)
{
    // The same samples, at 24 bits, as WAV and as FLAC, which is lossless; and as Ogg Vorbis, which is not.
    const auto audio = tone (48000.0);
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    writeAudio (wav, file ("tone.wav"), audio, 48000.0, 24);
    writeAudio (flac, file ("tone.flac"), audio, 48000.0, 24);
    writeAudio (ogg, file ("tone.ogg"), audio, 48000.0, 16);
    // Told by the bytes, as a room is: a FLAC file by another name reads as FLAC.
    ASSERT_TRUE (file ("tone.flac").copyFileTo (file ("flac-named.wav")));
    // Hiss is off because the renders are compared by their bytes, and the tail is fixed so that
    // they are equally long.
    const juce::StringArray settings{ "--tail", "0.5", "--set", "noise=0", "--room", "Boiler Room" };
    const auto render = [&] (const char* input, const char* output)
    {
        auto args = juce::StringArray{ file (input).getFullPathName(), file (output).getFullPathName() };
        args.addArray (settings);
        const auto run = runRender (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
    };

    render ("tone.wav", "from-wav.wav");
    render ("tone.flac", "from-flac.wav");
    render ("flac-named.wav", "from-named.wav");
    // Lossless input at the same bit depth gives the same samples, so the renders must agree to
    // the byte. The copy with the wrong ending must as well, which shows that its name was not
    // believed.
    EXPECT_TRUE (bytesOf (file ("from-wav.wav")) == bytesOf (file ("from-flac.wav")));
    EXPECT_TRUE (bytesOf (file ("from-wav.wav")) == bytesOf (file ("from-named.wav")));

    render ("tone.ogg", "from-ogg.wav");
    const auto fromWav = read (file ("from-wav.wav"));
    const auto fromOgg = read (file ("from-ogg.wav"));
    ASSERT_EQ (fromOgg.getNumSamples(), fromWav.getNumSamples()) << "every frame of the Ogg file";
    for (int c = 0; c < 2; ++c)
    {
        // Starts as a copy of the WAV render, and adding the Ogg one with a gain of -1 subtracts
        // it. What remains is the codec's error after the room, and it must stay below 5 percent
        // of the signal, about -26 dB.
        juce::AudioBuffer<float> difference (fromWav);
        difference.addFrom (c, 0, fromOgg, c, 0, fromOgg.getNumSamples(), -1.0f);
        EXPECT_LT (difference.getRMSLevel (c, 0, fromWav.getNumSamples()),
                   0.05f * fromWav.getRMSLevel (c, 0, fromWav.getNumSamples()))
            << "the same sound, less what the codec drops";
    }

    // FLAC out, at 24 and at 16 bits: the samples a WAV of that size holds.
    for (const char* bits : { "24", "16" })
    {
        SCOPED_TRACE (juce::String (bits) + " bits");
        auto args = juce::StringArray{ file ("tone.wav").getFullPathName(), file ("out.flac").getFullPathName(),
                                       "--bits", bits };
        args.addArray (settings);
        ASSERT_EQ (runRender (args).exitCode, 0);
        // Index 1 is the output, so the second run differs from the first in the file it writes
        // and in nothing else.
        args.set (1, file ("out.wav").getFullPathName());
        ASSERT_EQ (runRender (args).exitCode, 0);
        // Opened with the FLAC format directly and not through read, which would accept other
        // formats: this also shows that the file is FLAC. The reader owns the stream from here on,
        // and with the second argument true the stream is deleted even if no reader is made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            flac.createReaderFor (file ("out.flac").createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->bitsPerSample, juce::String (bits).getIntValue());
        const auto asFlac = read (file ("out.flac"));
        const auto asWav = read (file ("out.wav"));
        ASSERT_EQ (asFlac.getNumSamples(), asWav.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < asWav.getNumSamples(); ++i)
                ASSERT_EQ (asFlac.getSample (c, i), asWav.getSample (c, i)) << c << ", " << i;
    }

    // Many files: each in its own format where the renderer writes it, Ogg Vorbis as WAV; or all as --format says.
    const auto in = file ("in");
    ASSERT_TRUE (in.createDirectory());
    // The ending is put in front as well, giving names such as ogg-tone.ogg. With "tone" alone,
    // the Ogg and the WAV input would both be written to tone.wav, and the batch would be refused.
    for (const char* ending : { "wav", "flac", "ogg" })
        ASSERT_TRUE (file ((juce::String ("tone.") + ending).toRawUTF8())
                         .copyFileTo (in.getChildFile (juce::String (ending) + "-tone." + ending)));
    // A null format stands for no --format at all. The names are compared as one sorted text, so
    // an extra file fails as surely as a missing one.
    for (const auto& [format, expected] :
         { std::pair<const char*, const char*>{ nullptr, "flac-tone.flac ogg-tone.wav wav-tone.wav" },
           { "flac", "flac-tone.flac ogg-tone.flac wav-tone.flac" } })
    {
        SCOPED_TRACE (format != nullptr ? format : "own formats");
        const auto out = file ("out");
        out.deleteRecursively();
        auto args = juce::StringArray{ in.getFullPathName(), "--out-dir", out.getFullPathName() };
        if (format != nullptr)
            args.addArray ({ "--format", format });
        args.addArray (settings);
        const auto run = runRender (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        juce::StringArray written;
        for (const auto& f : out.findChildFiles (juce::File::findFiles, false))
            written.add (f.getFileName());
        written.sort (false);
        EXPECT_EQ (written.joinIntoString (" "), expected);
    }
}

namespace
{
// What the renderer printed, as the bytes it printed: names that are not UTF-8 stay as they are.
struct RawRun
{
    int exitCode;
    std::string output;
};

RawRun runRenderForBytes (const juce::StringArray& args)
{
    juce::StringArray command{ QUORL_RENDER_PATH };
    command.addArray (args);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    std::string output;
    char buffer[4096];
    // Each read adds exactly as many bytes as arrived, and the loop ends when the child has closed
    // its output. As in runCommand, the wait comes after the reading so that a full pipe cannot
    // hold the child up. No --quiet is passed, because the summaries are what is looked at.
    while (const int got = child.readProcessOutput (buffer, (int) sizeof (buffer)))
        output.append (buffer, (size_t) got);
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), output };
}

juce::String fromBytes (const std::string& bytes)
{
    return quorl::stringFromBytes (bytes.data(), bytes.size());
}

// The file at exactly these bytes.
juce::File fileAt (const std::string& path)
{
    // The path is taken as it stands, without being tidied or completed, so the caller must pass
    // an absolute one.
    return juce::File::createFileWithoutCheckingPath (fromBytes (path));
}

bool existsByBytes (const std::string& path)
{
    // Asks the system directly with the bytes given, so the answer does not depend on how a
    // juce::File would store such a name.
    return access (path.c_str(), F_OK) == 0;
}

// Counts what a folder holds, reading names as bytes. Anything that starts with a dot is left out,
// which covers "." and ".." and also hidden files. A folder that cannot be opened counts as empty.
int countFilesIn (const std::string& folder)
{
    int count = 0;
    if (DIR* listing = opendir (folder.c_str()))
    {
        while (const auto* entry = readdir (listing))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir (listing);
    }
    return count;
}
} // namespace

TEST_F (RenderTool, NamesThatAreNotUtf8AreRenderedOrNamedInABatchAndInTheSummary)
{
    // A folder and files named as old tools and other systems leave them: Latin-1 "é" (0xe9, which
    // would start a three-byte character) right before the '/', a stray continuation byte, a lone
    // lead byte before the ending.
    const std::string root = folder.getFullPathName().toStdString();
    const std::string in = root + "/caf\xe9", out = root + "/rendered\xe9";
    ASSERT_EQ (mkdir (in.c_str(), 0755), 0);
    ASSERT_TRUE (writeInput ("a.wav").moveFileTo (fileAt (in + "/caf\xe9.wav")));
    juce::FlacAudioFormat flac;
    writeAudio (flac, fileAt (in + "/\x80x.flac"), tone(), 44100.0, 24);
    {
        // Made with fopen, so that the name reaches the system unchanged. The block closes the
        // file, and so writes out its text, before the renderer gets to see it.
        std::unique_ptr<std::FILE, int (*) (std::FILE*)> text (std::fopen ((in + "/bad\xff.wav").c_str(), "w"),
                                                               &std::fclose);
        ASSERT_NE (text, nullptr);
        std::fputs ("not audio", text.get());
    }
    ASSERT_TRUE (writeInput ("well-formed \xc3\xa9.wav").moveFileTo (fileAt (in + "/well-formed \xc3\xa9.wav")));

    const auto run = runRenderForBytes ({ fromBytes (in), "--out-dir", fromBytes (out), "--tail", "0" });
    // Three of the four inputs render and bad\xff.wav does not, which is a partial batch and
    // status 3. Its content is at fault, not its name: the others have names just as odd and
    // succeed.
    EXPECT_EQ (run.exitCode, 3) << run.output;
    for (const std::string name : { "caf\xe9.wav", "\x80x.flac", "well-formed \xc3\xa9.wav" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (existsByBytes (out + "/" + name));
        // The name must appear in the summary byte for byte, between the arrow and the tail. A
        // replaced or dropped byte would make this search fail.
        EXPECT_NE (run.output.find ("-> " + name + " (tail"), std::string::npos) << run.output;
    }
    EXPECT_NE (run.output.find ("error: cannot read '" + in + "/bad\xff.wav': not a WAV"), std::string::npos)
        << run.output;
    EXPECT_NE (run.output.find ("3 of 4 files rendered into " + out + " (1 failed)"), std::string::npos) << run.output;
    EXPECT_EQ (countFilesIn (out), 3);

    // One file, to such a name: its format is told by its ending, its summary names it. Bytes that
    // decode to fewer than they are ("\xc1\x81" would be "A") stay as they are, also after "=".
    const std::string single = root + "/out\xe9.aif", state = root + "/st\xc1\x81te \x80.quorl";
    const std::string room = in + "/\x80 a response recorded in a stairwell.wav";
    ASSERT_TRUE (writeClick ("click.wav").moveFileTo (fileAt (room)));
    // The state is given with "=" in one argument, so the odd bytes have to survive being cut out
    // of a longer text as well as being an argument of their own.
    const auto one = runRenderForBytes ({ fromBytes (in + "/caf\xe9.wav"), fromBytes (single), "--tail", "0",
                                          fromBytes ("--save-state=" + state), "--ir", fromBytes (room) });
    EXPECT_EQ (one.exitCode, 0) << one.output;
    EXPECT_TRUE (existsByBytes (state));
    EXPECT_NE (one.output.find ("through \"\x80 a response recorded in a stairwell.wav\""), std::string::npos)
        << one.output;
    EXPECT_NE (one.output.find ("-> out\xe9.aif (tail"), std::string::npos) << one.output;
    // Opened by the AIFF format alone, so a WAV file written under this name would not pass.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::AiffAudioFormat().createReaderFor (fileAt (single).createInputStream().release(), true));
    EXPECT_NE (reader, nullptr);
}

TEST_F (RenderTool, OutputNamesUpToTheLongestTheFileSystemTakesAreWritten)
{
    // 255 bytes, the most ext4 and most others take, of two-byte characters, so the temporary file's
    // shortened name must not end inside one.
    std::string longest;
    // Two bytes are added at a time until there are 250, which is 125 characters. The five of
    // "x.wav" bring the name to 255.
    while (longest.size() < 250)
        longest += "\xc3\xa9";
    longest += "x.wav";
    ASSERT_EQ (longest.size(), 255u);
    if (pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX) != 255)
        GTEST_SKIP() << "needs a file system that takes names of 255 bytes";
    const auto input = writeInput ("in.wav");
    const auto target = folder.getChildFile (fromBytes (longest));
    // The first 249 bytes end in the middle of a two-byte character. With the six of ".quorl" this
    // name is also 255 bytes long, and it is not valid UTF-8.
    const auto state = folder.getChildFile (fromBytes (longest.substr (0, 249) + ".quorl"));

    auto run = runRender (
        { input.getFullPathName(), target.getFullPathName(), "--tail", "0", "--save-state", state.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (read (target).getNumSamples(), 22050);
    EXPECT_TRUE (state.existsAsFile());

    // In a batch too; one that --format would make a byte too long fails by name, with the reason.
    const auto batch = file ("batch");
    ASSERT_TRUE (batch.createDirectory());
    // The render just made becomes the input of the batch, under the same name of 255 bytes, so
    // the output's name is as long as it may be.
    ASSERT_TRUE (target.moveFileTo (batch.getChildFile (target.getFileName())));
    run = runRender ({ batch.getFullPathName(), "--out-dir", file ("out").getFullPathName(), "--tail", "0" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (read (file ("out").getChildFile (target.getFileName())).getNumSamples(), 22050);
    run = runRender (
        { batch.getFullPathName(), "--out-dir", file ("out").getFullPathName(), "--tail", "0", "--format", "aiff" });
    // Changing .wav to .aiff would make the name 256 bytes. It is the batch's single file, so none
    // rendered and the status is 1 and not 3.
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("File name too long")) << run.output;
    EXPECT_EQ (countLines (run.output), 1) << run.output;

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.partial", juce::File::FollowSymlinks::no).size(),
               0)
        << "no temporary file left";
}

TEST_F (RenderTool, EveryRoomIsFoundByTheShortestStartOfItsNameInAnyCase)
{
    const auto input = writeInput ("in.wav").getFullPathName();
    for (const auto& name : roomNames)
    {
        // The shortest start no other room's name shares.
        auto start = name.substring (0, 1);
        // Grows the start by a letter until this room is the only one that has it. "Ma" is shared
        // by Maintenance Shaft and Matchbox Chamber, so these two stop at "Mai" and "Mat". If no
        // start were unique, the loop would end with the whole name.
        for (int length = 1; length <= name.length(); ++length)
        {
            start = name.substring (0, length);
            // The room itself is counted too, so 1 means that no other name shares the start. Case
            // is ignored, as the renderer ignores it.
            int sharing = 0;
            for (const auto& other : roomNames)
                sharing += other.startsWithIgnoreCase (start) ? 1 : 0;
            if (sharing == 1)
                break;
        }
        SCOPED_TRACE (start);
        const auto run = runRender (
            { input, file ("out.wav").getFullPathName(), "--tail", "0", "--room", start.toLowerCase() }, false);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // The summary gives the full name, so a start that led to another room would show here.
        EXPECT_TRUE (run.output.contains ("through \"" + name + "\"")) << run.output;
    }
}

namespace
{
// The renderer started with `args`, its output thrown away, with the signals that stop it at their
// defaults whatever this process does with them.
pid_t startRender (const juce::StringArray& args)
{
    // Owns the bytes of the arguments. The list is complete before the first pointer into it is
    // taken: adding a string later could move the others and leave argv pointing at freed memory.
    std::vector<std::string> strings{ QUORL_RENDER_PATH };
    for (const auto& arg : args)
        strings.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& string : strings)
        argv.push_back (string.data());
    // The system finds the end of the arguments by this null pointer.
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t signals;
    sigemptyset (&signals);
    // The set is still empty here, so the child starts with no signal blocked, even if this
    // process blocks some. The set is copied, which lets the same variable be used again for the
    // signals below.
    posix_spawnattr_setsigmask (&attributes, &signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    // An ignored signal stays ignored across a spawn. Some ways of running tests ignore SIGINT,
    // and without this the renderer would inherit that and might never stop.
    posix_spawnattr_setsigdefault (&attributes, &signals);
    // The mask and the defaults set above have no effect unless their flags are given here.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn reports a failure by its return value, and -1 tells the caller that nothing was
    // started. A pid above 0 belongs to the caller, who has to wait for it or leave a zombie
    // behind.
    if (posix_spawn (&pid, QUORL_RENDER_PATH, &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

// Waits, up to a minute, until a file whose name ends in `ending` is made in the folder `watch` watches.
bool waitForNewFile (int watch, const char* ending)
{
    // Events are read as raw bytes and looked at in place, so the buffer needs the alignment of
    // the struct.
    alignas (inotify_event) char events[8192];
    for (;;)
    {
        pollfd ready{ watch, POLLIN, 0 };
        // Returns false on a timeout or an error. The minute starts anew with each round, so files
        // with other endings that keep appearing extend the wait.
        if (poll (&ready, 1, 60000) <= 0)
            return false;
        const auto length = read (watch, events, sizeof (events));
        // One read may bring several events, and each has to be looked at before the next read.
        // When the read itself brought nothing, the loop is skipped and the poll starts over.
        for (auto* at = events; length > 0 && at < events + length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (at);
            // `len` is the room taken by the name including its padding of zeros, and is 0 for an
            // event without a name. It is also part of the step to the next event below.
            if (event->len > 0 && juce::String (event->name).endsWith (ending))
                return true;
            at += sizeof (inotify_event) + event->len;
        }
    }
}
} // namespace

TEST_F (RenderTool, AStopSignalMidRenderRemovesEveryFileBeingWrittenAndEndsByThatSignal)
{
    // Ten minutes of tail make an output of about 200 MB, a few tenths of a second to write: the signal
    // comes as its temporary file appears. Many files render two at a time; the signal comes as the
    // first of them is being written, the other still rendering.
    const auto input = writeInput ("in.wav");
    const auto batch = file ("batch");
    ASSERT_TRUE (batch.createDirectory());
    for (const char* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        ASSERT_TRUE (input.copyFileTo (batch.getChildFile (name)));
    const auto out = file ("out");
    // The bits matter for the timing: 600 s at 44.1 kHz in two channels of 4 bytes is about 212
    // MB, enough to be still on its way to the disk when the signal arrives.
    const juce::StringArray settings{ "--room", "Tin Can Telephone", "--bits", "32f", "--quiet" };
    struct Case
    {
        int signal;
        juce::StringArray args;
        juce::File watched;
    };
    // Takes its list by value and returns it with the common settings added, so that every case
    // can be written in one expression.
    const auto with = [&settings] (juce::StringArray args)
    {
        args.addArray (settings);
        return args;
    };
    const Case cases[] = {
        { SIGINT, with ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--tail", "600" }), folder },
        { SIGTERM, with ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--tail", "600" }), folder },
        { SIGINT,
          with ({ batch.getFullPathName(), "--out-dir", out.getFullPathName(), "--jobs", "2", "--tail", "200" }), out },
        { SIGTERM,
          with ({ batch.getFullPathName(), "--out-dir", out.getFullPathName(), "--jobs", "2", "--tail", "200" }), out },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (strsignal (c.signal)) + ": " + c.args.joinIntoString (" "));
        out.deleteRecursively();
        // The folder is made here and not left to the renderer, because a watch can be set only on
        // a folder that exists.
        ASSERT_TRUE (out.createDirectory());
        const int watch = inotify_init1 (IN_CLOEXEC);
        ASSERT_GE (watch, 0);
        // The watch is in place before the renderer starts. Events queue up from then on, so even
        // a temporary file that appears at once is not missed.
        ASSERT_GE (inotify_add_watch (watch, c.watched.getFullPathName().toRawUTF8(), IN_CREATE), 0);
        const pid_t render = startRender (c.args);
        ASSERT_GT (render, 0);
        // The result is kept and checked after the child has been stopped and waited for. Checking
        // it at once could end the test with the renderer still running.
        const bool writing = waitForNewFile (watch, ".partial");
        kill (render, c.signal);
        int status = 0;
        ASSERT_EQ (waitpid (render, &status, 0), render);
        close (watch);
        EXPECT_TRUE (writing) << "the render came to write";
        // The process has to die of the signal itself and not exit with a status of its own
        // choosing, so that a shell or a script that started it can tell that it was interrupted.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == c.signal) << "ended by the signal: " << status;

        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, ".*", juce::File::FollowSymlinks::no).size(), 0)
            << "no temporary file left";
        EXPECT_FALSE (file ("out.wav").exists());
        // What a batch finished before the signal is whole; the file being written is not there at all.
        const auto rendered = out.findChildFiles (juce::File::findFiles, false);
        // Four would mean that the batch had finished before the signal took effect, and that
        // nothing had been interrupted.
        EXPECT_LT (rendered.size(), 4);
        for (const auto& f : rendered)
            EXPECT_EQ (read (f).getNumSamples(), 22050 + 200 * 44100) << f.getFileName();
    }
}
