/*
 * Checks how presets are written as text, read back, kept as files and applied to a processor. The
 * text tests go through presetToText and presetFromText, which gives an empty optional for text it
 * refuses, and the file tests wrap the same text in bytes on disk. The apply tests run a real
 * QuorlAudioProcessor and read its parameters afterwards. Factory presets are held to their names,
 * ranges, order and README rows; user presets are saved, listed, renamed and removed in a
 * temporary folder. One test sets XDG_DATA_HOME, which belongs to the whole process, so it must
 * not run on a thread beside code that reads the environment.
 */
#include "files/FileNames.h"
#include "presets/Presets.h"
#include "rooms/RoomNames.h"
#include "support/ProcessorHarness.h"
#include "support/TestRooms.h"

#include "support/ScopedEnvironment.h"
#include <cstdlib>
#include <gtest/gtest.h>

using namespace quorl::test;

namespace
{
// A preset file as a user might have saved or edited it, with `params` inside.
juce::String presetText (const juce::String& params, const juce::String& version = "1")
{
    // The name is fixed to "Edited", which lets a test tell a name read from the text from one
    // taken from a file name. `params` goes in unescaped, so a case can put broken markup there.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorlPreset version=\"" + version + "\" name=\"Edited\">\n" +
           params + "\n</QuorlPreset>\n";
}

float defaultOf (const char* id)
{
    // The result is dereferenced without a check, so `id` must be a declared parameter; a misspelt
    // one crashes the test instead of failing it.
    return quorl::findParameterDeclaration (id)->defaultValue;
}

// A folder of its own for each test, removed afterwards.
struct PresetFolder
{
    // TemporaryFile only picks an unused name and creates nothing, so that path can serve as a
    // directory. It must stay declared before `folder`, whose initialiser reads it.
    juce::TemporaryFile temporary{ juce::String(), juce::TemporaryFile::useHiddenFile };
    // Not created here. Tests that need it on disk create it or let a save do so, and the
    // refused-name test relies on its absence at the start.
    juce::File folder = temporary.getFile().getChildFile ("Presets");
    // The body runs before the members are destroyed, so `temporary` is still valid. It deletes
    // the parent of `folder`, and with it files that a test put beside the presets.
    ~PresetFolder() { temporary.getFile().deleteRecursively(); }
};

quorl::Preset presetOf (const juce::String& name, std::map<juce::String, float> values)
{
    return { name, std::move (values) };
}

} // namespace

// Values are compared as exact floats, without a tolerance, so the text must carry enough digits
// to give back the same bits.
TEST (PresetText, RoundTripsEveryValueExactly)
{
    // All 22 parameters are listed because reading fills in the ones left out: with one missing
    // here, the map read back would have an entry more than this one and the comparison would
    // fail. The name holds characters that XML must escape, and values such as -23.999998 lie
    // right beside a rounder number that a short decimal form would give.
    const auto preset = presetOf ("Odd <&> \"Name\" \u00e9", { { "reverb", 37.283913f },
                                                               { "lofi", 0.1f },
                                                               { "input", -23.999998f },
                                                               { "predelay", 1.0f },
                                                               { "length", 62.5f },
                                                               { "width", 1.0e-3f },
                                                               { "preamp", 24.0f },
                                                               { "noise", 12.5f },
                                                               { "flutter", 66.0f },
                                                               { "space", 28.0f },
                                                               { "output", -4.25f },
                                                               { "start", 120.5f },
                                                               { "reverse", 1.0f },
                                                               { "decay", 37.5f },
                                                               { "damping", -40.0f },
                                                               { "size", 150.0f },
                                                               { "lowcut", 87.5f },
                                                               { "highcut", 12345.678f },
                                                               { "lowcutslope", 1.0f },
                                                               { "highcutslope", 0.0f },
                                                               { "sync", 1.0f },
                                                               { "note", 12.0f } });
    const auto text = quorl::presetToText (preset);
    const auto read = quorl::presetFromText (text);
    // Stops here on failure, since the lines below dereference the optional.
    ASSERT_TRUE (read.has_value()) << text;
    EXPECT_EQ (read->name, preset.name);
    EXPECT_EQ (read->values, preset.values);
    // Readable: one line per parameter, in the units people set them in.
    EXPECT_TRUE (text.contains ("<QuorlPreset version=\"1\"")) << text;
    // 62.5 and 28 must be written in their short form, with no trailing zeros and no normalised 0
    // to 1 value, so that people can edit the file by hand.
    EXPECT_TRUE (text.contains ("<PARAM id=\"length\" value=\"62.5\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"space\" value=\"28\"/>")) << text;
}

