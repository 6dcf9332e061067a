// Quorl beside the convolution reverbs Debian ships (x42's zero-convolver, LSP Impulse Reverb), through
// lilv, in one run: every one plays the same response (Abandoned Shipyard's, as the build generates it)
// at 48 kHz, stereo in and out, wet only, and each measurement runs in a process of its own.
// Not a test: the figures depend on the machine. See the README's "Benchmarks".
#include "Machine.h"
#include "PeerHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using quorl::peers::PeerHost;

namespace
{
constexpr int blockSize = 64;
constexpr double budget = blockSize / PeerHost::sampleRate;
constexpr float soundingPeak = 1.0e-4f; // -80 dBFS: the reverb is heard
constexpr int furtherInstances = 15;

struct Options
{
    int repeats = 3;
    double pacedSeconds = 10.0;
    double flatOutAudioSeconds = 10.0;
    std::string response = QUORL_SHIPYARD_RESPONSE;
    std::string quorlBundle = QUORL_LV2_BUNDLE;
    std::string beforeBundle; // another build of Quorl's LV2 to measure beside this one, when given
    std::string peerFolder = "/usr/lib/lv2";
    bool x42Buffered = false;
    std::vector<std::string> only; // the peers to run beside Quorl, by the start of their names; all when empty
};

// A plug-in as the benchmark sets it up: its controls, wet only, and how it is given the response.
struct Subject
{
    std::string name, shortName, bundle, uri;
    std::map<std::string, float> controls;
    std::string pathProperty; // the state property the file is restored as; empty for Quorl's own room
    std::string package;      // the Debian package that brings it
};

std::vector<Subject> subjects (const Options& options)
{
    return {
        { "Quorl",
          "Quorl",
          options.quorlBundle,
          "https://olvane.audio/plugins/quorl",
          // Abandoned Shipyard, all wet, the shortest pre-delay; the rest as it opens.
          { { "space", 2.0f }, { "reverb", 100.0f }, { "predelay", 1.0f } },
          "",
          "" },
        { "x42 zero-convolver",
          "x42",
          options.peerFolder + "/zeroconvo.lv2",
          "http://gareus.org/oss/lv2/zeroconvolv#CfgStereo",
          // Without its buffered mode (a cycle of latency) unless asked: no latency, as Quorl.
          { { "buffered", options.x42Buffered ? 1.0f : 0.0f }, { "dry", -60.0f }, { "wet", 0.0f } },
          "http://gareus.org/oss/lv2/zeroconvolv#ir",
          "x42-plugins" },
        { "LSP Impulse Reverb",
          "LSP",
          options.peerFolder + "/lsp-plugins.lv2",
          "http://lsp-plug.in/plugins/lv2/impulse_reverb_stereo",
          // The file's first channel from the left input to the left output, its second right to right, as
          // Quorl plays a stereo room; its other two convolvers unused.
          { { "dry", 0.0f },
            { "wet", 1.0f },
            { "csf0", 1.0f },
            { "cst0", 0.0f },
            { "cim0", -100.0f },
            { "com0", -100.0f },
            { "csf1", 1.0f },
            { "cst1", 1.0f },
            { "cim1", 100.0f },
            { "com1", 100.0f },
            { "csf2", 0.0f },
            { "csf3", 0.0f } },
          // The first file's port, as the plug-in names it (its data files list another name).
          "http://lsp-plug.in/plugins/lv2/impulse_reverb_stereo/ports#ifn0",
          "lsp-plugins-lv2" },
    };
}

// The built-in rooms' responses as the build generates them, the longest first: sixteen instances of
// different rooms play the sixteen longest.
struct Room
{
    int index;
    std::string file;
};

std::vector<Room> roomsLongestFirst (const Options& options)
{
    const auto folder = options.response.substr (0, options.response.find_last_of ('/') + 1);
    std::vector<std::pair<long, Room>> found;
    for (int index = 0; index < 30; ++index)
    {
        char name[16];
        std::snprintf (name, sizeof (name), "ir%02d.wav", index);
        std::ifstream file (folder + name, std::ios::binary | std::ios::ate);
        if (file)
            found.push_back ({ (long) file.tellg(), { index, folder + name } });
    }
    std::stable_sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Room> rooms;
    for (const auto& [size, room] : found)
        rooms.push_back (room);
    return rooms;
}

// What one process measured of one plug-in, by name.
using Figures = std::map<std::string, double>;

// Seeded noise at about -15 dBFS, looped through by every instance.
class Noise
{
public:
    Noise() : left ((size_t) PeerHost::sampleRate), right (left.size())
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> sample (-0.3f, 0.3f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = sample (random);
            right[i] = sample (random);
        }
    }
    const float* leftAt (long cycle) const { return left.data() + offset (cycle); }
    const float* rightAt (long cycle) const { return right.data() + offset (cycle); }

private:
    size_t offset (long cycle) const { return (size_t) (cycle * blockSize) % (left.size() - blockSize); }
    std::vector<float> left, right;
};

