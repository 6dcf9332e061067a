#include "RenderOptions.h"

#include "files/RegularFiles.h"
#include "processor/PluginProcessor.h"
#include "rooms/RoomTable.h"

namespace
{
// A decimal number and nothing else: an optional sign, digits with at most one point (at least one
// digit in all), and an optional exponent with digits of its own. "e", "-" or "." are not numbers.
bool isDecimalNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto skipDigits = [&p]
    {
        int count = 0;
        for (; juce::CharacterFunctions::isDigit (*p); ++p)
            ++count;
        return count;
    };

    if (*p == '+' || *p == '-')
        ++p;
    int digits = skipDigits();
    if (*p == '.')
    {
        ++p;
        digits += skipDigits();
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (skipDigits() == 0)
            return false;
    }
    return p.isEmpty();
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! isDecimalNumber (trimmed))
        return {};
    const double value = trimmed.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

std::optional<int> parseWholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9)
        return {};
    return trimmed.getIntValue();
}
} // namespace

namespace
{
// The parameters' IDs, separated by spaces, in host order.
juce::String parameterIds()
{
    juce::StringArray ids;
    for (const auto& p : quorl::parameterDeclarations)
        ids.add (p.id);
    return ids.joinIntoString (" ");
}

// One line per parameter: its ID, range, unit, default and what it does.
juce::String parameterLines()
{
    juce::String lines;
    for (const auto& p : quorl::parameterDeclarations)
        lines << "  " << juce::String (p.id).paddedRight (' ', 9) << quorl::describeRange (p) << ", default "
              << quorl::formatPlainValue (p.defaultValue) << ": " << p.description << "\n";
    return lines;
}
} // namespace

juce::String usageText()
{
    return "usage: quorl-render [IN] OUT [OPTION ...]\n"
           "       quorl-render IN ... --out-dir DIR [--format wav|aiff] [--jobs N] [OPTION ...]\n"
           "       quorl-render --list-rooms | --list-presets\n"
           "Runs IN (WAV or AIFF) through Quorl and writes OUT (.wav or .aif). Without IN it renders a\n"
           "built-in demo phrase. With --out-dir each IN, a file or a folder (its WAV and AIFF files, not\n"
           "its subfolders'), is written to DIR under its own name and format (DIR is made if missing);\n"
           "--format writes that format instead, the name's ending changed to match. The files render\n"
           "N at a time (--jobs, default one per core), each exactly as it would alone; a file that fails\n"
           "is named on stderr and skipped. An existing OUT is replaced; a file the render reads (IN,\n"
           "--ir, --state, the preset's) never is, nor is one output written over another, whatever\n"
           "links name them: such a command stops before it reads or writes anything.\n"
           "Options:\n"
           "  --preset NAME|FILE  a factory or user preset by name, or a .quorlpreset file\n"
           "  --room NAME|INDEX   the room, by name or index (changes the preset's)\n"
           "  --ir FILE           plays a room made from an impulse response (WAV, AIFF, FLAC or Ogg\n"
           "                      Vorbis; mono or stereo, 8 to 384 kHz, up to 30 s) instead; a state\n"
           "                      saved with it carries the room's audio\n"
           "  --set ID=VALUE      a parameter in its own units, e.g. --set reverb=35 --set input=-6\n"
           "  --state FILE        the settings from a state saved by --save-state (not with --preset);\n"
           "                      a damaged one, or one whose room cannot be read, is an error\n"
           "  --save-state FILE   writes the settings as the plug-in saves them\n"
           "  --rate HZ           renders at this rate (default: the input's; the demo's is 48000)\n"
           "  --block N           the block size the plug-in is played in, 1 to 8192 (default 512)\n"
           "  --tail SECONDS      the tail's length, 0 to 600 (default: until silence, see below)\n"
           "  --bits 16|24|32f    the output's samples (default 24; 32f needs a .wav output)\n"
           "  --quiet             no progress line and no summary\n"
           "Parameters:\n" +
           parameterLines() +
           "The reverb's tail runs until the output has stayed below -90 dBFS for 100 ms (at most the\n"
           "room's length plus the pre-delay); --tail SECONDS fixes its length instead.\n"
           "--list-rooms prints the rooms: index, name, length in seconds and channels.\n"
           "--list-presets prints the presets one a line, fields separated by tabs: \"factory NAME\" for\n"
           "the factory presets, then \"user NAME FILE\" for the user presets, \"damaged NAME FILE\" for a\n"
           "user preset that cannot be loaded. A factory preset's name wins over a user preset's.\n"
           "Exit status: 0 everything rendered; 1 nothing rendered (an error, on stderr); 2 a bad command\n"
           "line (also one that would write over a file it reads or over another output); 3 some files of\n"
           "an --out-dir render failed (each named on stderr), the others rendered.\n";
}

std::optional<int> findRoom (const juce::String& nameOrIndex)
{
    if (const auto index = parseWholeNumber (nameOrIndex))
        return quorl::isValidRoomIndex (*index) ? std::optional<int> (*index) : std::nullopt;

    const int byName = roomNames.indexOf (nameOrIndex.trim(), true);
    return byName >= 0 ? std::optional<int> (byName) : std::nullopt;
}