// Reading is all or nothing: one bad value, attribute or element refuses the whole text, and no
// half-read preset comes back.
TEST (PresetText, DamagedForeignOrNewerTextGivesNothing)
{
    const juce::String good = "<PARAM id=\"reverb\" value=\"35\"/>";
    const auto whole = presetText (good);
    // The first of each pair is only the message for a failure. Most cases put one flaw into an
    // otherwise acceptable preset, so a refusal points at that flaw. The newer version is computed
    // from presetFormatVersion, which keeps the case meaningful when that number is raised. 1e999
    // is far above the largest float, about 3.4e38, and must be refused rather than limited to the
    // parameter's maximum.
    const std::pair<const char*, juce::String> cases[] = {
        { "empty", "" },
        { "not XML", "reverb=35" },
        { "a saved state's text", "<PARAMS><PARAM id=\"reverb\" value=\"35\"/></PARAMS>" },
        { "another root", "<OtherPreset version=\"1\"><PARAM id=\"reverb\" value=\"35\"/></OtherPreset>" },
        { "no version", "<QuorlPreset name=\"x\"><PARAM id=\"reverb\" value=\"35\"/></QuorlPreset>" },
        { "a newer version", presetText (good, juce::String (quorl::presetFormatVersion + 1)) },
        { "version zero", presetText (good, "0") },
        { "a version that is no number", presetText (good, "one") },
        { "a fractional version", presetText (good, "1.5") },
        { "NaN", presetText ("<PARAM id=\"reverb\" value=\"nan\"/>") },
        { "infinity", presetText ("<PARAM id=\"reverb\" value=\"-inf\"/>") },
        { "a number too large for a float", presetText ("<PARAM id=\"reverb\" value=\"1e999\"/>") },
        { "a word", presetText ("<PARAM id=\"reverb\" value=\"loud\"/>") },
        { "a number with a unit", presetText ("<PARAM id=\"reverb\" value=\"35%\"/>") },
        { "an empty value", presetText ("<PARAM id=\"reverb\" value=\"\"/>") },
        { "hexadecimal", presetText ("<PARAM id=\"reverb\" value=\"0x1A\"/>") },
        { "an exponent without digits", presetText ("<PARAM id=\"reverb\" value=\"1e\"/>") },
        // Found by fuzzing: JUCE's reader overflows an int on such an exponent.
        { "an exponent of many digits", presetText ("<PARAM id=\"reverb\" value=\"1e99999999999\"/>") },
        { "two numbers", presetText ("<PARAM id=\"reverb\" value=\"3 5\"/>") },
        { "no value", presetText ("<PARAM id=\"reverb\"/>") },
        { "no id", presetText ("<PARAM value=\"35\"/>") },
        { "a parameter twice", presetText (good + good) },
        { "an attribute twice", presetText ("<PARAM id=\"reverb\" value=\"35\" value=\"36\"/>") },
        { "an element it does not know", presetText (good + "<MACRO id=\"a\" value=\"1\"/>") },
        { "a comment", presetText (good + "<!-- hand-edited -->") },
        { "unclosed", "<QuorlPreset version=\"1\"><PARAM id=\"reverb\" value=\"35\"/>" },
    };
    for (const auto& [what, text] : cases)
        EXPECT_FALSE (quorl::presetFromText (text).has_value()) << what;

    // A file cut short anywhere, as a full disk or a crash leaves it.
    const auto saved = quorl::presetToText (quorl::factoryPresets().front()).trimEnd();
    // The whole text has to be accepted first; otherwise the loop below would pass for a reason
    // other than the cut. The trimEnd matters too: cutting off only a final line break would leave
    // a complete document, which is rightly accepted.
    ASSERT_TRUE (quorl::presetFromText (saved).has_value());
    // Runs from the empty string up to the text that lacks just its last character, the closing
    // bracket of the end tag.
    for (int length = 0; length < saved.length(); ++length)
        EXPECT_FALSE (quorl::presetFromText (saved.substring (0, length)).has_value()) << saved.substring (0, length);
}

