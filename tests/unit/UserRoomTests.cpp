// The user's own rooms: files of every format, rate and channel count load; bad files give the editor's
// message; the room plays at the built-in rooms' level; a saved state carries the room and plays it the
// same without its file; crossfading it in allocates nothing on the audio thread; the tail covers it.
// Damaged files are refused with their reason, or read as exactly the audio they hold.
#include "OfflinePlayer.h"
#include "files/FileNames.h"
#include "state/StateBytes.h"
#include "rooms/RoomFormats.h"
#include "rooms/RoomResponses.h"
#include "rooms/UserRoom.h"
#include "rooms/UserRoomRate.h"
#include "support/AllocationGuard.h"
#include "support/DamagedAudioFiles.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace quorl;

namespace
{
// The order matters: extension() uses the enumerator's value as an index into its table.
enum class Format
{
    wav,
    aiff,
    flac,
    ogg
};

// The return after the switch is reached only by a value outside the enum, and gives a null
// format.
std::unique_ptr<juce::AudioFormat> makeFormat (Format format)
{
    switch (format)
    {
    case Format::wav:
        return std::make_unique<juce::WavAudioFormat>();
    case Format::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case Format::flac:
        return std::make_unique<juce::FlacAudioFormat>();
    case Format::ogg:
        return std::make_unique<juce::OggVorbisAudioFormat>();
    }
    return {};
}

// The names stand in the order of Format, so a format added there needs its entry at the same
// place here. The leading dot is part of the name; the test-name generator below steps over it.
const char* extension (Format format)
{
    const char* names[] = { ".wav", ".aiff", ".flac", ".ogg" };
    return names[(int) format];
}

// A room-like response: `silence` frames of nothing, then decaying noise.
juce::AudioBuffer<float> decayingNoise (int channels, int frames, double sampleRate, int silence = 0)
{
    auto audio = makeNoise (channels, frames, 7, 0.8f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (
                c, i,
                i < silence ? 0.0f : audio.getSample (c, i) * (float) std::exp (-(i - silence) / (0.15 * sampleRate)));
    return audio;
}

// Gives each test a folder of its own under the temporary directory. The random suffix keeps runs
// at the same time apart, and TearDown removes the folder with whatever the test left in it.
class UserRoomFiles : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Returns an empty File when the codec cannot write this combination of rate, channels and
    // bits, so a caller sees the failure as a file that does not exist.
    juce::File write (const juce::String& name, Format format, const juce::AudioBuffer<float>& audio, double sampleRate,
                      int bits = 24) const
    {
        const auto target = file (name);
        // A FileOutputStream on an existing file appends to it. Tests that write "room.wav" again
        // and again in a loop would otherwise read back the first room.
        target.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        const auto codec = makeFormat (format);
        // Vorbis takes a quality index, not bits; its middle setting.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            codec->createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(),
                                    format == Format::ogg ? 16 : bits, {}, format == Format::ogg ? 5 : 0));
        if (writer == nullptr)
            return {};
        // The writer owns the stream only once it has been created. Releasing it after the null
        // check avoids both deleting it twice on success and leaking it on failure.
        stream.release();
        // The writer is destroyed as the function returns, which completes the header and closes
        // the file before the caller reads it.
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return target;
    }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        // JUCE deletes a file replaced with no data.
        file (name).deleteFile();
        // create() leaves a file of zero bytes, so the empty case is tested as an empty file and
        // not as a missing one.
        if (bytes.isEmpty())
            file (name).create();
        else
            file (name).replaceWithData (bytes.getData(), bytes.getSize());
        return file (name);
    }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("quorl-user-rooms-" + juce::String::toHexString (juce::Random().nextInt64()));
};

//==============================================================================
struct FileCase
{
    Format format;
    double sampleRate;
    int channels;
};

class UserRoomFormats : public UserRoomFiles, public ::testing::WithParamInterface<FileCase>
{
};

// Each case writes a quarter of a second that starts with 100 silent frames and expects the loader
// to cut exactly those. At 22050 Hz that is 5512 frames written and 5412 kept. Rate and channel
// count must come back as written, because loading does not convert them.
TEST_P (UserRoomFormats, LoadsTrimmedAtItsOwnRateAndChannels)
{
    const auto c = GetParam();
    constexpr int silence = 100;
    const int frames = (int) (0.25 * c.sampleRate);
    const auto written = write ("room" + juce::String (extension (c.format)), c.format,
                                decayingNoise (c.channels, frames, c.sampleRate, silence), c.sampleRate);
    ASSERT_TRUE (written.existsAsFile());

    const auto load = readUserRoom (written);
    ASSERT_NE (load.room, nullptr) << load.error;
    EXPECT_EQ (load.error, "");
    EXPECT_EQ (load.room->fileName, written.getFileName());
    EXPECT_EQ (load.room->originalPath, written.getFullPathName());
    EXPECT_EQ (load.room->sampleRate, c.sampleRate);
    EXPECT_EQ (load.room->response.getNumChannels(), c.channels);
    if (c.format == Format::ogg) // lossy: its noise before the onset may be loud enough to keep
    {
        EXPECT_GE (load.room->response.getNumSamples(), frames - silence);
        EXPECT_LE (load.room->response.getNumSamples(), frames);
    }
    else
        EXPECT_EQ (load.room->response.getNumSamples(), frames - silence);
    // The loudest sample over all channels must be at 1.0 after loading, whatever level the file
    // was written at.
    EXPECT_FLOAT_EQ (load.room->response.getMagnitude (0, load.room->response.getNumSamples()), 1.0f);
}

