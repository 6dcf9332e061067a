// Files handed over as an unlucky or hostile user hands them over: a FIFO, a device, a link to one, a
// socket or a folder where a file is expected, and documents that declare a DTD, through the renderer
// (run as its users run it) and the plug-in's own code paths. Each case ends within seconds and within
// bounded memory, with its documented outcome: refused with one line and its exit status, listed as
// damaged, or left alone.
#include "OfflinePlayer.h"
#include "editor/UserRoomFiles.h"
#include "files/RegularFiles.h"
#include "files/SettingsFile.h"
#include "presets/Presets.h"
#include "state/StateBytes.h"
#include "support/BoundedProcess.h"
#include "support/HostileXml.h"
#include "support/TemporaryPresetFolder.h"
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
using quorl::test::BoundedRun;
namespace hostileXml = quorl::test::hostileXml;

// Each case of a table must end within this, in the slowest (sanitized) build, and stay within this much
// memory; the renderer plays a short input in a fraction of both.
constexpr double secondsPerCase = QUORL_SANITIZED ? 60.0 : 10.0;
constexpr double megabytesPerCase = QUORL_SANITIZED ? 512.0 : 256.0;
constexpr double addressSpaceMegabytes = 1024.0;

enum class Special
{
    fifo,
    device,
    linkToDevice,
    socket,
    folder
};

struct SpecialFile
{
    const char* what;
    Special kind;
};

const SpecialFile specialFiles[] = { { "a FIFO", Special::fifo },
                                     { "/dev/zero", Special::device },
                                     { "a link to /dev/zero", Special::linkToDevice },
                                     { "a socket", Special::socket },
                                     { "a folder", Special::folder } };

// Within a folder a file has a name: the device itself stays where it is, and a link to it stands in.
const SpecialFile namedSpecialFiles[] = { { "a FIFO", Special::fifo },
                                          { "a link to /dev/zero", Special::linkToDevice },
                                          { "a socket", Special::socket },
                                          { "a folder", Special::folder } };