TEST (PresetText, LeftOutParametersTakeTheirDefaultsAndValuesAreLimited)
{
    // Five readings that are accepted and then adjusted: 1.35e2 is 135 and is limited to 100, -30
    // is limited to -24, +80.5 is taken with its sign, and 7.6 goes to the nearest choice, 8. An
    // unknown parameter id is passed over, whereas an unknown element refuses the text.
    const auto read = quorl::presetFromText (presetText ("<PARAM id=\"reverb\" value=\"1.35e2\"/>"
                                                         "<PARAM id=\"input\" value=\"-30\"/>"
                                                         "<PARAM id=\"predelay\" value=\"+80.5\"/>"
                                                         "<PARAM id=\"space\" value=\"7.6\"/>"
                                                         "<PARAM id=\"macro\" value=\"3\"/>"));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->name, "Edited");
    EXPECT_EQ (read->values.size(), std::size (quorl::parameterDeclarations)); // "macro" is not one of them
    EXPECT_EQ (read->values.at ("reverb"), 100.0f);
    EXPECT_EQ (read->values.at ("input"), -24.0f);
    EXPECT_EQ (read->values.at ("predelay"), 80.5f);
    EXPECT_EQ (read->values.at ("space"), 8.0f);
    // None of these ids is in the text above, so their values can only come from the declarations.
    for (const char* id : { "lofi", "length", "width", "preamp", "noise", "flutter", "output" })
        EXPECT_EQ (read->values.at (id), defaultOf (id)) << id;
}

namespace
{
// `preset` carrying a room of decaying noise, as the loader made it from `path`.
quorl::Preset withRoom (quorl::Preset preset, const juce::String& path, int seed, double seconds = 0.2)
{
    // `seed` and `path` decide the room, so a test can make the same one again for comparison. The
    // pointer is used unchecked, as the arguments here are the tests' own.
    const auto room = noiseRoom (path, seed, seconds);
    preset.room = quorl::SavedUserRoom{ room->fileName, room->originalPath, quorl::savedAudioOf (*room), true };
    return preset;
}
} // namespace

// A user preset saved while the user's room played carries the room as a saved state does: its FLAC,
// its file name and path (a name that is not UTF-8 with its bytes beside), in a version 2 file that
// versions which cannot play the room refuse whole. One without a room is written as version 1.
TEST (PresetText, APresetCarryingARoomIsVersionTwoAndGivesBackTheRoomsSamples)
{
    // A preset without a room keeps the older version number, so that readers which know only
    // version 1 still accept it.
    const auto plain = presetOf ("Plain", { { "reverb", 40.0f } });
    EXPECT_TRUE (quorl::presetToText (plain).contains ("<QuorlPreset version=\"1\""));
    EXPECT_FALSE (quorl::presetToText (plain).contains ("USERROOM"));
    EXPECT_FALSE (quorl::presetFromText (quorl::presetToText (plain))->room.has_value());

    const juce::String paths[] = { juce::String::fromUTF8 ("/home/me/Rooms/Caf\xc3\xa9 Hall.wav"),
                                   quorl::stringFromBytes ("/home/me/Rooms/Caf\xe9 Hall.wav", 31) };
    for (const auto& path : paths)
    {
        // One of the paths holds a byte that is not UTF-8, so it is turned into printable text for
        // the trace.
        SCOPED_TRACE (quorl::asUtf8Text (path));
        // Only two values are given besides the room; the version must rise because of the room
        // and not because of the values.
        const auto preset = withRoom (presetOf ("With Room", { { "reverb", 40.0f }, { "space", 5.0f } }), path, 3);
        const auto text = quorl::presetToText (preset);
        EXPECT_TRUE (text.contains ("<QuorlPreset version=\"2\" name=\"With Room\">"));
        EXPECT_TRUE (text.contains ("<USERROOM file=\""));

        const auto read = quorl::presetFromText (text);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->values.at ("reverb"), 40.0f);
        EXPECT_EQ (read->values.at ("space"), 5.0f);
        // Checked before the lines below reach through the optional room.
        ASSERT_TRUE (read->room.has_value());
        EXPECT_EQ (read->room->fileName, juce::File (path).getFileName());
        // Compared with the path as it was, including the byte that is not UTF-8, so the path must
        // survive without being replaced by its printable form.
        EXPECT_EQ (read->room->originalPath, path);
        // Compares the stored audio before it is decoded; the samples themselves follow below.
        EXPECT_EQ (read->room->audio, preset.room->audio);

        // Decoding gives a null room and an error text on failure, hence the check before `room`
        // is used and the error in the message.
        const auto decoded = quorl::decodeSavedUserRoom (*read->room);
        ASSERT_NE (decoded.room, nullptr) << decoded.error;
        // Makes the room again from the same path and seed as `withRoom` used above. The length is
        // left to the default here and there, so the two defaults must agree or the next line
        // fails.
        const auto original = noiseRoom (path, 3);
        ASSERT_EQ (decoded.room->response.getNumSamples(), original->response.getNumSamples());
        // FLAC is lossless, so the samples are compared exactly. ASSERT ends the test at the first
        // difference; EXPECT would print a failure for each of thousands of samples.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < original->response.getNumSamples(); ++i)
                ASSERT_EQ (decoded.room->response.getSample (c, i), original->response.getSample (c, i));
    }
}