ParseResult parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray positional;
    const auto fail = [] (const juce::String& message) { return ParseResult{ {}, message, false }; };

    // Parameter ranges come from the processor's own layout, so they cannot drift from the plug-in.
    QuorlAudioProcessor reference;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return {};
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
            return { {}, {}, true };
        if (arg == "--list-rooms")
            return { {}, {}, false, true };
        if (arg == "--list-presets")
            return { {}, {}, false, false, true };
        if (arg == "--quiet" || arg == "-q")
        {
            options.quiet = true;
            continue;
        }
        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        const auto value = needsValue();
        if (! value)
            return fail (arg + " needs a value");

        if (arg == "--room")
        {
            options.room = findRoom (*value);
            if (! options.room)
                return fail ("unknown room '" + *value + "' (give a room name or an index from 0 to 29)");
        }
        else if (arg == "--set")
        {
            const auto id = value->upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value->fromFirstOccurrenceOf ("=", false, false).trim();
            auto* parameter = reference.apvts.getParameter (id);
            if (! value->contains ("=") || parameter == nullptr)
                return fail ("unknown parameter in '" + *value +
                             "' (expected ID=VALUE with ID one of: " + parameterIds() + ")");

            std::optional<double> number = parseNumber (text);
            if (id == "space")
                if (const auto room = findRoom (text))
                    number = *room;
            if (! number)
                return fail ("'" + text + "' is not a number for " + id);

            const auto range = parameter->getNormalisableRange();
            if (*number < range.start || *number > range.end)
                return fail (juce::String (*number) + " is outside the range of " + id + " (" +
                             juce::String (range.start) + " to " + juce::String (range.end) + ")");
            options.settings.emplace_back (id, (float) *number);
        }
        else if (arg == "--preset")
        {
            if (value->trim().isEmpty())
                return fail ("--preset needs a preset's name or file");
            options.preset = *value;
        }
        else if (arg == "--out-dir")
            options.outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (arg == "--format")
        {
            if (value->equalsIgnoreCase ("wav"))
                options.outputExtension = ".wav";
            else if (value->equalsIgnoreCase ("aiff") || value->equalsIgnoreCase ("aif"))
                options.outputExtension = ".aiff";
            else
                return fail ("--format must be wav or aiff, not '" + *value + "'");
        }
        else if (arg == "--jobs")
        {
            const auto jobs = parseWholeNumber (*value);
            if (! jobs || *jobs < 1 || *jobs > 1024)
                return fail ("--jobs must be a whole number of files from 1 to 1024, not '" + *value + "'");
            options.jobs = *jobs;
        }
        else if (arg == "--ir")
            options.userRoom = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (arg == "--state")
            options.stateToLoad = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (arg == "--save-state")
            options.stateToSave = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (arg == "--rate")
        {
            const auto rate = parseNumber (*value);
            if (! rate || *rate < 8000.0 || *rate > 384000.0)
                return fail ("--rate must be a sample rate from 8000 to 384000 Hz, not '" + *value + "'");
            options.sampleRate = *rate;
        }
        else if (arg == "--block")
        {
            const auto block = parseWholeNumber (*value);
            if (! block || *block < 1 || *block > 8192)
                return fail ("--block must be a whole number of samples from 1 to 8192, not '" + *value + "'");
            options.blockSize = *block;
        }
        else if (arg == "--tail")
        {
            const auto tail = parseNumber (*value);
            if (! tail || *tail < 0.0 || *tail > 600.0)
                return fail ("--tail must be a number of seconds from 0 to 600, not '" + *value + "'");
            options.tailSeconds = *tail;
        }
        else if (arg == "--bits")
        {
            if (*value == "16" || *value == "24")
                options.bitsPerSample = value->getIntValue();
            else if (*value == "32f")
            {
                options.bitsPerSample = 32;
                options.floatingPoint = true;
            }
            else
                return fail ("--bits must be 16, 24 or 32f, not '" + *value + "'");
        }
        else
            return fail ("unknown option " + arg);
    }

    if (options.stateToLoad != juce::File() && options.preset.isNotEmpty())
        return fail ("--state and --preset both give the settings: choose one");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (options.isBatch())
    {
        if (positional.isEmpty())
            return fail ("no input files given for --out-dir");
        for (const auto& name : positional)
            options.batchInputs.add (cwd.getChildFile (name));
        return { options, {}, false };
    }

    if (options.outputExtension.isNotEmpty())
        return fail ("--format goes with --out-dir; for one file, OUT's ending picks the format");
    if (positional.isEmpty())
        return fail ("no output file given");
    if (positional.size() > 2)
        return fail ("too many files: " + positional.joinIntoString (" ") + " (to render several, give --out-dir DIR)");

    options.output = cwd.getChildFile (positional[positional.size() - 1]);
    if (positional.size() == 2)
        options.input = cwd.getChildFile (positional[0]);
    if (quorl::isFolder (options.input))
        return fail ("'" + options.input.getFullPathName() + "' is a folder (to render its files, give --out-dir DIR)");

    return { options, {}, false };
}