// Makes `kind` at `path` and gives its path (/dev/zero for the device itself).
juce::File makeSpecial (Special kind, const juce::File& path)
{
    const auto name = path.getFullPathName().toStdString();
    switch (kind)
    {
    case Special::fifo:
        EXPECT_EQ (mkfifo (name.c_str(), 0600), 0) << name;
        return path;
    case Special::device:
        return juce::File ("/dev/zero");
    case Special::linkToDevice:
        EXPECT_EQ (symlink ("/dev/zero", name.c_str()), 0) << name;
        return path;
    case Special::socket:
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT (name.size(), sizeof (address.sun_path)) << name;
        std::strncpy (address.sun_path, name.c_str(), sizeof (address.sun_path) - 1);
        const int s = socket (AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ (bind (s, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0) << name;
        close (s); // the socket's file stays
        return path;
    }
    case Special::folder:
        EXPECT_TRUE (path.createDirectory().wasOk() && quorl::isFolder (path));
        return path;
    }
    return path;
}

// Removes whatever is at `path`, a folder with what it holds too. (JUCE's deleteRecursively takes a socket
// for a folder, and leaves it.)
void removeAll (const juce::File& path)
{
    std::error_code ignored;
    std::filesystem::remove_all (path.getFullPathName().toStdString(), ignored);
}

// A reader still blocked on a FIFO is let go: a writer opening the FIFO and closing it again hands it
// the end of the file.
void releaseFifo (const juce::File& fifo)
{
    const int writer = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        close (writer);
}

// Runs `read` on a thread of its own and says whether it ended within the time a case has. A read
// still waiting then on `fifo` is let go, so that the test fails rather than hangs.
template <typename Read> bool endsInTime (Read&& read, const juce::File& fifo = {})
{
    auto ended = std::async (std::launch::async, std::forward<Read> (read));
    if (ended.wait_for (std::chrono::duration<double> (secondsPerCase)) == std::future_status::ready)
        return true;
    while (ended.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
        if (fifo != juce::File())
            releaseFifo (fifo);
    return false;
}

class HostileFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { removeAll (folder); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Half a second of a decaying tone.
    juce::File writeInput (const juce::String& name) const
    {
        juce::AudioBuffer<float> audio (2, 24000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.4f * (float) std::sin (0.05 * i * (c + 1)) * std::exp (-i / 6000.0f));
        const auto target = file (name);
        target.getParentDirectory().createDirectory();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return target;
    }

    juce::File writeText (const juce::String& name, const std::string& text) const
    {
        const auto target = file (name);
        target.getParentDirectory().createDirectory();
        EXPECT_TRUE (target.replaceWithData (text.data(), text.size()));
        return target;
    }

    // The renderer, as its users run it, under the bounds every case has; it must have ended by itself.
    static BoundedRun render (const juce::StringArray& args)
    {
        juce::StringArray command{ QUORL_RENDER_PATH };
        command.addArray (args);
        command.add ("--quiet");
        const auto run = quorl::test::runBounded (command, secondsPerCase, addressSpaceMegabytes);
        EXPECT_FALSE (run.timedOut) << "still running after " << secondsPerCase << " s";
        EXPECT_EQ (run.signal, 0) << "ended by signal " << run.signal << ": " << run.output;
        EXPECT_LT (run.peakMegabytes, megabytesPerCase);
        return run;
    }

    static int countLines (const juce::String& text)
    {
        return text.trim().isEmpty() ? 0 : juce::StringArray::fromLines (text.trim()).size();
    }

    quorl::test::TemporaryPresetFolder homes; // user presets and settings live here, and the renderer's too
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("quorl-hostile-" + juce::String::toHexString (juce::Random().nextInt()));
};

//==============================================================================
TEST_F (HostileFiles, SpecialFilesTheRendererIsGivenAreRefusedAtOnceWithOneLine)
{
    const auto input = writeInput ("in.wav").getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    struct Place
    {
        const char* what;
        std::function<juce::StringArray (const juce::String&)> args;
        std::function<juce::String (const juce::String&)> message;
    };
    const Place places[] = {
        { "the input",
          [&] (const juce::String& p) {
              return juce::StringArray{ p, out };
          },
          [] (const juce::String& p) { return "cannot read '" + p + "': not a regular file"; } },
        { "--state",
          [&] (const juce::String& p) {
              return juce::StringArray{ input, out, "--state", p };
          },
          [] (const juce::String& p) { return "cannot read state file '" + p + "': not a regular file"; } },
        { "--preset",
          [&] (const juce::String& p) {
              return juce::StringArray{ input, out, "--preset", p };
          },
          [] (const juce::String& p) { return "cannot read the preset '" + p + "': not a regular file"; } },
        { "--ir",
          [&] (const juce::String& p) {
              return juce::StringArray{ input, out, "--ir", p };
          },
          [] (const juce::String& p) { return "'" + p + "': cannot be read: not a regular file"; } },
    };

    int made = 0;
    for (const auto& special : specialFiles)
        for (const auto& place : places)
        {
            SCOPED_TRACE (juce::String (special.what) + " as " + place.what);
            const auto path = makeSpecial (special.kind, file ("special-" + juce::String (++made) + ".wav"));
            const auto run = render (place.args (path.getFullPathName()));
            // A folder named as the one input is a mistaken command line (its files need --out-dir).
            const bool folderAsInput = special.kind == Special::folder && juce::String (place.what) == "the input";
            EXPECT_TRUE (run.exitedWith (folderAsInput ? 2 : 1)) << run.exitCode << ": " << run.output;
            EXPECT_TRUE (run.output.contains (folderAsInput ? "is a folder" : place.message (path.getFullPathName())))
                << run.output;
            EXPECT_EQ (countLines (run.output), 1) << run.output;
            EXPECT_FALSE (file ("out.wav").exists());
        }
}

TEST_F (HostileFiles, SpecialFilesInABatchFolderAreEachRefusedByNameAndTheOthersRendered)
{
    for (const auto& special : namedSpecialFiles)
    {
        SCOPED_TRACE (special.what);
        const auto batch = file ("batch");
        removeAll (batch);
        removeAll (file ("rendered"));
        writeInput ("batch/a.wav");
        const auto path = makeSpecial (special.kind, batch.getChildFile ("b.wav"));

        const auto run = render ({ batch.getFullPathName(), "--out-dir", file ("rendered").getFullPathName() });
        EXPECT_TRUE (file ("rendered/a.wav").existsAsFile());
        EXPECT_FALSE (file ("rendered/b.wav").exists());
        if (special.kind == Special::folder)
        {
            // A folder's subfolders are not rendered, whatever their names.
            EXPECT_TRUE (run.exitedWith (0)) << run.output;
            EXPECT_EQ (countLines (run.output), 0) << run.output;
            continue;
        }
        EXPECT_TRUE (run.exitedWith (3)) << run.exitCode << ": " << run.output;
        EXPECT_TRUE (run.output.contains ("cannot read '" + path.getFullPathName() + "': not a regular file"))
            << run.output;
        EXPECT_EQ (countLines (run.output), 1) << run.output;
    }
}

TEST_F (HostileFiles, SpecialFilesInThePresetFolderAreListedAsDamagedAndNeverRead)
{
    const auto presets = homes.getPresetFolder();
    ASSERT_TRUE (quorl::UserPresets (presets).save ({ "Good", quorl::factoryPresets()[0].values }).wasOk());
    for (const auto& special : namedSpecialFiles)
    {
        SCOPED_TRACE (special.what);
        const auto entry = presets.getChildFile ("Special.quorlpreset");
        removeAll (entry);
        const auto path = makeSpecial (special.kind, entry);
        const bool listed = special.kind != Special::folder;

        // The editor's list, as the preset bar asks for it when the window opens.
        std::vector<quorl::UserPresets::Entry> entries;
        EXPECT_TRUE (endsInTime ([&] { entries = quorl::UserPresets (presets).list(); },
                                 special.kind == Special::fifo ? path : juce::File()));
        ASSERT_EQ (entries.size(), listed ? 2u : 1u);
        EXPECT_TRUE (entries[0].preset.has_value()) << "Good";
        if (listed)
        {
            EXPECT_EQ (entries[1].name, "Special");
            EXPECT_FALSE (entries[1].preset.has_value()) << "damaged, never loaded";
        }

        const auto list = render ({ "--list-presets" });
        EXPECT_TRUE (list.exitedWith (0)) << list.output;
        EXPECT_EQ (list.output.contains ("damaged\tSpecial\t" + path.getFullPathName()), listed) << list.output;
        EXPECT_TRUE (list.output.contains ("user\tGood\t")) << list.output;

        const auto chosen = render (
            { writeInput ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--preset", "Special" });
        // A folder is no preset at all: an unknown name is a bad command line.
        EXPECT_TRUE (chosen.exitedWith (listed ? 1 : 2)) << chosen.output;
        EXPECT_TRUE (chosen.output.contains (listed ? "the user preset 'Special' is damaged" : "unknown preset"))
            << chosen.output;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (HostileFiles, DocumentsDeclaringADtdAreRefusedAsDamaged)
{
    const auto input = writeInput ("in.wav").getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    const auto presets = homes.getPresetFolder();
    ASSERT_TRUE (presets.createDirectory());
    int made = 0;
    for (const auto& declaration : hostileXml::declarations())
    {
        SCOPED_TRACE (declaration.what);
        const auto name = "hostile-" + juce::String (++made);
        const auto stateText = hostileXml::stateDocument (declaration);
        const auto stateBytes = hostileXml::stateBytes (stateText);
        const auto state = writeText (name + ".state", std::string (stateBytes.begin(), stateBytes.end()));
        const auto preset = writeText (name + ".quorlpreset", hostileXml::presetDocument (declaration));
        const auto inFolder = presets.getChildFile ("Hostile.quorlpreset");
        ASSERT_TRUE (preset.copyFileTo (inFolder));

        const auto fromState = render ({ input, out, "--state", state.getFullPathName() });
        EXPECT_TRUE (fromState.exitedWith (1)) << fromState.output;
        EXPECT_TRUE (
            fromState.output.contains ("'" + state.getFullPathName() + "' is not a saved Quorl state, or is damaged"))
            << fromState.output;

        const auto fromPreset = render ({ input, out, "--preset", preset.getFullPathName() });
        EXPECT_TRUE (fromPreset.exitedWith (1)) << fromPreset.output;
        EXPECT_TRUE (
            fromPreset.output.contains ("'" + preset.getFullPathName() + "' is not a Quorl preset, or is damaged"))
            << fromPreset.output;
        EXPECT_FALSE (file ("out.wav").exists());

        const auto list = render ({ "--list-presets" });
        EXPECT_TRUE (list.exitedWith (0)) << list.output;
        EXPECT_TRUE (list.output.contains ("damaged\tHostile\t" + inFolder.getFullPathName())) << list.output;

        // The plug-in's own readers: the preset bar's list, and a host restoring the state.
        const auto entries = quorl::UserPresets (presets).list();
        ASSERT_EQ (entries.size(), 1u);
        EXPECT_FALSE (entries[0].preset.has_value());
        QuorlAudioProcessor processor;
        processor.setStateInformation (stateBytes.data(), (int) stateBytes.size());
        EXPECT_FLOAT_EQ (quorl::getParameter (processor, "reverb"), 50.0f) << "nothing of it is restored";
        EXPECT_FLOAT_EQ (quorl::getParameter (processor, "space"), 0.0f);
    }
}

TEST_F (HostileFiles, APresetFileIsReadNoFurtherThanThePresetSizeLimit)
{
    // The same preset, padded after its end to the limit and one byte past it.
    const auto text = quorl::presetToText ({ "Padded", quorl::factoryPresets()[0].values }).toStdString() + "\n";
    const auto padded = [&] (size_t size) { return text + std::string (size - text.size(), ' '); };
    const auto atLimit = writeText ("AtLimit.quorlpreset", padded (64 * 1024));
    const auto pastLimit = writeText ("PastLimit.quorlpreset", padded (64 * 1024 + 1));
    EXPECT_TRUE (quorl::readPresetFile (atLimit).has_value());
    EXPECT_FALSE (quorl::readPresetFile (pastLimit).has_value());

    const auto run = render ({ writeInput ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--preset",
                               pastLimit.getFullPathName() });
    EXPECT_TRUE (run.exitedWith (1)) << run.output;
    EXPECT_TRUE (run.output.contains ("is not a Quorl preset, or is damaged")) << run.output;
}

// The plug-in reads a room file on a thread of its own: a special file fails that load at once, with
// the reason the editor shows, and the next load plays.
TEST_F (HostileFiles, ARoomFileThatIsNotARegularFileFailsItsLoadAtOnce)
{
    const auto room = writeInput ("Room.wav");
    int made = 0;
    for (const auto& special : specialFiles)
    {
        SCOPED_TRACE (special.what);
        quorl::OfflinePlayer player ({ 48000.0, 512, 2, false });
        auto& processor = player.getProcessor();
        const auto path = makeSpecial (special.kind, file ("special-room-" + juce::String (++made) + ".wav"));
        const auto waitWhileLoading = [&]
        {
            return endsInTime (
                [&]
                {
                    while (processor.getRoomChoice().getUserRoomStatus().state == quorl::UserRoomStatus::State::loading)
                        std::this_thread::sleep_for (std::chrono::milliseconds (2));
                },
                special.kind == Special::fifo ? path : juce::File());
        };

        processor.getRoomChoice().loadUserRoom (path);
        EXPECT_TRUE (waitWhileLoading());
        const auto failed = processor.getRoomChoice().getUserRoomStatus();
        EXPECT_EQ (failed.state, quorl::UserRoomStatus::State::failed);
        EXPECT_EQ (failed.message, "cannot be read: not a regular file");

        processor.getRoomChoice().loadUserRoom (room);
        EXPECT_TRUE (waitWhileLoading());
        EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().state, quorl::UserRoomStatus::State::ready);
        EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().name, "Room.wav");
    }
}

// The room browser's remembered folder: a settings file that cannot be read safely remembers nothing,
// and is left as it is (remembering another folder does not replace it).
TEST_F (HostileFiles, ASettingsFileThatCannotBeReadSafelyRemembersNothingAndIsKept)
{
    const auto settings = quorl::UserRoomFiles::settingsFile();
    ASSERT_TRUE (settings.isAChildOf (homes.getConfigHome()));
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    const auto remembered = file ("rooms");
    ASSERT_TRUE (remembered.createDirectory());

    struct Case
    {
        juce::String what;
        std::function<void()> make;
        bool isFifo = false;
    };
    std::vector<Case> cases;
    for (const auto& declaration : hostileXml::declarations())
        cases.push_back ({ declaration.what, [&, declaration]
                           {
                               const auto text = hostileXml::settingsDocument (
                                   declaration, "lastRoomFolder", remembered.getFullPathName().toStdString());
                               ASSERT_TRUE (settings.replaceWithData (text.data(), text.size()));
                           } });
    // JUCE parses a value holding XML again when it is asked for one.
    cases.push_back ({ "a value holding a declaration", [&]
                       {
                           ASSERT_TRUE (settings.replaceWithText (
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\" "
                               "val=\"&lt;!DOCTYPE a [ &lt;!ENTITY pad &quot;v&quot;&gt; &lt;!ENTITY a "
                               "&quot;xxxxx&amp;a;&quot;&gt; ]&gt;&lt;a b=&quot;&amp;a;&quot;/&gt;\"/>\n"
                               "  <VALUE name=\"lastRoomFolder\" val=\"" +
                               remembered.getFullPathName() +
                               "\"/>\n"
                               "</PROPERTIES>\n"));
                       } });
    for (const auto& special : namedSpecialFiles)
        cases.push_back (
            { special.what, [&, special] { makeSpecial (special.kind, settings); }, special.kind == Special::fifo });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeAll (settings);
        c.make();
        struct stat before = {};
        ASSERT_EQ (lstat (settings.getFullPathName().toRawUTF8(), &before), 0);
        const auto bytesBefore = S_ISREG (before.st_mode) ? settings.loadFileAsString() : juce::String();

        EXPECT_FALSE (quorl::checkSettingsFile (settings).isEmpty());
        std::optional<juce::File> last;
        EXPECT_TRUE (endsInTime (
            [&]
            {
                last = quorl::UserRoomFiles::lastFolder();
                quorl::UserRoomFiles::rememberFolder (folder);
            },
            c.isFifo ? settings : juce::File()));
        EXPECT_FALSE (last.has_value());

        struct stat after = {};
        ASSERT_EQ (lstat (settings.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (after.st_mode, before.st_mode);
        EXPECT_EQ (after.st_ino, before.st_ino);
        if (S_ISREG (after.st_mode))
        {
            EXPECT_EQ (settings.loadFileAsString(), bytesBefore);
        }
    }

    // A file as JUCE writes one, the standalone app's too (an audio setup held as XML, a state in
    // base64), is read.
    removeAll (settings);
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile written (settings, options);
        juce::XmlElement audioSetup ("DEVICESETUP");
        audioSetup.setAttribute ("deviceType", "ALSA");
        audioSetup.setAttribute ("audioOutputDeviceName", "<default> & \"more\"");
        written.setValue ("audioSetup", &audioSetup);
        juce::MemoryBlock state;
        QuorlAudioProcessor().getStateInformation (state);
        written.setValue ("filterState", state.toBase64Encoding());
        written.setValue ("lastRoomFolder", remembered.getFullPathName());
        ASSERT_TRUE (written.save());
    }
    EXPECT_EQ (quorl::checkSettingsFile (settings), "");
    ASSERT_TRUE (quorl::UserRoomFiles::lastFolder().has_value());
    EXPECT_EQ (*quorl::UserRoomFiles::lastFolder(), remembered);
    EXPECT_EQ (quorl::checkSettingsFile (file ("no-such.settings")), "") << "JUCE reads nothing there";
}

//==============================================================================
// The one way files are read: regular files only, bounded on the bytes read.
TEST_F (HostileFiles, OnlyRegularFilesAreReadAndLimitsCountTheBytesRead)
{
    const auto sixteen = writeText ("sixteen", "0123456789abcdef");
    const auto read = quorl::readRegularFile (sixteen, 16);
    EXPECT_EQ (read.error, "");
    EXPECT_EQ (read.bytes.toString(), "0123456789abcdef");
    EXPECT_EQ (quorl::readRegularFile (sixteen, 15).error, "it holds more than 15 bytes");
    EXPECT_EQ (quorl::readRegularFile (file ("missing"), 16).error, "there is no such file");
    EXPECT_EQ (quorl::readRegularFile (juce::File(), 16).error, "there is no such file");

    // A link to a regular file is read as that file.
    ASSERT_EQ (symlink (sixteen.getFullPathName().toRawUTF8(), file ("link").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (quorl::readRegularFile (file ("link"), 16).bytes.toString(), "0123456789abcdef");

    // Files in /proc are regular and report a size of 0: their bytes count, not the size.
    const auto proc = quorl::readRegularFile (juce::File ("/proc/self/status"), 64 * 1024);
    EXPECT_EQ (proc.error, "");
    EXPECT_TRUE (proc.bytes.toString().contains ("VmPeak"));
    EXPECT_EQ (quorl::readRegularFile (juce::File ("/proc/self/status"), 16).error, "it holds more than 16 bytes");

    int made = 0;
    for (const auto& special : specialFiles)
    {
        SCOPED_TRACE (special.what);
        const auto path = makeSpecial (special.kind, file ("special-" + juce::String (++made)));
        EXPECT_EQ (quorl::whyNotARegularFile (path), "not a regular file");
        quorl::FileBytes bytes;
        quorl::OpenedFile opened;
        EXPECT_TRUE (endsInTime (
            [&]
            {
                bytes = quorl::readRegularFile (path, 1024);
                opened = quorl::openRegularFile (path);
            },
            special.kind == Special::fifo ? path : juce::File()));
        EXPECT_EQ (bytes.error, "not a regular file");
        EXPECT_EQ (opened.error, "not a regular file");
        EXPECT_EQ (opened.stream, nullptr);
        EXPECT_EQ (quorl::isFolder (path), special.kind == Special::folder);
    }

    // Listed by name, all but the folder.
    const auto listed = quorl::entriesOtherThanFolders (folder, "special-*");
    EXPECT_EQ (listed.size(), 3) << "the FIFO, the link and the socket";
    EXPECT_FALSE (listed.contains (file ("special-5")));
}

TEST_F (HostileFiles, ARegularFilesStreamReadsAsJucesFileStreamDoes)
{
    std::vector<char> bytes (300000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) (i * 7);
    const auto source = file ("stream.bin");
    ASSERT_TRUE (source.replaceWithData (bytes.data(), bytes.size()));

    auto opened = quorl::openRegularFile (source);
    ASSERT_NE (opened.stream, nullptr) << opened.error;
    juce::FileInputStream juces (source);
    auto& ours = *opened.stream;
    EXPECT_EQ (ours.getTotalLength(), juces.getTotalLength());

    const std::pair<juce::int64, int> steps[] = { { 0, 100 }, { 250000, 70000 }, { 12, 1 }, { 299999, 10 } };
    for (const auto& [position, length] : steps)
    {
        SCOPED_TRACE (position);
        ASSERT_TRUE (ours.setPosition (position));
        ASSERT_TRUE (juces.setPosition (position));
        std::vector<char> a ((size_t) length), b ((size_t) length);
        EXPECT_EQ (ours.read (a.data(), length), juces.read (b.data(), length));
        EXPECT_EQ (a, b);
        EXPECT_EQ (ours.getPosition(), juces.getPosition());
        EXPECT_EQ (ours.isExhausted(), juces.isExhausted());
    }
}
} // namespace