// Every combination is covered: four formats, four rates and three channel counts make 48 cases.
std::vector<FileCase> everyFileCase()
{
    std::vector<FileCase> cases;
    for (auto format : { Format::wav, Format::aiff, Format::flac, Format::ogg })
        for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
            for (int channels : { 1, 2, 4 })
                cases.push_back ({ format, rate, channels });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (FourFormatsFourRatesMonoStereoAndTrueStereo, UserRoomFormats,
                          ::testing::ValuesIn (everyFileCase()),
                          [] (const auto& info)
                          {
                              // The names have to be unique and made of letters, digits and
                              // underscores for GoogleTest. The dot is skipped with + 1, which
                              // gives for example "wav22050Mono".
                              const auto& c = info.param;
                              return juce::String (extension (c.format) + 1).toStdString() +
                                     std::to_string ((int) c.sampleRate) +
                                     (c.channels == 1 ? "Mono" : c.channels == 2 ? "Stereo" : "TrueStereo");
                          });

//==============================================================================
juce::MemoryBlock wavBytes (const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    // The writer owns the stream that fills this block. Both must be gone before the block is
    // returned, because only then is the header complete and the block trimmed to what was
    // written; the inner scope sees to that.
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (bytes, false), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

struct BadFile
{
    const char* name;
    // A function and not the bytes themselves, so that each file is built only when its turn
    // comes. Those that capture by reference use the room declared at the top of the test.
    std::function<juce::MemoryBlock()> bytes;
    const char* message; // the start of what the editor shows
};

TEST_F (UserRoomFiles, BadFilesGiveTheEditorsMessage)
{
    const auto room = decayingNoise (2, 4800, 48000.0);
    // Every case has one thing wrong with it. "long.wav" has 240001 frames at 8 kHz, a single
    // frame over 30 s, so it tests the limit itself and not just some very long file.
    const std::vector<BadFile> cases = {
        { "empty.wav", [] { return juce::MemoryBlock(); }, "not an audio file" },
        { "text.wav", [] { return juce::MemoryBlock ("just some words, not audio", 26); }, "not an audio file" },
        { "cut-in-its-header.wav",
          [&]
          {
              // Thirty bytes hold the 12 of the RIFF header, the 8 of the first chunk's header and
              // 10 of the 52 bytes that chunk claims. The file therefore ends inside its first
              // chunk, before any format is known.
              auto b = wavBytes (room, 48000, 24);
              b.setSize (30);
              return b;
          },
          "cannot be read: its 'JUNK' chunk claims 52 bytes, more than the file holds" },
        { "no-frames.wav", [] { return wavBytes (juce::AudioBuffer<float> (2, 0), 48000, 24); },
          "cannot be read: it holds no audio" },
        { "silent.wav",
          []
          {
              juce::AudioBuffer<float> a (2, 4800);
              a.clear();
              return wavBytes (a, 48000, 24);
          },
          "silent" },
        { "nan.wav",
          []
          {
              juce::AudioBuffer<float> a (1, 4800);
              a.clear();
              // An ordinary sample beside the NaN keeps the file from being all zeros otherwise.
              // It is written with 32 bits because that is floating point in a WAV, and integer
              // samples could not carry a NaN.
              a.setSample (0, 100, 0.5f);
              a.setSample (0, 200, std::numeric_limits<float>::quiet_NaN());
              return wavBytes (a, 48000, 32);
          },
          "cannot be read: it holds samples that are not numbers" },
        { "infinite.wav",
          []
          {
              juce::AudioBuffer<float> a (1, 480);
              a.clear();
              // Every other sample is zero, so the infinity must be reported for what it is and
              // not lead to the message for silence.
              a.setSample (0, 10, std::numeric_limits<float>::infinity());
              return wavBytes (a, 48000, 32);
          },
          "cannot be read: it holds samples that are not numbers" },
        { "long.wav", [] { return wavBytes (decayingNoise (1, 8000 * 30 + 1, 8000.0), 8000, 16); },
          "longer than 30 s" },
        { "slow.wav", [] { return wavBytes (decayingNoise (1, 400, 4000.0), 4000, 16); },
          "cannot be read: a rate of 4000 Hz" },
        { "odd-rate.wav", [] { return wavBytes (decayingNoise (1, 400, 128768.0), 128768, 16); },
          "cannot be read: a rate of 128768.00 Hz" },
        { "three-channels.wav", [] { return wavBytes (decayingNoise (3, 400, 48000.0), 48000, 16); },
          "cannot be read: 3 channels (mono, stereo or true stereo only)" },
        { "surround.wav", [] { return wavBytes (decayingNoise (6, 400, 48000.0), 48000, 16); },
          "cannot be read: 6 channels (mono, stereo or true stereo only)" },
        { "five-channels.flac",
          []
          {
              juce::MemoryBlock bytes;
              std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
                  new juce::MemoryOutputStream (bytes, false), 48000, 5, 24, {}, 0));
              writer->writeFromAudioSampleBuffer (decayingNoise (5, 400, 48000.0), 0, 400);
              // The block is returned by name, so the writer has to finish the FLAC stream before
              // the return and not after it.
              writer.reset();
              return bytes;
          },
          "cannot be read: 5 channels (mono, stereo or true stereo only)" },
        { "huge-header.wav",
          [&]
          {
              // A LIST chunk before the audio that claims four gigabytes.
              auto b = wavBytes (room, 48000, 16);
              // The size is little-endian: f0 ff ff ff reads as 0xfffffff0, the 4294967280 bytes
              // in the expected message.
              const char list[] = { 'L', 'I', 'S', 'T', '\xf0', '\xff', '\xff', '\xff' };
              // Offset 12 is just behind "RIFF", the size and "WAVE", where the first chunk
              // begins. The reader meets the false size before it reaches the format or the audio.
              b.insert (list, sizeof (list), 12);
              return b;
          },
          "cannot be read: its 'LIST' chunk claims 4294967280 bytes" },
    };

    for (const auto& c : cases)
    {
        const auto load = readUserRoom (writeBytes (c.name, c.bytes()));
        EXPECT_EQ (load.room, nullptr) << c.name;
        EXPECT_TRUE (load.error.startsWith (c.message)) << c.name << ": " << load.error;
    }
    // The missing file is never written, so it stands outside the table, and its message is
    // compared whole.
    EXPECT_EQ (readUserRoom (file ("missing.wav")).error, "cannot be read: there is no such file");
}

