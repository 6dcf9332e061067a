#include "Batch.h"
#include "DemoPhrase.h"
#include "FileIdentity.h"
#include "InputAudio.h"
#include "Interruption.h"
#include "OutputFormat.h"
#include "PathBytes.h"
#include "PresetList.h"
#include "RenderOptions.h"
#include "RoomList.h"
#include "TailEnd.h"

#include "OfflinePlayer.h"
#include "files/AtomicWrite.h"
#include "files/FileNames.h"
#include "files/RegularFiles.h"
#include "parameters/Parameters.h"
#include "rooms/ResponseRevisions.h"
#include "rooms/DecayAnalysis.h"
#include "rooms/ResponseOverview.h"
#include "rooms/RoomShaping.h"
#include "rooms/RoomTable.h"
#include "rooms/UserRoom.h"
#include "state/SavedState.h"
#include "state/StateBytes.h"
#include <cstring>
#include <juce_audio_formats/juce_audio_formats.h>
#include <unistd.h>

namespace
{
// How the renderer ends; the usage text tells users.
enum ExitCode
{
    allRendered = 0,
    nothingRendered = 1,
    badCommandLine = 2,
    someFailed = 3
};

InputAudio readInput (const juce::File& file)
{
    auto opened = quorl::openRegularFile (file);
    if (opened.stream == nullptr)
        throw RenderError{ "cannot read '" + file.getFullPathName() + "': " + opened.error };
    return readInputAudio (std::move (opened.stream), file.getFullPathName());
}

juce::MemoryBlock readState (const juce::File& file)
{
    auto read = quorl::readRegularFile (file, quorl::largestStateBytes);
    if (read.error.isNotEmpty())
        throw RenderError{ "cannot read state file '" + file.getFullPathName() + "': " + read.error };
    const auto& bytes = read.bytes;

    // Checked as the plug-in checks it. The plug-in passes over a damaged state, and over a saved room it
    // cannot decode, and plays on as it was; a render would play the defaults or another room than the
    // one asked for.
    const auto state = quorl::readSavedState (bytes.getData(), (int) bytes.getSize());
    if (! state)
        throw RenderError{ "'" + file.getFullPathName() + "' is not a saved Quorl state, or is damaged" };
    if (! state->userRooms.empty())
    {
        quorl::OfflinePlayer probe;
        probe.restoreState (bytes);
        if (probe.getProcessor().getRoomChoice().getUserRoom() == nullptr)
            throw RenderError{ "'" + file.getFullPathName() + "' is damaged: its user's room cannot be read" };
    }
    return std::move (read.bytes);
}

// Writes the whole file or, failing, leaves what was there as it was.
void writeWhole (const juce::File& target, const std::function<juce::Result (juce::OutputStream&)>& write)
{
    if (const auto written = quorl::writeFileAtomically (target, write); written.failed())
        throw RenderError{ "cannot write '" + target.getFullPathName() + "': " + written.getErrorMessage() };
}

void checkWritable (const juce::File& target)
{
    if (target.isDirectory())
        throw RenderError{ "'" + target.getFullPathName() + "' is a directory" };
    if (const auto folder = pathBytes::file (pathBytes::folderOf (pathBytes::of (target))); ! folder.isDirectory())
        throw RenderError{ "the folder '" + folder.getFullPathName() + "' does not exist" };
}

// What the starting point reads: --ir, --state and the preset's file, if any.
void addStartingPointFiles (OverwriteCheck& check, const RenderOptions& options)
{
    if (options.userRoom != juce::File())
        check.reads (options.userRoom, "the impulse response (--ir)");
    if (options.stateToLoad != juce::File())
        check.reads (options.stateToLoad, "the state (--state)");
    if (options.preset.isNotEmpty())
        for (const auto& file : presetFilesFor (options.preset))
            check.reads (file, "the preset");
}

constexpr const char* stateToSaveRole = "the state to save (--save-state)";

// A bar on stderr, drawn only on a terminal, with a label after it (a percentage, or files done).
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : shown (enabled && isatty (STDERR_FILENO)) {}
    ProgressBar (const ProgressBar&) = delete;
    ProgressBar& operator= (const ProgressBar&) = delete;

    void update (double fraction, const juce::String& label)
    {
        if (! shown)
            return;
        const int filled = juce::jlimit (0, width, (int) (fraction * width));
        if (filled == lastFilled && label == lastLabel)
            return;
        lastFilled = filled;
        lastLabel = label;
        draw();
    }