double residentMiB()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[std::min (values.size() - 1, (size_t) (fraction * (double) values.size()))];
}

// The instances of one plug-in, played together on the calling thread, as a host plays its tracks.
class Session
{
public:
    Session (PeerHost& hostIn, const Subject& subjectIn, const Options& optionsIn)
        : host (hostIn), subject (subjectIn), options (optionsIn), plugin (host.plugin (subject.uri))
    {
        if (plugin == nullptr)
            throw std::runtime_error ("lilv finds no " + subject.uri + " in " + subject.bundle);
    }

    // `count` new instances, each given the response (Quorl plays its own room), as a host opens them in a
    // session: made, the state restored, activated. With `rooms`, the i-th new one plays rooms[i] instead
    // (Quorl its built-in room, the peers its file).
    void add (int count, const std::vector<Room>& rooms = {})
    {
        for (int i = 0; i < count; ++i)
        {
            auto controls = subject.controls;
            auto response = options.response;
            if (! rooms.empty())
            {
                const auto& room = rooms[(size_t) i % rooms.size()];
                if (controls.count ("space") != 0)
                    controls["space"] = (float) room.index;
                response = room.file;
            }
            auto instance = host.instantiate (plugin, controls);
            if (instance == nullptr)
                throw std::runtime_error ("lilv cannot make an instance of " + subject.name);
            if (! subject.pathProperty.empty() && ! instance->restorePath (subject.pathProperty, response))
                throw std::runtime_error (subject.name + " does not take the response as " + subject.pathProperty);
            instance->activate();
            instances.push_back (std::move (instance));
            sounded.push_back (false);
        }
    }

    size_t size() const { return instances.size(); }
    float latency() const { return instances.front()->latency(); }