TEST_F (UserRoomFiles, WhatRoundsToNothingAtTheEndIsDropped)
{
    auto audio = decayingNoise (2, 9600, 48000.0);
    // The decay is cut off at frame 4800, where its envelope is still at about half: exp (-4800 /
    // 7200) is 0.51. The end of the room is thus clear, and only the tiny sample at frame 6000
    // could extend it.
    audio.clear (4800, 4800);
    audio.setSample (1, 6000, 1.0e-9f); // below half a step of 24 bits
    // Written as 32-bit floats, since a 24-bit file would already have rounded the tiny sample to
    // zero and the loader would have nothing to drop.
    const auto load = readUserRoom (write ("tail.wav", Format::wav, audio, 48000.0, 32));
    ASSERT_NE (load.room, nullptr) << load.error;
    EXPECT_EQ (load.room->response.getNumSamples(), 4800);
}

TEST_F (UserRoomFiles, AFileIsReadAsWhatItHoldsWhateverItsName)
{
    const auto flac = write ("room.flac", Format::flac, decayingNoise (2, 4800, 44100.0), 44100.0);
    // The content stays FLAC while the extension now says WAV, so a reader chosen by the extension
    // would fail on it.
    ASSERT_TRUE (flac.moveFileTo (file ("room.wav")));
    const auto load = readUserRoom (file ("room.wav"));
    ASSERT_NE (load.room, nullptr) << load.error;
    EXPECT_EQ (load.room->response.getNumSamples(), 4800);
}

TEST_F (UserRoomFiles, TheSavedAudioDecodesToTheSameSamples)
{
    for (double rate : { 8000.0, 44100.0, 384000.0 })
        for (int channels : { 1, 2, 4 })
        {
            // 32-bit float in, so that the 24-bit rounding is the loader's own.
            const auto load = readUserRoom (
                write ("room.wav", Format::wav, decayingNoise (channels, (int) (rate * 0.1), rate), rate, 32));
            ASSERT_NE (load.room, nullptr) << load.error;
            const auto flac = encodeUserRoomAudio (*load.room);
            // The name and the path are only passed along to the decoded room; this test compares
            // the audio, so "a" and "b" will do.
            const auto back = decodeUserRoomAudio (flac.getData(), flac.getSize(), "a", "b");
            ASSERT_NE (back.room, nullptr) << back.error;
            EXPECT_EQ (back.room->sampleRate, rate);
            ASSERT_EQ (back.room->response.getNumChannels(), channels);
            ASSERT_EQ (back.room->response.getNumSamples(), load.room->response.getNumSamples());
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ (std::memcmp (back.room->response.getReadPointer (c), load.room->response.getReadPointer (c),
                                        sizeof (float) * (size_t) back.room->response.getNumSamples()),
                           0)
                    << rate << " Hz, channel " << c;
        }
}

TEST (UserRoomRate, ResamplesToTheSessionsRateKeepingTheLength)
{
    UserRoom room;
    room.sampleRate = 96000.0;
    room.response = decayingNoise (2, 96000, 96000.0);
    const auto at48 = userRoomResponseAt (room, 48000.0);
    // The length is checked twice: against the function that predicts it, and against the plain
    // number, 96000 * 48000 / 96000 = 48000. Both could not be wrong in the same way unnoticed.
    EXPECT_EQ (at48.getNumSamples(), userRoomFramesAt (96000, 96000.0, 48000.0));
    EXPECT_EQ (at48.getNumSamples(), 48000);
    EXPECT_EQ (at48.getNumChannels(), 2);
    // Half the samples, and of white noise's band the lower half is kept: a quarter of the energy.
    const auto energy = [] (const juce::AudioBuffer<float>& b)
    {
        // The first channel alone is summed, which is enough for a ratio between two versions of
        // the same noise.
        double sum = 0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += b.getSample (0, i) * b.getSample (0, i);
        return sum;
    };
    EXPECT_NEAR (energy (at48) / energy (room.response), 0.25, 0.015);
}

//==============================================================================
double rms (const juce::AudioBuffer<float>& audio)
{
    // Averages the power over all channels together, so the buffer needs at least one channel and
    // one frame.
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return std::sqrt (sum / (audio.getNumChannels() * audio.getNumSamples()));
}

// Two seconds of noise through a room, all wet, with its tail.
juce::AudioBuffer<float> wetNoise (OfflinePlayer& player)
{
    // The reverb fully up and the noise parameter at zero leave the room to set the level. Both
    // players in a comparison pass through this same setup, so a difference in level comes from
    // the room and how it was loaded.
    player.set ("reverb", 100.0f);
    player.set ("noise", 0.0f);
    player.prepare ({ 48000.0, 512, 2, true });
    return player.play (makeNoise (2, 96000, 3), 48000);
}

TEST_F (UserRoomFiles, ARoomMadeFromABuiltInRoomsFilePlaysWithinThreeDecibelsOfIt)
{
    // Short, long, mono and stereo rooms, at 44.1, 48 and 96 kHz.
    for (int room : { 0, 2, 12, 14, 22, 27, 28 })
    {
        OfflinePlayer builtIn;
        builtIn.set ("space", (float) room);
        const double builtInLevel = rms (wetNoise (builtIn));

        const auto& format = assets::irFormats[room];
        // The built-in response is decoded, written at its own rate and loaded as any user's file
        // would be. The loader's own levelling is therefore part of what is compared.
        const auto load =
            readUserRoom (write ("room.wav", Format::wav, decodeRoomResponse (room), (double) format.sampleRate, 24));
        ASSERT_NE (load.room, nullptr) << load.error;
        OfflinePlayer user;
        user.getProcessor().getRoomChoice().useUserRoom (load.room);
        const double userLevel = rms (wetNoise (user));

        // A positive figure means the user's room is louder. The 3 dB allowed either way let the
        // ratio of the two levels lie between about 0.71 and 1.41.
        const double difference = juce::Decibels::gainToDecibels (userLevel / builtInLevel);
        std::printf ("room %d: built-in %.2f dBFS RMS, as a user's room %.2f dBFS RMS\n", room,
                     juce::Decibels::gainToDecibels (builtInLevel), juce::Decibels::gainToDecibels (userLevel));
        EXPECT_LT (std::abs (difference), 3.0) << roomDisplayNames[room];
    }
}