    // Prints `line` on a line of its own, the bar drawn again below it.
    void print (std::FILE* stream, const juce::String& line)
    {
        erase();
        std::fprintf (stream, "%s\n", line.toRawUTF8());
        std::fflush (stream);
        if (shown && lastFilled >= 0)
            draw();
    }

    ~ProgressBar() { erase(); }

private:
    void draw()
    {
        std::fprintf (stderr, "\r[%s%s] %s", std::string ((size_t) lastFilled, '#').c_str(),
                      std::string ((size_t) (width - lastFilled), '.').c_str(), lastLabel.toRawUTF8());
        std::fflush (stderr);
    }

    void erase()
    {
        if (shown && lastFilled >= 0)
        {
            std::fprintf (stderr, "\r%*s\r", width + 3 + lastLabel.length(), "");
            std::fflush (stderr);
        }
    }

    static constexpr int width = 40;
    bool shown;
    int lastFilled = -1;
    juce::String lastLabel;
};

// The render is held in one buffer, counted in ints.
void checkRenderFits (double frames, double sampleRate)
{
    if (frames > (double) std::numeric_limits<int>::max())
        throw RenderError{ "the render would be too long: " + juce::String (frames, 0) + " frames at " +
                           juce::String (sampleRate) + " Hz" };
}

TailEnd::Settings tailSettings (QuorlAudioProcessor& processor, const RenderOptions& options, int inputLength,
                                double sampleRate)
{
    // In time with the song, the note at the render's tempo (the plug-in's own 120 BPM without one).
    const auto p = quorl::ParameterReader (processor.apvts).read();
    const double preDelayMs =
        p.preDelaySync ? quorl::syncedPreDelayMs (p.preDelayNote, options.tempo.value_or (quorl::TempoFollower::defaultBpm))
                       : p.preDelayMs;
    return { inputLength, sampleRate, options.tailSeconds, processor.getTailLengthSeconds(),
             preDelayMs / 1000.0 + (double) quorl::PreDelayFlutter::maxFlutterDepthSeconds };
}

// What a render starts from before --room and --set: a saved state or a preset, read once for all files.
struct StartingPoint
{
    std::optional<juce::MemoryBlock> state;
    std::optional<quorl::Preset> preset;
    std::shared_ptr<const quorl::UserRoom> userRoom;
};

StartingPoint readStartingPoint (const RenderOptions& options)
{
    StartingPoint start;
    if (options.stateToLoad != juce::File())
        start.state = readState (options.stateToLoad);
    if (options.preset.isNotEmpty())
    {
        start.preset = findPreset (options.preset);
        // The room a user preset carries is read once here: damaged, nothing is rendered.
        if (const auto& room = start.preset->room; room.has_value())
            if (const auto load = quorl::decodeSavedUserRoom (*room); load.room == nullptr)
                throw RenderError{ "the preset '" + start.preset->name + "': its room, " + room->fileName +
                                   ", cannot be used: " + load.error };
    }
    if (const auto& file = options.userRoom; file != juce::File())
    {
        const auto path = file.getFullPathName();
        auto opened = quorl::openRegularFile (file);
        if (opened.stream == nullptr)
            throw RenderError{ "'" + path + "': cannot be read: " + opened.error };
        // Named by the name's bytes: JUCE's getFileName copies a name that is not UTF-8 past the end of
        // the string it makes.
        auto load = quorl::readUserRoom (std::move (opened.stream), pathBytes::displayName (file), path);
        if (load.room == nullptr)
            throw RenderError{ "'" + path + "': " + load.error };
        start.userRoom = std::move (load.room);
    }
    return start;
}

void configure (quorl::OfflinePlayer& player, const RenderOptions& options, const StartingPoint& start)
{
    if (start.state)
        player.restoreState (*start.state);
    if (start.preset)
    {
        // As the window loads it: its values, and the room it carries.
        const auto kind = quorl::findFactoryPreset (start.preset->name) != nullptr && ! start.preset->room.has_value()
                              ? quorl::LoadedPreset::Kind::factory
                              : quorl::LoadedPreset::Kind::user;
        player.getProcessor().getPresets().load (kind, *start.preset);
    }
    if (options.room)
        player.set ("space", (float) *options.room);
    for (const auto& [id, value] : options.settings)
        player.set (id, value);
    if (start.userRoom)
        player.getProcessor().getRoomChoice().useUserRoom (start.userRoom);
}