// A room is read under the same rule as the values: if it is damaged, doubled or not allowed in
// that version, the preset as a whole is refused, and its values are not taken without the room.
TEST (PresetText, ARoomInTheWrongPlaceOrWithoutItsAudioGivesNothing)
{
    // Half a second of noise instead of the usual 0.2 makes the text longer than the 64 * 1024
    // characters that a check below asks for.
    const auto good = quorl::presetToText (withRoom (presetOf ("With Room", {}), "/rooms/Hall.wav", 4, 0.5));
    // Cuts out the self-closing element with both its ends, so that replacing it leaves
    // well-formed XML around it.
    const auto roomElement =
        good.fromFirstOccurrenceOf ("<USERROOM", true, false).upToFirstOccurrenceOf ("/>", true, false);
    // An empty result would mean the element was not found, and the cases below would then no
    // longer test a changed room.
    ASSERT_TRUE (roomElement.isNotEmpty());
    const auto withoutRoom = good.replace (roomElement, {});
    // All are made from the accepted text by one replacement. The last adds 71680 spaces before
    // the end tag; they are harmless white space in XML, so only the size can be the reason to
    // refuse it.
    const std::pair<const char*, juce::String> cases[] = {
        { "two rooms", good.replace (roomElement, roomElement + roomElement) },
        { "a room in a version 1 file", good.replace ("version=\"2\"", "version=\"1\"") },
        { "audio that is no FLAC",
          good.replace (roomElement, "<USERROOM file=\"a.wav\" path=\"/a.wav\" flac=\"AAAA\"/>") },
        { "no audio", good.replace (roomElement, "<USERROOM file=\"a.wav\" path=\"/a.wav\"/>") },
        { "no room and far larger than a preset",
          withoutRoom.replace ("</QuorlPreset>", juce::String::repeatedString (" ", 70 * 1024) + "</QuorlPreset>") },
    };
    // Both starting texts must be accepted, or the refusals below would prove nothing.
    ASSERT_TRUE (quorl::presetFromText (good).has_value());
    ASSERT_TRUE (quorl::presetFromText (withoutRoom).has_value()) << "version 2 without a room is values alone";
    // Together with the last case this shows that the size limit depends on the content: a preset
    // above 65536 characters is accepted with a room, while one without a room is refused when it
    // is that large.
    ASSERT_GT (good.length(), 64 * 1024) << "a room makes a preset larger than values alone ever are";
    for (const auto& [what, text] : cases)
        EXPECT_FALSE (quorl::presetFromText (text).has_value()) << what;
}

TEST (PresetFile, ReadsWhatWasSavedAndRefusesDamagedBytes)
{
    PresetFolder dir;
    ASSERT_TRUE (dir.folder.createDirectory());
    // Writes raw bytes, since several cases cannot be held by a juce::String. It uses EXPECT
    // because the ASSERT macros return without a value, which a function that returns a file
    // cannot do.
    const auto write = [&] (const char* name, const void* bytes, size_t size)
    {
        const auto file = dir.folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes, size));
        return file;
    };
    // From here on the text is a std::string, which may hold zero bytes and malformed UTF-8.
    const auto text = presetText ("<PARAM id=\"reverb\" value=\"35\"/>").toStdString();

    // Named by the file, which is what users see and rename.
    const auto read = quorl::readPresetFile (write ("Renamed.quorlpreset", text.data(), text.size()));
    ASSERT_TRUE (read.has_value());
    // The text itself says "Edited", so this name can only have come from the file name, without
    // its extension.
    EXPECT_EQ (read->name, "Renamed");
    EXPECT_EQ (read->values.at ("reverb"), 35.0f);

    // EF BB BF is the UTF-8 byte order mark that some editors put first; it has to be skipped
    // before the XML is parsed.
    const auto withMark = "\xef\xbb\xbf" + text;
    EXPECT_TRUE (quorl::readPresetFile (write ("Marked.quorlpreset", withMark.data(), withMark.size())).has_value());

    auto withZero = text;
    // Inserted in white space between two elements. A reader that took the bytes as a C string
    // would stop here and see only the start of the preset.
    withZero.insert (withZero.find ("<PARAM"), 1, '\0');
    auto malformedUtf8 = text;
    // C0 AF is an overlong form of the slash, which UTF-8 forbids. It sits inside the name, so the
    // markup around it stays intact.
    malformedUtf8.insert (malformedUtf8.find ("Edited"), "\xc0\xaf");
    // 71680 spaces after the end tag: the XML is still complete, so the refusal comes from the
    // size.
    const std::string huge (70 * 1024, ' ');
    const std::pair<const char*, std::string> damaged[] = {
        { "a zero byte", withZero },
        { "malformed UTF-8", malformedUtf8 },
        { "half a file", text.substr (0, text.size() / 2) },
        { "far larger than a preset", text + huge },
    };
    // The same file is overwritten for each case, so the write must replace what was there and not
    // append to it.
    for (const auto& [what, bytes] : damaged)
        EXPECT_FALSE (quorl::readPresetFile (write ("Damaged.quorlpreset", bytes.data(), bytes.size())).has_value())
            << what;
    EXPECT_FALSE (quorl::readPresetFile (dir.folder.getChildFile ("Missing.quorlpreset")).has_value());
    // A directory exists but cannot be read as a file; it must give nothing, just as a file that
    // is not there.
    EXPECT_FALSE (quorl::readPresetFile (dir.folder).has_value());
}