//==============================================================================
std::shared_ptr<const UserRoom> roomOf (double rate, double seconds, int channels = 2)
{
    auto room = std::make_shared<UserRoom>();
    room->fileName = "Test Room.wav";
    room->originalPath = "/nowhere/Test Room.wav";
    room->sampleRate = rate;
    room->response = decayingNoise (channels, (int) (rate * seconds), rate);
    // As a state gives it back: 24-bit samples.
    const auto flac = encodeUserRoomAudio (*room);
    return decodeUserRoomAudio (flac.getData(), flac.getSize(), room->fileName, room->originalPath).room;
}

// The sizes are compared first, so that memcmp never runs past the shorter buffer. The comparison
// is of bits, so even a zero of the other sign counts as a difference.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Reads the bytes as a room twice, with the allocator filling new memory differently each time, so that
// a sample the decoder never wrote shows up as two different rooms.
std::pair<UserRoomLoad, UserRoomLoad> loadTwice (const juce::MemoryBlock& bytes)
{
    const auto load = [&bytes] ([[maybe_unused]] int fill)
    {
#if defined(__GLIBC__)
        // With M_PERTURB set, glibc fills new memory with the complement of this byte: 0x5a gives
        // 0xa5 and the other way round. With another C library both reads run alike, and the pair
        // shows only that reading is repeatable.
        mallopt (M_PERTURB, fill);
#endif
        // The stream reads straight from the caller's block without a copy, which holds because
        // the block outlives the call.
        auto result = readUserRoom (std::make_unique<juce::MemoryInputStream> (bytes, false), "room", "/rooms/room");
#if defined(__GLIBC__)
        // Zero turns the filling off again, so the rest of the test program allocates as usual.
        mallopt (M_PERTURB, 0);
#endif
        return result;
    };
    auto first = load (0x5a);
    return { std::move (first), load (0xa5) };
}

TEST (UserRoomDamagedFiles, AreRefusedWithTheirReasonOrReadAsExactlyTheAudioTheyHold)
{
    // Names and paths are left out of the comparison, since the damaged and the intact bytes are
    // loaded under different ones.
    const auto sameRoom = [] (const UserRoom& a, const UserRoom& b)
    { return a.sampleRate == b.sampleRate && sameSamples (a.response, b.response); };
    for (const auto& c : test::damagedAudioFiles())
    {
        SCOPED_TRACE (c.name);
        const auto [first, second] = loadTwice (c.bytes);
        EXPECT_EQ (second.error, first.error);
        if (first.room != nullptr && second.room != nullptr)
        {
            EXPECT_TRUE (sameRoom (*first.room, *second.room)) << "decoded twice, two different rooms";
        }
        // A case either names its refusal or carries an intact file with the same audio. The
        // refusal is compared whole, so a file turned away for another reason than its own damage
        // fails too.
        if (c.refusal.isNotEmpty())
        {
            EXPECT_EQ (first.room, nullptr);
            EXPECT_EQ (first.error, c.refusal);
            continue;
        }
        // The reference goes through the same loader, so trimming, levelling and rounding are the
        // same on both sides and only the damage can make a difference.
        const auto intact = readUserRoom (std::make_unique<juce::MemoryInputStream> (c.sameRoomAs, false), "r", "r");
        ASSERT_NE (intact.room, nullptr) << intact.error;
        // A wrongly refused file is reported without leaving the loop, so the remaining cases
        // still run; the branch also keeps the null room from being dereferenced.
        if (first.room == nullptr)
        {
            ADD_FAILURE() << "refused: " << first.error;
        }
        else
        {
            EXPECT_TRUE (sameRoom (*first.room, *intact.room)) << "another room than the audio it holds";
        }
    }
}

TEST (UserRoomState, ARestoredStatePlaysTheSameRoomWithoutItsFile)
{
    OfflinePlayer original;
    // The room is at 44.1 kHz and the session at 48 kHz, so the restored player must also arrive
    // at exactly the same resampled response.
    original.getProcessor().getRoomChoice().useUserRoom (roomOf (44100.0, 1.5));
    original.set ("length", 70.0f);
    const auto state = original.saveState();
    original.prepare ({ 48000.0, 256, 2, true });
    const auto played = original.play (makeNoise (2, 48000, 5), 96000);

    OfflinePlayer restored;
    restored.restoreState (state);
    const auto status = restored.getProcessor().getRoomChoice().getUserRoomStatus();
    EXPECT_EQ (status.state, quorl::UserRoomStatus::State::ready);
    EXPECT_EQ (status.name, "Test Room.wav");
    EXPECT_TRUE (status.playing);
    // Nothing exists at this path, so the restored samples can only have come from the state.
    EXPECT_EQ (restored.getProcessor().getRoomChoice().getUserRoom()->originalPath, "/nowhere/Test Room.wav");
    restored.prepare ({ 48000.0, 256, 2, true });
    EXPECT_TRUE (sameSamples (played, restored.play (makeNoise (2, 48000, 5), 96000)));
    // And it saves as it was saved; the status tells what the room adds to it.
    EXPECT_EQ (restored.saveState(), state);
    // The room makes up nearly all of the state, so the size the status gives for it must come
    // within 2 KB of the whole.
    EXPECT_NEAR (restored.getProcessor().getRoomChoice().getUserRoomStatus().savedKilobytes, (double) state.getSize() / 1024.0, 2.0);
}