void saveState (quorl::OfflinePlayer& player, const juce::File& target)
{
    const auto state = player.saveState();
    writeWhole (target,
                [&state] (juce::OutputStream& stream)
                {
                    stream.write (state.getData(), state.getSize());
                    return juce::Result::ok();
                });
}

// Renders `inputFile` (the demo phrase when empty) to `output` and returns the line that sums it up.
// With `stateToSave`, the settings are saved there once the input has been read.
juce::String renderFile (const RenderOptions& options, const StartingPoint& start, const juce::File& inputFile,
                         const juce::File& output, const juce::File& stateToSave, bool showProgress)
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    interruption::check();
    checkWritable (output);
    if (stateToSave != juce::File())
        checkWritable (stateToSave);

    // The command line and the batch's plan have checked the ending.
    const auto ending = pathBytes::endingOf (output);
    const auto format = outputFormat::forEnding (ending);
    jassert (format != nullptr && (! options.floatingPoint || outputFormat::takesFloatingPoint (ending)));

    auto input = inputFile == juce::File() ? InputAudio{ makeDemoPhrase (options.sampleRate.value_or (48000.0)),
                                                         options.sampleRate.value_or (48000.0) }
                                           : readInput (inputFile);
    const double sampleRate = options.sampleRate.value_or (input.sampleRate);

    checkRenderFits (resampledLength (input.samples.getNumSamples(), input.sampleRate, sampleRate), sampleRate);
    interruption::check();
    const auto audio = resample (std::move (input.samples), input.sampleRate, sampleRate);
    interruption::check();

    quorl::OfflinePlayer player;
    configure (player, options, start);
    if (stateToSave != juce::File())
        saveState (player, stateToSave);

    // A file render has no deadline: offline.
    player.prepare ({ sampleRate, options.blockSize, audio.getNumChannels() == 1 ? 1 : 2, true, options.tempo });
    auto& processor = player.getProcessor();

    const auto userRoom = processor.getRoomChoice().getUserRoomStatus();
    // A state made with an earlier release's responses plays them, and says so: "Matchbox Chamber (1.6)".
    const auto roomName =
        userRoom.playing
            ? userRoom.name
            : quorl::roomLabel (quorl::roomIndexFromValue (processor.apvts.getRawParameterValue ("space")->load()),
                                processor.getRoomChoice().getResponsesRevision());
    // Prepare builds the room's engine; only memory can be missing for it.
    if (processor.getRoomPlayer().getPlayingResponseFrames() == 0)
        throw RenderError{ "not enough memory to build the room '" + roomName + "'" };

    const int inputLength = audio.getNumSamples();
    const auto tail = tailSettings (processor, options, inputLength, sampleRate);
    checkRenderFits (inputLength + std::round (tail.fixedSeconds.value_or (tail.longestSeconds) * sampleRate),
                     sampleRate);
    TailEnd tailEnd (tail);
    juce::AudioBuffer<float> rendered (2, tailEnd.maximumLength());
    juce::AudioBuffer<float> block (2, options.blockSize);

    int totalLength = 0;
    {
        ProgressBar progress (showProgress && tailEnd.maximumLength() / sampleRate > 1.0);
        for (int position = 0; totalLength == 0; position += options.blockSize)
        {
            interruption::check();
            const int length = std::min (options.blockSize, tailEnd.maximumLength() - position);
            block.setSize (2, length, false, false, true);
            block.clear();
            for (int c = 0; c < audio.getNumChannels(); ++c)
                if (position < inputLength)
                    block.copyFrom (c, 0, audio, c, position, std::min (length, inputLength - position));
            player.play (block);
            for (int c = 0; c < 2; ++c)
                rendered.copyFrom (c, position, block, c, 0, length);
            totalLength = tailEnd.watch (block, position, length).value_or (0);
            const double done = (double) (position + length) / tailEnd.maximumLength();
            progress.update (done, juce::String ((int) (done * 100.0)).paddedLeft (' ', 3) + "%");
        }
    }
    player.release();

    writeWhole (output,
                [&] (juce::OutputStream& file)
                {
                    auto stream = std::make_unique<quorl::BorrowedOutputStream> (file);
                    const int quality = ending == ".flac" ? outputFormat::flacLevel : 0;
                    std::unique_ptr<juce::AudioFormatWriter> writer (
                        format->createWriterFor (stream.get(), sampleRate, 2, options.bitsPerSample, {}, quality));
                    if (writer == nullptr)
                        throw RenderError{ "cannot write " + juce::String (options.bitsPerSample) + "-bit audio at " +
                                           juce::String (sampleRate) + " Hz as " + juce::String (ending) };
                    stream.release(); // the writer owns it now
                    // In pieces, so that a stop asked for mid-write removes the file at once.
                    constexpr int piece = 1 << 16;
                    for (int from = 0; from < totalLength; from += piece)
                    {
                        interruption::check();
                        if (! writer->writeFromAudioSampleBuffer (rendered, from, std::min (piece, totalLength - from)))
                            return juce::Result::fail ("the audio could not be written");
                    }
                    writer.reset(); // which completes the header
                    return juce::Result::ok();
                });

    const float peak = rendered.getMagnitude (0, totalLength);
    // Names are joined in, not formatted: the C library's formatting gives nothing for text it cannot
    // convert, which is any name outside ASCII.
    return "quorl-render: " + juce::String (totalLength / sampleRate, 2) + " s through \"" + roomName + "\" -> " +
           pathBytes::displayName (output) + " (tail " + juce::String ((totalLength - inputLength) / sampleRate, 2) +
           " s" + (tailEnd.endedInSilence() ? ", to silence" : "") + "), peak " +
           juce::String (juce::Decibels::gainToDecibels (peak, -150.0f), 1) + " dBFS, took " +
           juce::String ((juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0, 2) + " s";
}