// Applying a preset must reach the host as a user's own edits do, with a change and a gesture for
// each parameter, or the host could not record it as automation.
TEST (PresetApply, SetsEveryValueAndTellsTheHost)
{
    struct HostRecord : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // A set, so that a parameter reported more than once counts once and the size tells
            // how many different ones were reported.
            changed.insert (index);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        // Counted as a plain number, unlike the changes, so a second gesture for the same
        // parameter would show.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        std::set<int> changed;
        int gestures = 0;
    };

    QuorlAudioProcessor processor;
    HostRecord host;
    // `host` is declared after the processor and is therefore destroyed first; it has to be
    // removed as a listener before the test ends.
    processor.addListener (&host);
    const auto& preset = quorl::factoryPresets().back();
    quorl::applyPreset (preset, processor.apvts, false);
    processor.removeListener (&host);

    // Exact equality holds only if the values survive the way through the host's 0 to 1 range and
    // back unchanged.
    EXPECT_EQ (quorl::capturePreset (processor.apvts, "Captured").values, preset.values);
    // The count is that of all declared parameters, so one that already had the preset's value
    // must be reported as well.
    EXPECT_EQ (host.changed.size(), std::size (quorl::parameterDeclarations));
    EXPECT_EQ (host.gestures, (int) std::size (quorl::parameterDeclarations));
}

// The last argument of applyPreset decides about the mix: with true, reverb and output keep their
// present values even though the preset has its own.
TEST (PresetApply, KeepMixLeavesReverbAndOutputAndLeftOutValuesTakeDefaults)
{
    QuorlAudioProcessor processor;
    setParameter (processor, "reverb", 12.0f);
    setParameter (processor, "output", -6.0f);
    setParameter (processor, "lofi", 80.0f);
    // Reverb 90 and output 3 must be passed over, lofi is absent and goes from 80 to its default,
    // and space 40 is limited to 29, the last room. An absent value therefore does not mean that
    // the present one is kept.
    quorl::applyPreset (presetOf ("Partial", { { "reverb", 90.0f }, { "space", 40.0f }, { "output", 3.0f } }),
                        processor.apvts, true);

    EXPECT_EQ (getParameter (processor, "reverb"), 12.0f);
    EXPECT_EQ (getParameter (processor, "output"), -6.0f);
    EXPECT_EQ (getParameter (processor, "lofi"), defaultOf ("lofi"));
    EXPECT_EQ (getParameter (processor, "space"), 29.0f);

    // The same two values are now taken, which shows that the flag held them back before and
    // nothing else did.
    quorl::applyPreset (presetOf ("Mix", { { "reverb", 90.0f }, { "output", 3.0f } }), processor.apvts, false);
    EXPECT_EQ (getParameter (processor, "reverb"), 90.0f);
    EXPECT_EQ (getParameter (processor, "output"), 3.0f);
}