TEST (UserRoomState, AStateWithoutAUserRoomIsWhatItWasBefore)
{
    OfflinePlayer fresh;
    const auto before = fresh.saveState();
    fresh.getProcessor().getRoomChoice().useUserRoom (roomOf (48000.0, 0.2));
    // Shows that the room really changes the state; without this the equality after removing it
    // would prove nothing.
    EXPECT_NE (fresh.saveState(), before);
    fresh.getProcessor().getRoomChoice().removeUserRoom();
    EXPECT_EQ (fresh.saveState(), before);
    EXPECT_EQ (fresh.getProcessor().getRoomChoice().getUserRoomStatus().state, quorl::UserRoomStatus::State::none);
}

TEST (UserRoomState, AVersionThatKnowsNoUserRoomRestoresTheParametersAndIgnoresIt)
{
    OfflinePlayer player;
    player.set ("reverb", 35.0f);
    player.set ("space", 12.0f);
    player.getProcessor().getRoomChoice().useUserRoom (roomOf (48000.0, 0.2));
    const auto saved = player.saveState();

    // What 1.7.0's setStateInformation does with the bytes: the checks, then the tree to JUCE as it is.
    const auto tree = parameterTreeFromStateBytes (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (tree.isValid());
    OfflinePlayer older;
    // The tree goes straight into the parameters and past the processor's own restoring, so the
    // room inside it is never decoded. The parameters must still come out right with that extra
    // element present.
    older.getProcessor().apvts.replaceState (tree);
    EXPECT_FLOAT_EQ (older.get ("reverb"), 35.0f);
    EXPECT_FLOAT_EQ (older.get ("space"), 12.0f);
    EXPECT_EQ (older.getProcessor().getRoomChoice().getUserRoom(), nullptr);
}

TEST (UserRoomState, ABuiltInRoomChosenKeepsTheUserRoomInTheStateButNotPlaying)
{
    OfflinePlayer player;
    player.getProcessor().getRoomChoice().useUserRoom (roomOf (48000.0, 0.2));
    // Choosing a built-in room stops the user's room without discarding it. The state has to carry
    // both facts: the audio, and that it was not playing.
    player.getProcessor().getRoomChoice().playBuiltInRoom();
    OfflinePlayer restored;
    restored.restoreState (player.saveState());
    EXPECT_NE (restored.getProcessor().getRoomChoice().getUserRoom(), nullptr);
    EXPECT_FALSE (restored.getProcessor().getRoomChoice().getUserRoomStatus().playing);
}

TEST (UserRoomState, ADamagedUserRoomIsDroppedAndTheRestLoads)
{
    OfflinePlayer player;
    player.set ("reverb", 35.0f);
    player.getProcessor().getRoomChoice().useUserRoom (roomOf (48000.0, 0.2));
    const auto saved = player.saveState();
    // The first 8 bytes are the header that copyXmlToBinary puts before the XML text.
    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 8);
    const auto audio = text.fromFirstOccurrenceOf ("flac=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    // Makes sure that the attribute was found and is longer than the 64 characters it is cut to
    // below, so every replacement really changes the state.
    ASSERT_GT (audio.length(), 100);

    auto longRoom = std::make_shared<UserRoom>();
    longRoom->sampleRate = 8000.0;
    // This room is 31 s long and is encoded directly, without the loader that would refuse a file
    // of that length. The decoder has to apply the limit itself.
    longRoom->response = decayingNoise (1, 8000 * 31, 8000.0);
    const auto longFlac = encodeUserRoomAudio (*longRoom);

    // Each entry fails at a later step than the one before: the text does not decode, the decoded
    // bytes are not FLAC, the FLAC ends early, the audio is too long. The 64 characters kept in
    // the third are still valid Base64 and give 48 bytes, 6 more than the FLAC marker and its
    // first metadata block take.
    const std::vector<std::pair<const char*, juce::String>> damage = {
        { "not base64", "@@@@ not base64 @@@@" },
        { "not FLAC", juce::Base64::toBase64 ("RIFF1234WAVEfmt ", 16) },
        { "cut short", audio.substring (0, 64) },
        { "longer than 30 s", juce::Base64::toBase64 (longFlac.getData(), longFlac.getSize()) },
    };
    for (const auto& [what, replacement] : damage)
    {
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text.replace (audio, replacement)), state);
        OfflinePlayer restored;
        // The player already has a room when the damaged state arrives. The null expected below
        // means that this earlier room goes as well, instead of playing on under a state it does
        // not belong to.
        restored.getProcessor().getRoomChoice().useUserRoom (roomOf (48000.0, 0.1));
        restored.restoreState (state);
        EXPECT_EQ (restored.getProcessor().getRoomChoice().getUserRoom(), nullptr) << what;
        EXPECT_FALSE (restored.getProcessor().getRoomChoice().getUserRoomStatus().playing) << what;
        EXPECT_FLOAT_EQ (restored.get ("reverb"), 35.0f) << what;
    }
}

//==============================================================================
juce::String stateText (const juce::MemoryBlock& state)
{
    return juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + xmlStateHeaderSize,
                                   (int) state.getSize() - xmlStateHeaderSize);
}

// The reverse of stateText: it puts the binary header back before the XML, so an edited tree can
// be restored like any saved state.
juce::MemoryBlock stateOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return state;
}

std::shared_ptr<const UserRoom> roomNamed (const juce::String& name, double seconds)
{
    // roomOf gives a room that is const, so a copy is made to be renamed. The copy has the same
    // samples, already rounded to 24 bits.
    auto room = std::make_shared<UserRoom> (*roomOf (48000.0, seconds));
    room->fileName = name;
    room->originalPath = "/rooms/" + name;
    return room;
}

// The USERROOM element a state saved with `room` holds.
std::unique_ptr<juce::XmlElement> savedRoomElement (std::shared_ptr<const UserRoom> room)
{
    OfflinePlayer player;
    player.getProcessor().getRoomChoice().useUserRoom (std::move (room));
    const auto xml = juce::parseXML (stateText (player.saveState()));
    // The child belongs to the parsed tree, which ends with this function, so a copy is handed
    // out.
    return std::make_unique<juce::XmlElement> (*xml->getChildByName ("USERROOM"));
}