    void cycle()
    {
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i]->run (blockSize, noise.leftAt (cycles), noise.rightAt (cycles));
            if (! sounded[i] && instances[i]->outputPeak (blockSize) > soundingPeak)
                sounded[i] = true;
        }
        ++cycles;
    }

    bool allSound() const
    {
        return std::all_of (sounded.begin(), sounded.end(), [] (bool s) { return s; });
    }

    // Cycles at real-time pace until every instance sounds; the time from `start` to the end of the cycle
    // in which the last one did, in ms, or nothing after 30 s.
    std::optional<double> playUntilAllSound (double start)
    {
        double deadline = quorl::bench::wallSeconds();
        while (! allSound())
        {
            if (quorl::bench::wallSeconds() - start > 30.0)
                return std::nullopt;
            cycle();
            deadline += budget;
            sleepUntil (deadline);
        }
        return 1000.0 * (quorl::bench::wallSeconds() - start);
    }

    void playFor (double seconds)
    {
        double deadline = quorl::bench::wallSeconds();
        for (const double end = deadline + seconds; deadline < end;)
        {
            cycle();
            deadline += budget;
            sleepUntil (deadline);
        }
    }

    // At real-time pace for `seconds`, beside a thread on the same schedule that only reads the clock.
    void playMeasured (double seconds, Figures& figures, const std::string& suffix)
    {
        std::atomic<bool> stop{ false };
        std::vector<double> clockLateness;
        double clockThreadCpu = 0.0;
        std::thread clock (
            [&]
            {
                quorl::bench::makeThisThreadRealTime();
                const double cpuStart = quorl::bench::threadCpuSeconds();
                clockLateness.reserve ((size_t) (seconds / budget) + 1000);
                double deadline = quorl::bench::wallSeconds();
                while (! stop)
                {
                    deadline += budget;
                    sleepUntil (deadline);
                    clockLateness.push_back (quorl::bench::wallSeconds() - deadline);
                }
                clockThreadCpu = quorl::bench::threadCpuSeconds() - cpuStart;
            });

        const bool realTime = quorl::bench::makeThisThreadRealTime();
        std::vector<double> blockTimes, lateness;
        blockTimes.reserve ((size_t) (seconds / budget) + 1);
        lateness.reserve (blockTimes.capacity());
        const double processStart = quorl::bench::processCpuSeconds(), threadStart = quorl::bench::threadCpuSeconds();
        const double stolenStart = quorl::bench::stolenSeconds();
        const double wallStart = quorl::bench::wallSeconds();
        double deadline = wallStart;
        for (const double end = wallStart + seconds; deadline < end;)
        {
            const double woke = quorl::bench::wallSeconds();
            lateness.push_back (woke - deadline);
            cycle();
            blockTimes.push_back (quorl::bench::wallSeconds() - woke);
            deadline += budget;
            sleepUntil (deadline);
        }
        const double wall = quorl::bench::wallSeconds() - wallStart;
        const double audioThreadCpu = quorl::bench::threadCpuSeconds() - threadStart;
        const double processCpu = quorl::bench::processCpuSeconds() - processStart;
        stop = true;
        clock.join();
        if (realTime)
            quorl::bench::restoreOrdinaryScheduling();

        figures["p999 block" + suffix] = percentile (blockTimes, 0.999) / budget;
        figures["worst block" + suffix] = percentile (blockTimes, 1.0) / budget;
        figures["p999 lateness" + suffix] = percentile (lateness, 0.999) / budget;
        figures["p999 clock lateness" + suffix] = percentile (clockLateness, 0.999) / budget;
        figures["audio thread cpu" + suffix] = audioThreadCpu / wall;
        figures["outside cpu" + suffix] = std::max (0.0, processCpu - audioThreadCpu - clockThreadCpu) / wall;
        figures["steal" + suffix] = 1000.0 * (quorl::bench::stolenSeconds() - stolenStart) / wall;
        figures["real time"] = realTime ? 1.0 : 0.0;
    }

    // As fast as the calling thread can, for `audioSeconds` of audio: CPU seconds of the whole process
    // per second of audio.
    double playFlatOut (double audioSeconds)
    {
        const long count = (long) (audioSeconds / budget);
        const double start = quorl::bench::processCpuSeconds();
        for (long i = 0; i < count; ++i)
            cycle();
        return (quorl::bench::processCpuSeconds() - start) / ((double) count * budget);
    }

private:
    static void sleepUntil (double wallSeconds)
    {
        const double now = quorl::bench::wallSeconds();
        if (wallSeconds > now)
            std::this_thread::sleep_for (std::chrono::duration<double> (wallSeconds - now));
    }

    PeerHost& host;
    const Subject& subject;
    const Options& options;
    const LilvPlugin* plugin;
    std::vector<std::unique_ptr<PeerHost::Instance>> instances;
    std::vector<bool> sounded;
    Noise noise;
    long cycles = 0;
};

// Everything measured of one plug-in, in this process.
Figures measure (const Subject& subject, const Options& options)
{
    Figures figures;
    PeerHost host ({ subject.bundle });
    Session session (host, subject, options);

    // One instance, from nothing to the reverb heard; what it holds once settled, its library included.
    const double residentBefore = residentMiB();
    const double firstAsked = quorl::bench::wallSeconds();
    session.add (1);
    const auto oneSounds = session.playUntilAllSound (firstAsked);
    if (! oneSounds)
        throw std::runtime_error (subject.name + " never sounded");
    figures["one sounds ms"] = *oneSounds;
    figures["latency"] = session.latency();
    session.playFor (1.0);
    const double residentOne = residentMiB();
    figures["memory first MiB"] = residentOne - residentBefore;

    session.playMeasured (options.pacedSeconds, figures, " 1");
    {
        // Held, not played, as a host holds a plug-in while its transport stands still.
        const double processStart = quorl::bench::processCpuSeconds(), threadStart = quorl::bench::threadCpuSeconds();
        const double wallStart = quorl::bench::wallSeconds();
        std::this_thread::sleep_for (std::chrono::seconds (3));
        figures["outside cpu idle"] = std::max (0.0, (quorl::bench::processCpuSeconds() - processStart) -
                                                         (quorl::bench::threadCpuSeconds() - threadStart)) /
                                      (quorl::bench::wallSeconds() - wallStart);
    }

    // Fifteen more asked at once, as a session opens or a template is applied, while the first plays on.
    const double furtherAsked = quorl::bench::wallSeconds();
    session.add (furtherInstances);
    figures["asking 15 ms"] = 1000.0 * (quorl::bench::wallSeconds() - furtherAsked);
    const auto allSound = session.playUntilAllSound (furtherAsked);
    if (! allSound)
        throw std::runtime_error (subject.name + ": not every instance sounded");
    figures["15 more sound ms"] = *allSound;
    session.playFor (1.0);
    figures["memory each more MiB"] = (residentMiB() - residentOne) / furtherInstances;

    session.playMeasured (options.pacedSeconds, figures, " 16");
    figures["flat out cpu 16"] = session.playFlatOut (options.flatOutAudioSeconds);
    return figures;
}