TEST (FactoryPresets, EveryOneIsNamedForAUseAndHoldsEveryParameterOnItsGrid)
{
    const auto& presets = quorl::factoryPresets();
    // The next test asks for more than 16, so in effect the list may hold 17 to 20 presets.
    EXPECT_GE (presets.size(), 12u);
    EXPECT_LE (presets.size(), 20u);
    std::set<juce::String> names;
    for (const auto& preset : presets)
    {
        // Names are put in lower case first because presets are looked up without regard to case;
        // two that differ only in case could not both be found.
        EXPECT_TRUE (names.insert (preset.name.toLowerCase()).second) << preset.name;
        // Each becomes a file of its name (the VST3 presets) and is saved as a user preset by that name.
        EXPECT_TRUE (quorl::checkPresetName (preset.name).wasOk()) << preset.name;
        // Compares addresses: the lookup must return the element of the list itself, not a copy.
        EXPECT_EQ (quorl::findFactoryPreset (preset.name.toUpperCase()), &preset);
        // ASSERT, because `at` below throws for an id that is not in the map.
        ASSERT_EQ (preset.values.size(), std::size (quorl::parameterDeclarations)) << preset.name;
        for (const auto& declaration : quorl::parameterDeclarations)
        {
            const auto value = preset.values.at (declaration.id);
            EXPECT_GE (value, declaration.minimum) << preset.name << " " << declaration.id;
            EXPECT_LE (value, declaration.maximum) << preset.name << " " << declaration.id;
            // The grid is one half: 62.5 doubled is 125, a whole number, and passes, while 62.3
            // doubled is 124.6 and fails.
            EXPECT_EQ (value * 2.0f, std::round (value * 2.0f)) << preset.name << " " << declaration.id;
        }
        const auto reread = quorl::presetFromText (quorl::presetToText (preset));
        ASSERT_TRUE (reread.has_value());
        EXPECT_EQ (reread->values, preset.values);
    }
    EXPECT_EQ (quorl::findFactoryPreset ("No Such Preset"), nullptr);
}

// Position matters as well as name: a new factory preset has to go after these sixteen, and the
// five shaping parameters of the old ones must stay at their defaults.
TEST (FactoryPresets, TheSixteenOfEarlierReleasesComeFirstAndShapeNoRoom)
{
    const char* const earlier[] = { "Tape Hall Vocals",      "Glacier Pad Wash",         "Shipyard Drone",
                                    "Grain Silo Choir",      "Subway Dub Chords",        "Alley Slapback Guitar",
                                    "Skate Bowl Snare",      "Boiler Room Crunch Drums", "Motel Bathroom Vocal",
                                    "Vinyl Booth Keys",      "Closet Cassette Guitar",   "Bucket Drums",
                                    "Coffee Can Radio",      "Tin Can Phone Call",       "Music Box in a Tin",
                                    "Matchbox Lo-Fi Loop" };
    const auto& presets = quorl::factoryPresets();
    // Strictly more, which keeps the index below in range and leaves at least one preset for the
    // second loop.
    ASSERT_GT (presets.size(), std::size (earlier));
    for (size_t i = 0; i < std::size (earlier); ++i)
    {
        SCOPED_TRACE (earlier[i]);
        EXPECT_EQ (presets[i].name, earlier[i]);
        for (const char* id : { "start", "reverse", "decay", "damping", "size" })
            EXPECT_EQ (presets[i].values.at (id), defaultOf (id)) << id;
    }
    // Those after them show the shaping off.
    for (size_t i = std::size (earlier); i < presets.size(); ++i)
    {
        bool shaped = false;
        // One of the five off its default is enough.
        for (const char* id : { "start", "reverse", "decay", "damping", "size" })
            shaped = shaped || presets[i].values.at (id) != defaultOf (id);
        EXPECT_TRUE (shaped) << presets[i].name;
    }
}

TEST (FactoryPresets, TheReadmeListsEachInMenuOrderWithItsRoom)
{
    juce::StringArray expected, listed;
    // The space value is a whole room number, so it can be used as an index into the display
    // names.
    for (const auto& preset : quorl::factoryPresets())
        expected.add (preset.name + " | " + quorl::roomDisplayNames[(int) preset.values.at ("space")]);
    for (const auto& line : juce::StringArray::fromLines (juce::File (QUORL_README).loadFileAsString()))
    {
        // A row such as "| Name | Room |" starts with the separator, so cell 0 is empty, cell 1
        // holds the name and cell 2 the room.
        const auto cells = juce::StringArray::fromTokens (line, "|", "");
        // Rows of other tables, headings and rules are dropped because their first cell is no
        // factory preset. The lookup ignores case, but the README's own spelling is added, so the
        // comparison below still catches a difference in case.
        if (line.startsWith ("| ") && cells.size() >= 3 && quorl::findFactoryPreset (cells[1].trim()) != nullptr)
            listed.add (cells[1].trim() + " | " + cells[2].trim());
    }
    // Lists and not sets, so a row in the wrong place fails as well as one that is absent or
    // doubled.
    EXPECT_EQ (listed, expected) << "the README's presets should read:\n" << expected.joinIntoString ("\n");
}