TEST (UserRoomState, OfTwoUserRoomsTheFirstThatDecodesIsKeptAndSavedAlone)
{
    auto first = savedRoomElement (roomNamed ("First.wav", 0.2));
    auto second = savedRoomElement (roomNamed ("Second.wav", 0.3));
    // The damaged element is a copy of the first and still bears its name. If it were kept by
    // mistake, the name would be "First.wav" and not the "Second.wav" expected.
    auto damaged = std::make_unique<juce::XmlElement> (*first);
    damaged->setAttribute ("flac", damaged->getStringAttribute ("flac").substring (0, 64));

    struct Case
    {
        const char* what;
        // These pointers only borrow the elements above, which live until the end of the test.
        std::vector<const juce::XmlElement*> rooms;
        const char* kept;
    };
    const Case cases[] = {
        { "two rooms", { first.get(), second.get() }, "First.wav" },
        { "a damaged one first", { damaged.get(), second.get() }, "Second.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OfflinePlayer base;
        base.set ("reverb", 35.0f);
        auto xml = juce::parseXML (stateText (base.saveState()));
        // addChildElement takes ownership of what it is given, and the same element is used in
        // several cases, so each tree gets its own copy.
        for (const auto* room : c.rooms)
            xml->addChildElement (new juce::XmlElement (*room));

        OfflinePlayer opened;
        opened.restoreState (stateOf (*xml));
        ASSERT_NE (opened.getProcessor().getRoomChoice().getUserRoom(), nullptr);
        EXPECT_EQ (opened.getProcessor().getRoomChoice().getUserRoom()->fileName, c.kept);
        EXPECT_FLOAT_EQ (opened.get ("reverb"), 35.0f);
        const auto saved = opened.saveState();
        // The first and the last position agree when there is exactly one element, and also when
        // there is none, with both at -1. Reopening the state below rules out the second.
        EXPECT_EQ (stateText (saved).indexOf ("<USERROOM"), stateText (saved).lastIndexOf ("<USERROOM"))
            << "one room saved";

        OfflinePlayer reopened;
        reopened.restoreState (saved);
        ASSERT_NE (reopened.getProcessor().getRoomChoice().getUserRoom(), nullptr);
        EXPECT_EQ (reopened.getProcessor().getRoomChoice().getUserRoom()->fileName, c.kept);
        // Saving again gives the same bytes, so a state that was once reduced to one room stays as
        // it is.
        EXPECT_EQ (reopened.saveState(), saved);
    }
}

TEST (UserRoomState, AFileNameThatIsNotUtf8ReadsBackAsTheSameName)
{
    // File systems take any bytes in a name: Latin-1 "café", a lone continuation byte, a cut sequence.
    const char rawName[] = "caf\xe9 \x80 \xe2\x82.wav";
    const auto name = stringFromBytes (rawName, std::strlen (rawName));
    ASSERT_EQ (std::strcmp (name.toRawUTF8(), rawName), 0) << "names carry their bytes";
    // The length of 7 counts bytes: the \xfc is a single one, the Latin-1 form of a letter that
    // takes two in UTF-8. The path is thus no valid UTF-8 even before the name is appended.
    const auto path = stringFromBytes ("/m\xfcsik/", 7) + name;

    OfflinePlayer player;
    auto room = std::make_shared<UserRoom> (*roomOf (48000.0, 0.2));
    room->fileName = name;
    room->originalPath = path;
    player.getProcessor().getRoomChoice().useUserRoom (room);
    const auto saved = player.saveState();
    EXPECT_TRUE (parameterTreeFromStateBytes (saved.getData(), (int) saved.getSize()).isValid())
        << "the state stays what every version reads";

    OfflinePlayer restored;
    restored.restoreState (saved);
    ASSERT_NE (restored.getProcessor().getRoomChoice().getUserRoom(), nullptr);
    // strcmp on the raw bytes is the strict test here, since a comparison by characters would
    // depend on how the invalid ones are read.
    EXPECT_EQ (std::strcmp (restored.getProcessor().getRoomChoice().getUserRoom()->fileName.toRawUTF8(), rawName), 0);
    EXPECT_EQ (std::strcmp (restored.getProcessor().getRoomChoice().getUserRoom()->originalPath.toRawUTF8(), path.toRawUTF8()), 0);
    EXPECT_EQ (restored.saveState(), saved);
    // What a version reading only the text shows: each stray byte as U+FFFD.
    const auto xml = juce::parseXML (stateText (saved));
    // Four replacement characters are expected: one for e9, one for 80, and one for each of the
    // two bytes of the sequence that was cut short.
    EXPECT_EQ (xml->getChildByName ("USERROOM")->getStringAttribute ("file"),
               juce::String::fromUTF8 ("caf\xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd.wav"));

    // A name in UTF-8 is saved as it always was: the file name and the path as they are, nothing more.
    OfflinePlayer plain;
    plain.getProcessor().getRoomChoice().useUserRoom (roomNamed (juce::String::fromUTF8 ("\xc3\x89glise \xe2\x98\x83.wav"), 0.2));
    const auto plainXml = juce::parseXML (stateText (plain.saveState()));
    const auto* plainRoom = plainXml->getChildByName ("USERROOM");
    ASSERT_NE (plainRoom, nullptr);
    // The count would rise if a name that is valid UTF-8 were also saved in a second form.
    EXPECT_EQ (plainRoom->getNumAttributes(), 4);
    EXPECT_EQ (plainRoom->getStringAttribute ("file"), juce::String::fromUTF8 ("\xc3\x89glise \xe2\x98\x83.wav"));
}

//==============================================================================
TEST (UserRoomPlaying, CrossfadesInLiveWithoutAllocatingOnTheAudioThread)
{
    OfflinePlayer player ({ 48000.0, 64, 2, false });
    auto& processor = player.getProcessor();
    juce::AudioBuffer<float> block (2, 64);
    const auto noise = makeNoise (2, 64, 9);

    processor.getRoomChoice().useUserRoom (roomOf (96000.0, 2.0));
    long heapCalls = 0;
    bool crossfaded = false;
    // With the pause after each block the loop gives up after at least 10 s, and the expectation
    // on `crossfaded` then fails instead of the test hanging.
    for (int i = 0; i < 20000 && ! crossfaded; ++i)
    {
        // The block is overwritten by playing, so it is refilled each time. This happens outside
        // the guard's scope, and the copy reuses the block's memory.
        block.makeCopyOf (noise, true);
        {
            // The counts must be read before the scope closes, because the guard that keeps them
            // ends there. Only what happens around the call to play is counted.
            const test::AllocationGuard guard;
            player.play (block);
            heapCalls += guard.allocations() + guard.deallocations();
        }
        const auto& roomPlayer = processor.getRoomPlayer();
        // Both conditions are needed: the user's room can be the current one while the fade into
        // it is still running.
        crossfaded = roomPlayer.getCurrentRoom().isUserRoom() && ! roomPlayer.isCrossfading();
        // A block of 64 frames lasts 1.33 ms, but the loop plays it as fast as it can. The pause
        // gives other threads time to get the room ready.
        if (! crossfaded)
            std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    EXPECT_TRUE (crossfaded);
    EXPECT_EQ (heapCalls, 0);
}

TEST (UserRoomPlaying, TheTailCoversTheUserRoomWhileItPlays)
{
    OfflinePlayer player ({ 44100.0, 512, 2, true });
    auto& processor = player.getProcessor();
    const double builtInTail = processor.getTailLengthSeconds();
    processor.getRoomChoice().useUserRoom (roomOf (96000.0, 20.0, 1));
    // The tail must hold the whole 20 s of the room, yet exceed it by less than the tail reported
    // before the room was there. Adding the built-in room's tail on top would break the upper
    // limit.
    EXPECT_GE (processor.getTailLengthSeconds(), 20.0);
    EXPECT_LT (processor.getTailLengthSeconds(), 20.0 + builtInTail);

    // A host moving "space" plays the built-in room it names.
    player.set ("space", 27.0f);
    // The switch shows in the status at once, before a block has been played; the player itself
    // follows with the block below.
    EXPECT_FALSE (processor.getRoomChoice().getUserRoomStatus().playing);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    player.play (block);
    EXPECT_EQ (processor.getRoomPlayer().getCurrentRoom().builtInIndex(), 27);
    processor.getRoomChoice().playUserRoom();
    for (int i = 0; i < 20; ++i) // offline, a request so soon after another waits for the pacing interval
        player.play (block);
    // The 20 blocks above come to about 0.23 s of audio at 44.1 kHz, within which the room has to
    // be back.
    EXPECT_TRUE (processor.getRoomPlayer().getCurrentRoom().isUserRoom());
}

TEST_F (UserRoomFiles, ALoadRunsInTheBackgroundAndAFailedOneLeavesTheRoomPlaying)
{
    OfflinePlayer player ({ 48000.0, 512, 2, false });
    auto& processor = player.getProcessor();
    // Polls for at least 5 s at most and then returns whatever the status is. A load that hangs
    // shows up as a wrong state in the expectations and does not block the test.
    const auto waitWhileLoading = [&]
    {
        for (int i = 0; i < 1000 && processor.getRoomChoice().getUserRoomStatus().state == quorl::UserRoomStatus::State::loading; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return processor.getRoomChoice().getUserRoomStatus();
    };

    processor.getRoomChoice().loadUserRoom (write ("Hall.flac", Format::flac, decayingNoise (2, 9600, 48000.0), 48000.0));
    auto status = waitWhileLoading();
    EXPECT_EQ (status.state, quorl::UserRoomStatus::State::ready);
    EXPECT_EQ (status.name, "Hall.flac");
    EXPECT_TRUE (status.playing);

    processor.getRoomChoice().loadUserRoom (writeBytes ("Broken.wav", juce::MemoryBlock ("nothing", 7)));
    status = waitWhileLoading();
    EXPECT_EQ (status.state, quorl::UserRoomStatus::State::failed);
    EXPECT_EQ (status.message, "not an audio file");
    // After a failure the status describes two things at once: the state and the message belong to
    // the file that failed, the name and `playing` to the room that is still there.
    EXPECT_EQ (status.name, "Hall.flac");
    EXPECT_TRUE (status.playing);
    ASSERT_NE (processor.getRoomChoice().getUserRoom(), nullptr);
    EXPECT_EQ (processor.getRoomChoice().getUserRoom()->fileName, "Hall.flac");
}
// Waits, at most `seconds`, while the user's room is loading.
quorl::UserRoomStatus statusAfterLoading (const QuorlAudioProcessor& processor, double seconds = 10.0)
{
    // A deadline on the clock and not a number of turns, since a sleep may last longer than asked.
    // When it passes, the caller gets a status that still says loading.
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (processor.getRoomChoice().getUserRoomStatus().state == quorl::UserRoomStatus::State::loading &&
           juce::Time::getMillisecondCounterHiRes() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    return processor.getRoomChoice().getUserRoomStatus();
}

TEST_F (UserRoomFiles, ARestoredStateKeepsItsRoomWhenALoadStillReadingFinishes)
{
    // Long enough to be still reading when the state is restored just after it was asked for.
    const auto slow = write ("Long Hall.wav", Format::wav, decayingNoise (2, 96000 * 29, 96000.0), 96000.0);
    OfflinePlayer player ({ 48000.0, 512, 2, false });
    auto& processor = player.getProcessor();
    // The first load runs undisturbed, to measure how long this machine takes for it. The room is
    // then removed, so nothing but the second load could bring the name "Long Hall.wav" back.
    auto started = juce::Time::getMillisecondCounterHiRes();
    processor.getRoomChoice().loadUserRoom (slow);
    ASSERT_EQ (statusAfterLoading (processor).name, "Long Hall.wav");
    const double loadSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    processor.getRoomChoice().removeUserRoom();

    OfflinePlayer saved;
    saved.getProcessor().getRoomChoice().useUserRoom (roomNamed ("Saved.wav", 0.2));
    const auto state = saved.saveState();

    processor.getRoomChoice().loadUserRoom (slow);
    // The restore comes while the load asked for just before may still be reading. The later
    // request has to win, and the status must say ready at once, not wait for the load that was
    // overtaken.
    player.restoreState (state);
    EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().state, quorl::UserRoomStatus::State::ready);
    // However long the load then takes, it finishes (or is dropped) well within thrice the first one's time.
    started = juce::Time::getMillisecondCounterHiRes();
    // If the first load took 0.4 s, this watches for 1.7 s. The name is checked every few
    // milliseconds, so the saved room must hold for the whole time and not merely be back at the
    // end.
    while (juce::Time::getMillisecondCounterHiRes() - started < 3000.0 * loadSeconds + 500.0)
    {
        ASSERT_EQ (processor.getRoomChoice().getUserRoom()->fileName, "Saved.wav");
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_EQ (processor.getRoomChoice().getUserRoomStatus().state, quorl::UserRoomStatus::State::ready);
    // The load that was overtaken must not have left anything behind in what is saved, either.
    EXPECT_EQ (player.saveState(), state);
}

// A FIFO that nothing writes to: opening it to read blocks, as a read from a stalled network mount does.
// Opened for writing on destruction, or after `releaseAfter`, so that no read waits on it past the test.
class StalledFile
{
public:
    StalledFile (const juce::File& path, double releaseAfterSeconds) : file (path)
    {
        // mkfifo returns 0 on success. A constructor cannot use ASSERT, so the result is kept for
        // the test to check.
        created = mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
        // The thread uses the mutex, the condition and the flag, so it is started in the
        // constructor's body, after every member has been initialised.
        watchdog = std::thread (
            [this, releaseAfterSeconds]
            {
                std::unique_lock<std::mutex> lock (mutex);
                // Returns as soon as `done` is set, or when the time is up. The time limit matters
                // when a reader is stuck so that the test never reaches the destructor.
                released.wait_for (lock, std::chrono::duration<double> (releaseAfterSeconds), [this] { return done; });
                // Readers blocked in open() get the FIFO, and then its end.
                const int writer = open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
                // The FIFO stays open for a moment so that readers waiting in open() get through.
                // Closing it then gives them the end of the file. Opened for both reading and
                // writing, it does not wait for a reader itself.
                std::this_thread::sleep_for (std::chrono::milliseconds (200));
                if (writer >= 0)
                    close (writer);
            });
    }

    ~StalledFile()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Set under the mutex, so the change cannot fall between the thread's check of the
            // flag and its going to sleep, where the notification would be lost.
            done = true;
        }
        released.notify_all();
        // The thread uses the other members, so it must have ended before they are destroyed.
        watchdog.join();
    }

    bool created = false;

private:
    const juce::File file;
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::thread watchdog;
};

TEST_F (UserRoomFiles, AReadThatNeverFinishesHoldsUpNeitherTheNextLoadNorTheInstancesEnd)
{
    const auto hall = write ("Hall.flac", Format::flac, decayingNoise (2, 9600, 48000.0), 48000.0);
    // The 20 s are far longer than the 5 s allowed for the next load and the 1 s allowed for the
    // end, so neither can pass merely because the FIFO was released.
    const StalledFile stalled (file ("Stalled.wav"), 20.0);
    ASSERT_TRUE (stalled.created);

    // Held by pointer, so that the destruction can be started at a chosen moment and timed.
    auto processor = std::make_unique<QuorlAudioProcessor>();
    processor->getRoomChoice().loadUserRoom (file ("Stalled.wav"));
    // Asked for while the first read is stuck in open(). If loads shared one thread and waited for
    // each other, the hall would not be ready in time.
    processor->getRoomChoice().loadUserRoom (hall);
    const auto status = statusAfterLoading (*processor, 5.0);
    EXPECT_EQ (status.state, quorl::UserRoomStatus::State::ready);
    EXPECT_EQ (status.name, "Hall.flac");

    processor->getRoomChoice().loadUserRoom (file ("Stalled.wav"));
    std::this_thread::sleep_for (std::chrono::milliseconds (20)); // its read has started
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Two reads are blocked now, the one from the start and the one just begun. A destructor that
    // joined their threads would take until the FIFO is released.
    processor.reset();
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    std::printf ("the instance went in %.4f s with two reads stalled\n", seconds);
    EXPECT_LT (seconds, 1.0);
}
} // namespace

// A saved room's FLAC that says nothing of its length and holds no frame the decoder keeps (found by
// fuzzing) is no room: it is refused, never an empty room that plays silence.
TEST (UserRoomState, SavedAudioWithoutAFrameIsRefused)
{
    static const unsigned char flac[] = {
        0x66, 0x4c, 0x61, 0x43, 0x00, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10, 0x00, 0x00, 0x07,
        0xb6, 0x00, 0x07, 0xb6, 0x0b, 0xb8, 0x03, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x03, 0xc0, 0xaf, 0xc9, 0x94, 0x37, 0xf2, 0xf5, 0xd2, 0xed, 0x21, 0xbc,
        0x2b, 0x3c, 0x08, 0x39, 0x96, 0x50, 0x84, 0x00, 0x00, 0x44, 0x20, 0x00, 0x00, 0xd0,
        0xdb, 0x1c, 0x0f, 0x2f, 0x2a, 0xb8, 0x82, 0xce, 0x82, 0x45, 0x55, 0x99, 0x5e, 0x00,
        0xb7, 0x45,
    };
    const auto load = decodeUserRoomAudio (flac, sizeof (flac), "fuzzed.wav", "/fuzzed.wav");
    // The pointer has to be null as well as the error set: a room without frames would pass a
    // check for null and then count as loaded.
    EXPECT_EQ (load.room, nullptr);
    EXPECT_TRUE (load.error.startsWith ("cannot be read")) << load.error;
}