// Sixteen different rooms: the longest one first, then the fifteen next longest asked at once while it
// plays, each the time from asking to hearing it.
Figures measureDifferentRooms (const Subject& subject, const Options& options)
{
    Figures figures;
    const auto rooms = roomsLongestFirst (options);
    if (rooms.size() < 1 + furtherInstances)
        return figures;
    PeerHost host ({ subject.bundle });
    Session session (host, subject, options);

    const double firstAsked = quorl::bench::wallSeconds();
    session.add (1, { rooms.front() });
    const auto oneSounds = session.playUntilAllSound (firstAsked);
    if (! oneSounds)
        throw std::runtime_error (subject.name + " never sounded");
    figures["one sounds ms, rooms"] = *oneSounds;
    session.playFor (1.0);

    const double furtherAsked = quorl::bench::wallSeconds();
    session.add (furtherInstances, std::vector<Room> (rooms.begin() + 1, rooms.begin() + 1 + furtherInstances));
    figures["asking 15 ms, rooms"] = 1000.0 * (quorl::bench::wallSeconds() - furtherAsked);
    const auto allSound = session.playUntilAllSound (furtherAsked);
    if (! allSound)
        throw std::runtime_error (subject.name + ": not every room sounded");
    figures["15 more sound ms, rooms"] = *allSound;
    return figures;
}