// The room as the settings shape it, at the render's rate, one fact a line.
int printRoomFacts (const RenderOptions& options)
{
    const auto start = readStartingPoint (options);
    quorl::OfflinePlayer player;
    configure (player, options, start);
    auto& processor = player.getProcessor();
    const double rate = options.sampleRate.value_or (48000.0);
    const auto room = processor.getRoomChoice().roomToPlay();
    const auto userRoom = processor.getRoomChoice().getUserRoom();
    std::optional<quorl::BuiltInRoom> builtIn;
    std::optional<quorl::UserRoomSource> user;
    if (room.isUserRoom() && userRoom != nullptr)
        user.emplace (userRoom);
    else
        builtIn.emplace (room.builtInIndex(), processor.getRoomChoice().getResponsesRevision());
    const quorl::RoomSource& source = builtIn ? static_cast<const quorl::RoomSource&> (*builtIn) : *user;
    quorl::AlignedFloats memory;
    const auto shaped =
        quorl::shapedResponse (source.getResponseAt (rate, memory), rate, processor.getRoomPlayer().getShape());
    if (shaped.getNumSamples() == 0)
        throw RenderError{ "the room cannot be read" };

    const auto facts = quorl::measureFacts (shaped, rate);
    juce::String text;
    text << "room\t" << (user ? userRoom->fileName : juce::String (quorl::roomDisplayNames[room.builtInIndex()])) << "\n";
    text << "length\t" << juce::String (facts.getSeconds(), 3) << " s\n";
    text << "channels\t" << facts.channels << "\n";
    text << "rate\t" << juce::String ((int) facts.sampleRate) << " Hz\n";
    text << "T30\t" << juce::String (facts.decaySeconds, 3) << " s\n";
    for (int band = 0; band < quorl::numOctaveBands; ++band)
    {
        // As the whole response's: T30, else T20, where the band does not fall 35 dB.
        const auto decay = quorl::energyDecayCurve (shaped, rate, band);
        const auto seconds = quorl::t30 (decay) > 0.0 ? quorl::t30 (decay) : quorl::t20 (decay);
        text << "T30 " << juce::String ((int) quorl::octaveBandCentres[(size_t) band]) << " Hz\t"
             << juce::String (seconds, 3) << " s\n";
    }
    std::printf ("%s", text.toRawUTF8());
    return allRendered;
}

int renderOneFile (const RenderOptions& options)
{
    OverwriteCheck check;
    if (options.input != juce::File())
        check.reads (options.input, "the input");
    addStartingPointFiles (check, options);
    check.writes (options.output, "the output");
    if (options.stateToSave != juce::File())
        check.writes (options.stateToSave, stateToSaveRole);

    const auto summary = renderFile (options, readStartingPoint (options), options.input, options.output,
                                     options.stateToSave, ! options.quiet);
    if (! options.quiet)
        std::printf ("%s\n", summary.toRawUTF8());
    return allRendered;
}

// An error about one file of many, naming the file unless the error does already.
juce::String errorAbout (const juce::File& input, const juce::String& message)
{
    const auto path = input.getFullPathName();
    return "quorl-render: error: " + (message.contains (path) ? message : path + ": " + message);
}