TEST (UserPresetFolder, FollowsXdgDataHomeWhenItIsAbsolute)
{
    quorl::test::ScopedEnvironment restore ("XDG_DATA_HOME");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Only an absolute path counts. The tilde is not expanded here, since that is the shell's
    // work, so "~/data" is treated as relative, and an empty value as if none were set.
    const std::pair<const char*, juce::File> cases[] = {
        { "/srv/data", juce::File ("/srv/data/Olvane/Quorl/Presets") },
        { "relative/data", home.getChildFile (".local/share/Olvane/Quorl/Presets") },
        { "~/data", home.getChildFile (".local/share/Olvane/Quorl/Presets") },
        { "", home.getChildFile (".local/share/Olvane/Quorl/Presets") },
    };
    for (const auto& [value, expected] : cases)
    {
        setenv ("XDG_DATA_HOME", value, 1);
        EXPECT_EQ (quorl::userPresetFolder(), expected) << value;
    }
    // Unset differs from empty for getenv, which then returns null, so it needs a check of its
    // own.
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (quorl::userPresetFolder(), home.getChildFile (".local/share/Olvane/Quorl/Presets"));
}

// These rules are stricter than Linux file systems need; they also rule out characters that
// Windows does not allow, so a preset file can be moved between systems.
TEST (UserPresets, NamesThatCannotBeFileNamesAreRefused)
{
    const char* refused[] = { "",          "   ",       "Vocals/Hall", "..",    "a..b",    ".hidden", "back\\slash",
                              "tab\there", "new\nline", "colon:",      "star*", "quote\"", "pipe|",   "angle<" };
    for (const char* name : refused)
        EXPECT_TRUE (quorl::checkPresetName (name).failed()) << name;
    // 201 characters is too long even though each character is allowed.
    EXPECT_TRUE (quorl::checkPresetName (juce::String::repeatedString ("a", 201)).failed());
    for (const char* name : { "Tape Hall Vocals", "Drums (room 2)", "Café 50% wet", "v1.2 mix" })
        EXPECT_TRUE (quorl::checkPresetName (juce::CharPointer_UTF8 (name)).wasOk()) << name;

    PresetFolder dir;
    quorl::UserPresets presets (dir.folder);
    // The name is checked before anything is written: the path would lead out of the folder, and a
    // refused save must not even create the folder, as the next line shows.
    EXPECT_TRUE (presets.save (presetOf ("../escape", {})).failed());
    EXPECT_FALSE (dir.folder.exists());
}

TEST (UserPresets, SaveListRenameRemove)
{
    PresetFolder dir;
    quorl::UserPresets presets (dir.folder);
    // The folder does not exist yet; listing it gives no entries and no error.
    EXPECT_TRUE (presets.list().empty());

    // The spaces around the name are dropped, as the clash with "Warm room" two lines below
    // depends on.
    ASSERT_TRUE (presets.save (presetOf ("  warm Room ", { { "reverb", 20.0f } })).wasOk());
    ASSERT_TRUE (presets.save (presetOf ("Airy", { { "reverb", 80.0f } })).wasOk());
    ASSERT_TRUE (presets.save (presetOf ("Warm room", { { "reverb", 30.0f } })).wasOk()); // replaces "warm Room"
    // Cut off after the root's name, so it cannot be read, but its file name still gives it a
    // place in the list.
    ASSERT_TRUE (dir.folder.getChildFile ("broken.quorlpreset").replaceWithText ("<QuorlPreset"));

    auto entries = presets.list();
    // Three and not four: the third save took the place of the first. Sorting ignores case, since
    // "broken" would otherwise come after "Warm room".
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].name, "Airy");
    EXPECT_EQ (entries[1].name, "broken");
    EXPECT_FALSE (entries[1].preset.has_value());
    EXPECT_EQ (entries[2].name, "Warm room");
    // The file takes the spelling of the later save, so replacing also means that "warm
    // Room.quorlpreset" is gone.
    EXPECT_EQ (entries[2].file, dir.folder.getChildFile ("Warm room.quorlpreset"));
    ASSERT_TRUE (entries[2].preset.has_value());
    EXPECT_EQ (entries[2].preset->values.at ("reverb"), 30.0f);
    // Only reverb was given when saving; the default comes in at the latest when the file is read.
    EXPECT_EQ (entries[2].preset->values.at ("lofi"), defaultOf ("lofi"));

    EXPECT_TRUE (presets.rename (entries[0].file, "warm ROOM").failed()); // taken
    EXPECT_TRUE (presets.rename (entries[0].file, "a/b").failed());
    // The path lies beside the folder and not in it, so it names no preset of this folder.
    EXPECT_TRUE (presets.rename (dir.folder.getSiblingFile ("Airy.quorlpreset"), "Elsewhere").failed());
    ASSERT_TRUE (presets.rename (entries[0].file, "Zephyr").wasOk());
    ASSERT_TRUE (presets.rename (entries[2].file, "WARM ROOM").wasOk()); // a change of case alone
    ASSERT_TRUE (presets.rename (entries[1].file, "Mended").wasOk());    // damaged files move as they are

    // Listed again because the entries above still hold the old file paths.
    entries = presets.list();
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].name, "Mended");
    EXPECT_EQ (entries[1].name, "WARM ROOM");
    EXPECT_EQ (entries[2].name, "Zephyr");
    // A rename rewrites the name inside the file as well as the file's own name, and the value on
    // the next line must come through unchanged.
    EXPECT_TRUE (entries[2].file.loadFileAsString().contains ("name=\"Zephyr\""));
    EXPECT_EQ (entries[2].preset->values.at ("reverb"), 80.0f);

    EXPECT_TRUE (presets.remove (dir.folder.getSiblingFile ("Zephyr.quorlpreset")).failed());
    ASSERT_TRUE (presets.remove (entries[0].file).wasOk());
    // The file is gone by now; removing it again is reported as a failure and not passed over.
    EXPECT_TRUE (presets.remove (entries[0].file).failed());
    EXPECT_EQ (presets.list().size(), 2u);
}

