/*
 * Turns the command line into a set of options, a request to print something, or an error message.
 * One loop walks the arguments: each is a file, or an option looked up in a table that says what
 * kind of value it takes, and the value is checked and stored as it is met. Rules that involve
 * several options wait until the loop is done, since options may come in any order. The first
 * error ends the parsing, as does a request such as --help. The help text builds its parameter
 * lines from the declarations that the checks on --set also consult.
 */
#include "RenderOptions.h"

#include "OutputFormat.h"
#include "PathBytes.h"
#include "RoomList.h"
#include "files/FileNames.h"
#include "files/RegularFiles.h"
#include "parameters/NumberText.h"
#include "processor/PluginProcessor.h"

namespace
{
// Empty when the text is no number, which callers must test before they compare it with a range.
std::optional<double> parseNumber (const juce::String& text)
{
    return quorl::parseDecimalNumber (text.trim());
}

std::optional<int> parseWholeNumber (const juce::String& text)
{
    // Nine digits are the most that fit an int whatever they are: 999999999 does, while ten digits
    // can pass 2147483647. As only digits are let through, "-1", "+4" and "4.0" are refused here
    // rather than by the callers' ranges.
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
              << quorl::describeValue (p, p.defaultValue) << ": " << p.description << "\n";
    return lines;
}
} // namespace