// Runs `measure` in a child process, so that every measurement starts from a process that holds
// nothing of another plug-in; the figures come back as text.
std::optional<Figures> measureInChild (const Subject& subject, const Options& options,
                                       Figures (*measurement) (const Subject&, const Options&))
{
    int channel[2];
    if (pipe (channel) != 0)
        return std::nullopt;
    std::fflush (stdout);
    const pid_t child = fork();
    if (child == 0)
    {
        close (channel[0]);
        // What the plug-ins print of themselves (zita-convolver its partitions) stays out of the table.
        if (const int quiet = open ("/dev/null", O_WRONLY); quiet >= 0)
            dup2 (quiet, STDOUT_FILENO);
        std::string text;
        try
        {
            for (const auto& [key, value] : measurement (subject, options))
                text += key + "=" + std::to_string (value) + "\n";
        }
        catch (const std::exception& failure)
        {
            std::fprintf (stderr, "%s: %s\n", subject.name.c_str(), failure.what());
        }
        [[maybe_unused]] const auto written = write (channel[1], text.data(), text.size());
        close (channel[1]);
        _exit (0);
    }
    close (channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read (channel[0], buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) got);
    close (channel[0]);
    int status = 0;
    waitpid (child, &status, 0);
    if (text.empty())
        return std::nullopt;
    Figures figures;
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
        if (const auto equals = line.find ('='); equals != std::string::npos)
            figures[line.substr (0, equals)] = std::stod (line.substr (equals + 1));
    return figures;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Row
{
    std::string label, key, format;
};

void printTable (const std::vector<Subject>& measured, const std::vector<std::vector<Figures>>& runs)
{
    const std::vector<Row> rows = {
        { "CPU-s per audio-s, 16 instances, 64-sample blocks, flat out", "flat out cpu 16", "%.4f" },
        { "memory, first instance (MiB, its library included)", "memory first MiB", "%.1f" },
        { "memory, each further instance (MiB)", "memory each more MiB", "%.1f" },
        { "one instance: from asked to sounding (ms)", "one sounds ms", "%.0f" },
        { "15 more asked at once: until the last sounds (ms)", "15 more sound ms", "%.0f" },
        { "  of which making the instances (ms)", "asking 15 ms", "%.0f" },
        { "  the last's time / one instance's", "15 over one", "%.2f" },
        { "16 different rooms: the longest, from asked to sounding (ms)", "one sounds ms, rooms", "%.0f" },
        { "  15 more, the next longest, asked at once: the last (ms)", "15 more sound ms, rooms", "%.0f" },
        { "    of which making the instances (ms)", "asking 15 ms, rooms", "%.0f" },
        { "    the last's time / the first's", "15 over one, rooms", "%.2f" },
        { "p99.9 block / budget (1.33 ms), 1 instance", "p999 block 1", "%.4f" },
        { "p99.9 block / budget, 16 instances", "p999 block 16", "%.4f" },
        { "worst block / budget, 1 instance", "worst block 1", "%.4f" },
        { "worst block / budget, 16 instances", "worst block 16", "%.4f" },
        { "p99.9 wake-up lateness / budget, audio thread, 1 instance", "p999 lateness 1", "%.4f" },
        { "p99.9 wake-up lateness / budget, audio thread, 16 instances", "p999 lateness 16", "%.4f" },
        { "p99.9 wake-up lateness / budget, the clock thread beside, 1", "p999 clock lateness 1", "%.4f" },
        { "p99.9 wake-up lateness / budget, the clock thread beside, 16", "p999 clock lateness 16", "%.4f" },
        { "audio thread CPU-s/s at real-time pace, 1 instance", "audio thread cpu 1", "%.4f" },
        { "audio thread CPU-s/s at real-time pace, 16 instances", "audio thread cpu 16", "%.4f" },
        { "outside the audio thread CPU-s/s, 1 instance playing", "outside cpu 1", "%.5f" },
        { "outside the audio thread CPU-s/s, 16 instances playing", "outside cpu 16", "%.5f" },
        { "outside the audio thread CPU-s/s, 1 instance not playing", "outside cpu idle", "%.5f" },
        { "latency reported (samples)", "latency", "%.0f" },
        { "audio and clock threads at real-time priority (1 = yes)", "real time", "%.0f" },
        { "steal time during the paced runs (ms/s), 1 / 16 instances", "steal", "%.1f" },
    };

    std::vector<Figures> medians;
    for (const auto& subjectRuns : runs)
    {
        Figures m;
        for (const auto& row : rows)
        {
            std::vector<double> values;
            for (const auto& run : subjectRuns)
            {
                if (row.key == "15 over one" || row.key == "15 over one, rooms")
                {
                    const std::string suffix = row.key == "15 over one" ? "" : ", rooms";
                    if (run.count ("15 more sound ms" + suffix) != 0 && run.at ("one sounds ms" + suffix) > 0.0)
                        values.push_back (run.at ("15 more sound ms" + suffix) / run.at ("one sounds ms" + suffix));
                }
                else if (row.key == "steal")
                {
                    if (run.count ("steal 1") != 0)
                        values.push_back (0.5 * (run.at ("steal 1") + run.at ("steal 16")));
                }
                else if (run.count (row.key) != 0)
                    values.push_back (run.at (row.key));
            }
            if (! values.empty())
                m[row.key] = median (values);
        }
        medians.push_back (m);
    }

    std::printf ("\n%-62s", "median of the runs");
    for (const auto& subject : measured)
        std::printf (" %20s", subject.name.c_str());
    for (size_t i = 1; i < measured.size(); ++i)
        std::printf (" %14s", ("Quorl / " + measured[i].shortName).c_str());
    std::printf ("\n");
    for (const auto& row : rows)
    {
        std::printf ("%-62s", row.label.c_str());
        for (const auto& m : medians)
        {
            char cell[64] = "-";
            if (m.count (row.key) != 0)
                std::snprintf (cell, sizeof (cell), row.format.c_str(), m.at (row.key));
            std::printf (" %20s", cell);
        }
        for (size_t i = 1; i < medians.size(); ++i)
        {
            char cell[64] = "-";
            // No ratio to a figure that rounds to nothing.
            const auto quorl = medians[0].find (row.key), peer = medians[i].find (row.key);
            if (quorl != medians[0].end() && peer != medians[i].end() && std::abs (peer->second) > 1.0e-5)
                std::snprintf (cell, sizeof (cell), "%.2f", quorl->second / peer->second);
            std::printf (" %14s", cell);
        }
        std::printf ("\n");
    }
}

int usage (const char* program)
{
    std::fprintf (stderr,
                  "usage: %s [--repeats N] [--seconds S] [--flat-out-seconds S] [--response FILE.wav]\n"
                  "          [--quorl-bundle DIR] [--before-bundle DIR] [--peers DIR] [--x42-buffered]\n"
                  "          [--only x42|LSP]...\n",
                  program);
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--repeats" && hasValue)
            options.repeats = std::max (1, std::atoi (argv[++i]));
        else if (argument == "--seconds" && hasValue)
            options.pacedSeconds = std::max (1.0, std::atof (argv[++i]));
        else if (argument == "--flat-out-seconds" && hasValue)
            options.flatOutAudioSeconds = std::max (1.0, std::atof (argv[++i]));
        else if (argument == "--response" && hasValue)
            options.response = argv[++i];
        else if (argument == "--quorl-bundle" && hasValue)
            options.quorlBundle = argv[++i];
        else if (argument == "--before-bundle" && hasValue)
            options.beforeBundle = argv[++i];
        else if (argument == "--peers" && hasValue)
            options.peerFolder = argv[++i];
        else if (argument == "--x42-buffered")
            options.x42Buffered = true;
        else if (argument == "--only" && hasValue)
            options.only.push_back (argv[++i]);
        else
            return usage (argv[0]);
    }
    if (access (options.response.c_str(), R_OK) != 0)
    {
        std::fprintf (stderr, "cannot read the response %s\n", options.response.c_str());
        return 1;
    }

    auto candidates = subjects (options);
    if (! options.beforeBundle.empty())
    {
        // Measured as Quorl is, from another build: figures before and after a change, in one run.
        auto before = candidates.front();
        before.name = before.shortName = "before";
        before.bundle = options.beforeBundle;
        candidates.insert (candidates.begin() + 1, before);
    }
    std::vector<Subject> measured;
    for (const auto& subject : candidates)
    {
        const bool chosen = subject.name == "Quorl" || subject.name == "before" || options.only.empty() ||
                            std::any_of (options.only.begin(), options.only.end(),
                                         [&] (const std::string& start) { return subject.name.rfind (start, 0) == 0; });
        if (! chosen)
            continue;
        if (access ((subject.bundle + "/manifest.ttl").c_str(), R_OK) == 0)
            measured.push_back (subject);
        else
            std::printf ("%s is not in %s: apt-get install %s\n", subject.name.c_str(), subject.bundle.c_str(),
                         subject.package.c_str());
    }
    if (measured.empty() || measured.front().name != "Quorl")
    {
        std::fprintf (stderr, "no Quorl bundle at %s\n", options.quorlBundle.c_str());
        return 1;
    }

    std::printf ("the response: %s, 48 kHz, 64-sample blocks; %d runs of each, one after another in turn; "
                 "paced runs of %.0f s\n",
                 options.response.c_str(), options.repeats, options.pacedSeconds);
    std::vector<std::vector<Figures>> runs (measured.size());
    for (int repeat = 0; repeat < options.repeats; ++repeat)
        for (size_t i = 0; i < measured.size(); ++i)
        {
            std::printf ("run %d of %d: %s\n", repeat + 1, options.repeats, measured[i].name.c_str());
            auto figures = measureInChild (measured[i], options, measure);
            auto rooms = measureInChild (measured[i], options, measureDifferentRooms);
            if (figures && rooms)
            {
                figures->insert (rooms->begin(), rooms->end());
                runs[i].push_back (std::move (*figures));
            }
            else
                std::printf ("  failed\n");
        }
    printTable (measured, runs);
    std::printf ("\nload average (1 min) at the end: %.2f on %u cores\n", quorl::bench::loadAverage(),
                 std::thread::hardware_concurrency());
    return 0;
}