TEST (UserPresets, ARenameToAnotherPresetsNameInAnyCaseIsRefusedAndTouchesNoFile)
{
    // "warm" copied in by hand beside "Warm", as a folder that tells case apart allows.
    PresetFolder dir;
    quorl::UserPresets presets (dir.folder);
    ASSERT_TRUE (presets.save (presetOf ("Warm", { { "reverb", 20.0f } })).wasOk());
    ASSERT_TRUE (presets.save (presetOf ("Cold", { { "reverb", 40.0f } })).wasOk());
    // This needs a file system that tells case apart; on another one both names mean the same file
    // and the count of three below would fail.
    ASSERT_TRUE (presets.fileFor ("Warm").copyFileTo (presets.fileFor ("warm")));
    // A value of its own, 60 instead of 20, lets the comparison show if one of the two files were
    // overwritten with the other.
    ASSERT_TRUE (
        presets.fileFor ("warm").replaceWithText (quorl::presetToText (presetOf ("warm", { { "reverb", 60.0f } }))));

    // Maps file names to whole texts, so that a changed name, a lost file and an altered content
    // all make two snapshots differ.
    const auto contents = [&]
    {
        std::map<juce::String, juce::String> texts;
        for (const auto& entry : presets.list())
            texts[entry.file.getFileName()] = entry.file.loadFileAsString();
        return texts;
    };
    const auto before = contents();
    ASSERT_EQ (before.size(), 3u);

    // The pairs cover a name taken in the same case and in another, and a preset that has a twin:
    // "Warm" to "WARM" would be a mere change of case if "warm" did not exist. The last also has
    // spaces, which must be dropped before names are compared.
    const struct
    {
        const char* from;
        const char* to;
    } clashes[] = {
        { "Cold", "warm" }, { "Cold", "WARM" }, { "Warm", "warm" }, { "Warm", "WARM" }, { "warm", " Warm " }
    };
    for (const auto& clash : clashes)
    {
        SCOPED_TRACE (juce::String (clash.from) + " to " + clash.to);
        const auto renamed = presets.rename (presets.fileFor (clash.from), clash.to);
        EXPECT_TRUE (renamed.failed());
        EXPECT_TRUE (renamed.getErrorMessage().contains ("already exists")) << renamed.getErrorMessage();
        // Taken anew after each refusal, so a rename that writes first and fails later is caught
        // at the pair that caused it.
        EXPECT_EQ (contents(), before);
    }

    // Its own name in another case is no clash.
    ASSERT_TRUE (presets.rename (presets.fileFor ("Cold"), "COLD").wasOk());
    // The old spelling must be gone, so the change of case is a move and does not leave a copy
    // behind.
    EXPECT_FALSE (presets.fileFor ("Cold").exists());
    EXPECT_TRUE (presets.fileFor ("COLD").loadFileAsString().contains ("name=\"COLD\""));
    EXPECT_EQ (presets.list().size(), 3u);
}