// Apart from the parameter lines, the limits in this text are typed by hand, so they have to be
// changed together with the checks in parseRenderOptions: 1 to 8192 for --block, 1 to 999 for
// --tempo, 0 to 600 for --tail.
juce::String usageText()
{
    return "usage: quorl-render [IN] OUT [OPTION ...]\n"
           "       quorl-render IN ... --out-dir DIR [--format wav|aiff|flac] [--jobs N] [OPTION ...]\n"
           "       quorl-render --list-rooms | --list-presets | --help | --version\n"
           "Runs IN (WAV, AIFF, FLAC or Ogg Vorbis) through Quorl and writes OUT (.wav, .aif or .flac).\n"
           "Without IN it renders a built-in demo phrase. With --out-dir each IN, a file or a folder (its\n"
           "audio files by their endings, not its subfolders'), is written to DIR under its own name and\n"
           "format, Ogg Vorbis as WAV (DIR is made if missing); --format writes that format instead, the\n"
           "name's ending changed to match. The files render N at a time (--jobs, default one per core),\n"
           "each exactly as it would alone; a file that fails is named on stderr and skipped. An existing\n"
           "OUT is replaced; a file the render reads (IN, --ir, --state, the preset's) never is, nor is one\n"
           "output written over another, whatever links name them: such a command stops before it reads\n"
           "or writes anything. Arguments starting with '-' are options; after -- every argument is a file.\n"
           "Ctrl-C stops a render and removes what it was writing.\n"
           "Options:\n"
           "  --preset NAME|FILE  a factory or user preset by name, or a .quorlpreset file\n"
           "  --room NAME|INDEX   the room, by name (in any case, or the start of one) or index\n"
           "                      (changes the preset's)\n"
           "  --ir FILE           plays a room made from an impulse response (WAV, AIFF, FLAC or Ogg\n"
           "                      Vorbis; mono, stereo or four-channel true stereo, 8 to 384 kHz, up\n"
           "                      to 30 s) instead; a state saved with it carries the room's audio\n"
           "  --set ID=VALUE      a parameter in its own units, e.g. --set reverb=35 --set input=-6\n"
           "  --state FILE        the settings from a state saved by --save-state (not with --preset);\n"
           "                      a damaged one, or one whose room cannot be read, is an error\n"
           "  --save-state FILE   writes the settings as the plug-in saves them\n"
           "  --rate HZ           renders at this rate (default: the input's; the demo's is 48000)\n"
           "  --block N           the block size the plug-in is played in, 1 to 8192 (default 512)\n"
           "  --tempo BPM         the song's tempo, 1 to 999 beats a minute, which the pre-delay\n"
           "                      follows with sync on (default: none given, so 120, as in a host\n"
           "                      that gives no tempo)\n"
           "  --tail SECONDS      the tail's length, 0 to 600 (default: until silence, see below)\n"
           "  --bits 16|24|32f    the output's samples (default 24; 32f needs a .wav output)\n"
           "  --quiet, -q         no progress line and no summary\n"
           "  --room-facts        prints the room as the settings shape it (its length, channels, rate\n"
           "                      and T30, whole and by octave, at --rate or 48000 Hz); renders nothing\n"
           "  --version, -V       prints the version\n"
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

juce::String versionText()
{
    return juce::String ("quorl-render ") + JucePlugin_VersionString;
}

namespace
{
// What an option takes after it. Numbers may start with '-'; names and files may not, so that an option
// given where a value is missing is never taken for the value.
enum class Takes
{
    nothing,
    number,
    name,
    file
};

struct Option
{
    const char* name;
    // Empty, not null, when there is no short form: findOption reads its first character.
    const char* shortName;
    Takes takes;
};

// The order of the rows does not matter to a lookup, but each row needs its branch in
// parseRenderOptions. A new option without a value would otherwise fall into the last case there
// and set quiet, and a new one with a value would be accepted and have no effect.
constexpr Option options[] = {
    { "--help", "-h", Takes::nothing },     { "--version", "-V", Takes::nothing },
    { "--list-rooms", "", Takes::nothing }, { "--list-presets", "", Takes::nothing },
    { "--quiet", "-q", Takes::nothing },    { "--preset", "", Takes::name },
    { "--room", "", Takes::name },          { "--ir", "", Takes::file },
    { "--set", "", Takes::name },           { "--state", "", Takes::file },
    { "--save-state", "", Takes::file },    { "--rate", "", Takes::number },
    { "--block", "", Takes::number },       { "--tail", "", Takes::number },
    { "--tempo", "", Takes::number },
    { "--bits", "", Takes::number },        { "--out-dir", "", Takes::file },
    { "--format", "", Takes::name },        { "--jobs", "", Takes::number },
    { "--room-facts", "", Takes::nothing },
};

const Option* findOption (const juce::String& arg)
{
    // An option must be typed whole; "--out" does not find "--out-dir". The test for an empty
    // short name matters when an empty argument is looked up: it would otherwise match
    // "--list-rooms", the first row without a short form.
    for (const auto& option : options)
        if (arg == option.name || (*option.shortName != 0 && arg == option.shortName))
            return &option;
    return nullptr;
}

bool isOption (const juce::String& arg)
{
    // A lone '-' is excluded, so the parser can answer it with an error of its own, and it can
    // still follow an option as that option's value.
    return arg.startsWithChar ('-') && arg != "-";
}

juce::String unknownOption (const juce::String& arg)
{
    // A file whose name starts with '-' is named another way.
    const bool looksLikeAFile = ! arg.startsWith ("--") && arg.containsChar ('.');
    // The advice is for a name such as "-take.wav"; "-x" has no dot and "--take.wav" starts with
    // two dashes, so both get the short message.
    return "unknown option '" + arg + "'" +
           (looksLikeAFile ? " (for a file of that name, write ./" + arg + ")" : juce::String());
}
} // namespace

ParseResult parseRenderOptions (const juce::StringArray& args)
{
    using Request = ParseResult::Request;
    RenderOptions options;
    juce::StringArray positional;
    // The empty middle field leaves the result without options, which is how a failure is told
    // from a render. Whatever was gathered so far is dropped.
    const auto fail = [] (const juce::String& message) { return ParseResult{ Request::render, {}, message }; };

    // Parameter ranges come from the processor's own layout, so they cannot drift from the plug-in.
    QuorlAudioProcessor reference;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--")
        {
            // Nothing after "--" is examined, so "-", "-x.wav" and even a second "--" are taken as
            // files here.
            for (++i; i < args.size(); ++i)
                positional.add (args[i]);
            break;
        }
        if (arg == "-")
            return fail ("'-' (standard input or output) is not supported: give a file");
        if (! isOption (arg))
        {
            positional.add (arg);
            continue;
        }

        // "--name=value" carries its value, split as bytes: a file's name need not be UTF-8.
        const std::string bytes = arg.toRawUTF8();
        // The first '=' is the one that splits, so "--set=reverb=35" gives the name "--set" and
        // the value "reverb=35".
        const auto equals = bytes.find ('=');
        // Short forms carry no attached value: "-q=1" is looked up whole and reported as unknown.
        const bool attached = arg.startsWith ("--") && equals != std::string::npos;
        const auto name = attached ? quorl::stringFromBytes (bytes.data(), equals) : arg;
        const auto* option = findOption (name);
        if (option == nullptr)
            return fail (unknownOption (name));

        if (option->takes == Takes::nothing)
        {
            if (attached)
                return fail (name + " takes no value");
            // The table's long name is compared, so "-h" and "--help" reach the same branch.
            const juce::String longName = option->name;
            // These requests return at once: "--help --bogus" prints the help, while "--bogus
            // --help" fails at the first argument.
            if (longName == "--help")
                return { Request::help, {}, {} };
            if (longName == "--version")
                return { Request::version, {}, {} };
            if (longName == "--list-rooms")
                return { Request::listRooms, {}, {} };
            if (longName == "--list-presets")
                return { Request::listPresets, {}, {} };
            if (longName == "--room-facts")
                options.roomFacts = true;
            else
                options.quiet = true;
            continue;
        }

        juce::String value;
        // An attached value is taken whatever it starts with, and it may be empty; the tests
        // against a mistaken option below are for a separate argument alone.
        if (attached)
            value = quorl::stringFromBytes (bytes.data() + equals + 1, bytes.size() - equals - 1);
        else
        {
            if (i + 1 >= args.size())
                return fail (name + " needs a value");
            value = args[++i];
            // A number may be negative, so "--tail -5" passes here and gets the error about its
            // range, while "--tail -q" is refused as an option in the value's place. For names and
            // files a leading '-' is enough to refuse the value.
            const bool optionInstead = value.startsWith ("--") || findOption (value) != nullptr;
            if (isOption (value) && (option->takes != Takes::number || optionInstead))
                return fail (name + " needs a value, not the option '" + value + "'" +
                             (option->takes == Takes::file ? " (for a file of that name, write ./" + value + ")"
                                                           : juce::String()));
        }
        // Text other than a file's name is read as UTF-8, each stray byte one U+FFFD: JUCE's text
        // functions step over the bytes that follow one that starts no character, past the text's end.
        if (option->takes != Takes::file && name != "--preset")
            value = quorl::asUtf8Text (value);

        // From here on the name as typed is compared, not the table's. That works because no
        // option that takes a value has a short form; if one were given, these tests would have to
        // use option->name.
        if (name == "--room")
        {
            const auto choice = findRoom (value);
            if (! choice.index)
                return fail (choice.error);
            options.room = choice.index;
        }
        else if (name == "--set")
        {
            // Both halves are trimmed, so "reverb = 35" in quotes is read like "reverb=35".
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf ("=", false, false).trim();
            auto* parameter = reference.apvts.getParameter (id);
            // The test for '=' is needed besides the lookup: for "reverb" alone the whole text
            // becomes the ID, which would be found, with an empty value.
            if (! value.contains ("=") || parameter == nullptr)
                return fail ("unknown parameter in '" + value +
                             "' (expected ID=VALUE with ID one of: " + parameterIds() + ")");

            // This can be null, so each use below tests it first. A parameter without a
            // declaration takes a plain number or, for "space", a room's name.
            const auto* declaration = quorl::findParameterDeclaration (id);
            const bool isSwitch = declaration != nullptr && declaration->kind == quorl::ParameterKind::onOff;
            // This has to come before the next statement, which reads the result without testing
            // it again.
            if (isSwitch && ! quorl::switchValueFromText (text))
                return fail ("'" + text + "' is not on, off, 1 or 0 for " + id);

            std::optional<double> number = isSwitch ? (double) *quorl::switchValueFromText (text) : parseNumber (text);
            // A choice's value by its name ("note=1/8D", "lowcutslope=24 dB/oct"), before any number: "1/16"
            // names a note, not the choice at index 1. A cut by "off".
            if (declaration != nullptr && declaration->kind == quorl::ParameterKind::choice && id != "space")
            {
                const auto names = quorl::choiceNames (*declaration);
                // A name replaces any number read from the same text, in any case: "1/8d" finds
                // "1/8D". Text that is no name but is a number stays and counts as an index from
                // 0; text that is neither fails.
                if (const int index = names.indexOf (text, true); index >= 0)
                    number = index;
                else if (! number)
                    return fail ("'" + text + "' is not one of " + names.joinIntoString (", ") + " for " + id);
            }
            // "off" sets the parameter's default, so a cutoff's default has to remain the value
            // that stands for no cut.
            if (! number && declaration != nullptr && declaration->kind == quorl::ParameterKind::cutoff &&
                text.equalsIgnoreCase ("off"))
                number = declaration->defaultValue;
            // A number is taken as the room's index before this is reached; other text goes
            // through the same lookup as --room's, with the same errors.
            if (! number && id == "space")
            {
                const auto choice = findRoom (text);
                if (! choice.index)
                    return fail (choice.error);
                number = *choice.index;
            }
            if (! number)
                return fail ("'" + text + "' is not a number for " + id);

            const auto range = parameter->getNormalisableRange();
            // Both ends belong to the range, and a value beyond them is an error rather than being
            // moved to the nearest end. The comparison is made before the value is narrowed to
            // float.
            if (*number < range.start || *number > range.end)
                return fail (juce::String (*number) + " is outside the range of " + id + " (" +
                             juce::String (range.start) + " to " + juce::String (range.end) + ")");
            // Added, never replaced: "--set input=-6 --set input=0" leaves both pairs, in the
            // order typed.
            options.settings.emplace_back (id, (float) *number);
        }
        else if (name == "--preset")
        {
            // The value may be a path, so it is stored with its bytes as given; the UTF-8 copy
            // serves just for this test, which refuses a blank name.
            if (quorl::asUtf8Text (value).trim().isEmpty())
                return fail ("--preset needs a preset's name or file");
            options.preset = value;
        }
        else if (name == "--out-dir")
            options.outputFolder = pathBytes::fromArgument (value);
        else if (name == "--format")
        {
            options.outputEnding = outputFormat::endingForName (value);
            // An unknown name comes back as an empty ending, which would otherwise look the same
            // as --format not given.
            if (options.outputEnding.empty())
                return fail ("--format must be wav, aiff or flac, not '" + value + "'");
        }
        else if (name == "--jobs")
        {
            // A fraction such as "2.5" fails here too, since parseWholeNumber takes digits alone.
            const auto jobs = parseWholeNumber (value);
            if (! jobs || *jobs < 1 || *jobs > 1024)
                return fail ("--jobs must be a whole number of files from 1 to 1024, not '" + value + "'");
            options.jobs = *jobs;
        }
        else if (name == "--ir")
            options.userRoom = pathBytes::fromArgument (value);
        else if (name == "--state")
            options.stateToLoad = pathBytes::fromArgument (value);
        else if (name == "--save-state")
            options.stateToSave = pathBytes::fromArgument (value);
        else if (name == "--rate")
        {
            const auto rate = parseNumber (value);
            if (! rate || *rate < 8000.0 || *rate > 384000.0)
                return fail ("--rate must be a sample rate from 8000 to 384000 Hz, not '" + value + "'");
            options.sampleRate = *rate;
        }
        else if (name == "--block")
        {
            const auto block = parseWholeNumber (value);
            if (! block || *block < 1 || *block > 8192)
                return fail ("--block must be a whole number of samples from 1 to 8192, not '" + value + "'");
            options.blockSize = *block;
        }
        else if (name == "--tempo")
        {
            const auto tempo = parseNumber (value);
            if (! tempo || *tempo < 1.0 || *tempo > 999.0)
                return fail ("--tempo must be a number of beats a minute from 1 to 999, not '" + value + "'");
            options.tempo = *tempo;
        }
        else if (name == "--tail")
        {
            const auto tail = parseNumber (value);
            if (! tail || *tail < 0.0 || *tail > 600.0)
                return fail ("--tail must be a number of seconds from 0 to 600, not '" + value + "'");
            options.tailSeconds = *tail;
        }
        else if (name == "--bits")
        {
            // Compared as text, so "16.0" and "024" are refused, and so is a plain "32": 32 bits
            // are offered as floating point, under the name "32f".
            if (value == "16" || value == "24")
                options.bitsPerSample = value.getIntValue();
            else if (value == "32f")
            {
                options.bitsPerSample = 32;
                options.floatingPoint = true;
            }
            else
                return fail ("--bits must be 16, 24 or 32f, not '" + value + "'");
        }
    }

    // A default juce::File means "not given". A path that was given cannot be mistaken for it, as
    // fromArgument returns at least "/".
    if (options.stateToLoad != juce::File() && options.preset.isNotEmpty())
        return fail ("--state and --preset both give the settings: choose one");

    // Handled before the rules for files, which would demand an output that this request has no
    // use for.
    if (options.roomFacts)
    {
        if (! positional.isEmpty() || options.isBatch() || options.stateToSave != juce::File())
            return fail ("--room-facts renders nothing: give it no files, --out-dir or --save-state");
        return { Request::render, options, {} };
    }

    // A batch returns before the tests of the ending and of --bits 32f further down, which need
    // the name of a single output. Its inputs are only turned into paths here, whether they are
    // files or folders.
    if (options.isBatch())
    {
        if (positional.isEmpty())
            return fail ("no input files given for --out-dir");
        for (const auto& file : positional)
            options.batchInputs.add (pathBytes::fromArgument (file));
        return { Request::render, options, {} };
    }

    if (! options.outputEnding.empty())
        return fail ("--format goes with --out-dir; for one file, OUT's ending picks the format");
    if (positional.isEmpty())
        return fail ("no output file given");
    if (positional.size() > 2)
        return fail ("too many files: " + positional.joinIntoString (" ") + " (to render several, give --out-dir DIR)");

    // The last file is the output. With one file the input keeps its empty default, which asks for
    // the demo phrase.
    options.output = pathBytes::fromArgument (positional[positional.size() - 1]);
    if (positional.size() == 2)
        options.input = pathBytes::fromArgument (positional[0]);
    // This runs for the demo phrase too, so isFolder has to answer no for an empty File.
    if (quorl::isFolder (options.input))
        return fail ("'" + options.input.getFullPathName() + "' is a folder (to render its files, give --out-dir DIR)");
    // Tested before the ending, so that naming a folder such as "renders" brings the advice about
    // --out-dir instead of a complaint about its ending.
    if (options.output.isDirectory())
        return fail ("the output '" + options.output.getFullPathName() +
                     "' is a folder (give a file, or --out-dir DIR)");

    // The ending comes back in lower case, as isKnown needs it, so "OUT.WAV" is accepted.
    const auto ending = pathBytes::endingOf (options.output);
    if (! outputFormat::isKnown (ending))
        return fail ("the output '" + pathBytes::displayName (options.output) +
                     "' must end in .wav, .aif, .aiff or .flac");
    // Tested here rather than in the loop because --bits may stand before or after the output's
    // name: "--bits 32f out.flac" and "out.flac --bits 32f" both fail.
    if (options.floatingPoint && ! outputFormat::takesFloatingPoint (ending))
        return fail ("--bits 32f needs a .wav output, not '" + pathBytes::displayName (options.output) + "'");

    return { Request::render, options, {} };
}