int renderManyFiles (const RenderOptions& options)
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto files =
        planBatch (options.batchInputs, options.outputFolder, options.outputEnding, options.floatingPoint);
    OverwriteCheck check;
    for (const auto& file : files)
        check.reads (file.input, "the input");
    addStartingPointFiles (check, options);
    for (const auto& file : files)
        check.writes (file.output, "the output");
    if (options.stateToSave != juce::File())
        check.writes (options.stateToSave, stateToSaveRole);

    const auto start = readStartingPoint (options);
    if (! pathBytes::makeFolder (options.outputFolder))
        throw RenderError{ "cannot make the folder '" + options.outputFolder.getFullPathName() + "'" };

    // Every file is rendered with the same settings: they are saved once.
    if (options.stateToSave != juce::File())
    {
        checkWritable (options.stateToSave);
        quorl::OfflinePlayer player;
        configure (player, options, start);
        saveState (player, options.stateToSave);
    }

    const int total = (int) files.size();
    int done = 0, failed = 0;
    {
        ProgressBar progress (! options.quiet);
        progress.update (0.0, "0/" + juce::String (total) + " files");
        runBatch (
            total, options.jobs.value_or (availableCores()),
            [&] (int index) {
                return renderFile (options, start, files[(size_t) index].input, files[(size_t) index].output, {},
                                   false);
            },
            [&] (int index, const BatchOutcome& outcome)
            {
                ++done;
                if (! outcome.rendered)
                {
                    ++failed;
                    if (outcome.text.isNotEmpty()) // else it was stopped
                        progress.print (stderr, errorAbout (files[(size_t) index].input, outcome.text));
                }
                else if (! options.quiet)
                    progress.print (stdout, outcome.text);
                progress.update ((double) done / total, juce::String (done) + "/" + juce::String (total) + " files");
            });
    }

    if (interruption::requested())
        throw interruption::Interrupted{};
    if (! options.quiet)
        std::printf ("quorl-render: %d of %d files rendered into %s (%d failed), took %.2f s\n", total - failed, total,
                     options.outputFolder.getFullPathName().toRawUTF8(), failed,
                     (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0);
    return failed == 0 ? allRendered : failed == total ? nothingRendered : someFailed;
}
} // namespace

int main (int argc, char* argv[])
{
    interruption::catchStopSignals();
    juce::ScopedJuceInitialiser_GUI juceServices;
    juce::StringArray args;
    // As bytes: a path need not be UTF-8, and names the file it names only as given.
    for (int i = 1; i < argc; ++i)
        args.add (quorl::stringFromBytes (argv[i], std::strlen (argv[i])));

    const auto parsed = parseRenderOptions (args);
    using Request = ParseResult::Request;
    switch (parsed.request)
    {
    case Request::help:
        std::printf ("%s", usageText().toRawUTF8());
        return allRendered;
    case Request::version:
        std::printf ("%s\n", versionText().toRawUTF8());
        return allRendered;
    case Request::listRooms:
        std::printf ("%s", roomListText().toRawUTF8());
        return allRendered;
    case Request::listPresets:
        std::printf ("%s", presetListText().toRawUTF8());
        return allRendered;
    case Request::render:
        break;
    }
    if (! parsed.options)
    {
        std::fprintf (stderr, "quorl-render: error: %s (see --help)\n", parsed.error.toRawUTF8());
        return badCommandLine;
    }

    const auto outcome = [&]() -> int
    {
        try
        {
            if (parsed.options->roomFacts)
                return printRoomFacts (*parsed.options);
            return parsed.options->isBatch() ? renderManyFiles (*parsed.options) : renderOneFile (*parsed.options);
        }
        catch (const interruption::Interrupted&)
        {
            return nothingRendered; // the signal ends it below
        }
        catch (const CommandLineError& error)
        {
            std::fprintf (stderr, "quorl-render: error: %s\n", error.message.toRawUTF8());
            return badCommandLine;
        }
        catch (const RenderError& error)
        {
            std::fprintf (stderr, "quorl-render: error: %s\n", error.message.toRawUTF8());
            return nothingRendered;
        }
        catch (const std::bad_alloc&)
        {
            std::fprintf (stderr, "quorl-render: error: not enough memory for this render\n");
            return nothingRendered;
        }
    }();
    // Every file being written is gone by now, and a stopped render ends as the signal asked.
    if (interruption::requested())
        interruption::endByTheSignal();
    return outcome;
}
