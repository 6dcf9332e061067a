// The built LV2 plug-in driven through lilv, as LV2 hosts drive it.
#include "LilvHost.h"
#include "MallocCounter.h"
#include "RendererReference.h"
#include "support/HostileXml.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <random>
#include <regex>
#include <set>
#include <unistd.h>

using quorl::test::LilvHost;
using quorl::test::MallocCounter;
using quorl::test::StereoAudio;

namespace
{
LilvHost& host()
{
    return LilvHost::shared();
}

// The values a saved state of these tests holds, every one away from its default.
const std::map<std::string, float> stateValues = { { "reverb", 80.0f },   { "lofi", 30.0f },  { "input", -3.0f },
                                                   { "predelay", 45.0f }, { "width", 60.0f }, { "output", 2.0f },
                                                   { "space", 14.0f } };

void runCycles (LilvHost::Instance& plugin, int cycles, int length = 256)
{
    for (int i = 0; i < cycles; ++i)
        plugin.run (length);
}

StereoAudio noise (int frames, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    StereoAudio audio (2, std::vector<float> ((size_t) frames));
    for (auto& channel : audio)
        for (auto& value : channel)
            value = sample (random);
    return audio;
}

// `input` played through the plug-in in cycles of `length`.
StereoAudio play (LilvHost::Instance& plugin, const StereoAudio& input, int length)
{
    StereoAudio output (2);
    for (size_t at = 0; at < input[0].size(); at += (size_t) length)
    {
        const auto n = (int) std::min ((size_t) length, input[0].size() - at);
        plugin.run (n, input[0].data() + at, input[1].data() + at);
        for (size_t c = 0; c < 2; ++c)
            output[c].insert (output[c].end(), plugin.audioOut[c].begin(), plugin.audioOut[c].begin() + n);
    }
    return output;
}

// The largest difference between two renders over frames [from, to).
float largestDifference (const StereoAudio& a, const StereoAudio& b, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = from; i < to; ++i)
            largest = std::max (largest, std::abs (a[c][i] - b[c][i]));
    return largest;
}
} // namespace

TEST (LilvHost, CyclesOfAnyLengthUpToTheMaximumAllocateNothing)
{
    if (! MallocCounter::isCounting())
        GTEST_SKIP() << "a sanitizer owns malloc in this build";

    auto plugin = host().instantiate();
    ASSERT_NE (plugin, nullptr);
    runCycles (*plugin, 8);

    // Hosts that split cycles at automation points run them in every order of lengths: longer after
    // shorter above all, and the announced maximum.
    std::vector<int> lengths = { 1, 2, 64, 63, 1024, 7, 1000, 1, 1024, 512, 513 };
    std::mt19937 random (7);
    for (int i = 0; i < 200; ++i)
        lengths.push_back (1 + (int) (random() % LilvHost::maxBlockLength));

    const MallocCounter counter;
    for (const auto length : lengths)
        plugin->run (length, 0.25f);
    EXPECT_EQ (counter.allocations(), 0);
}

// A host restores a saved state: with the ports' values saved beside it, without them (the ports
// keep what they held), or with stale ones. Each way, the plug-in plays the state's values.
TEST (LilvHost, ARestoredStateIsPlayedWhateverThePortsHold)
{
    auto source = host().instantiate();
    ASSERT_NE (source, nullptr);
    for (const auto& [symbol, value] : stateValues)
        source->control (symbol) = value;
    runCycles (*source, 2);
    ASSERT_NEAR (source->savedParameterValues().at ("reverb"), 80.0f, 1e-4) << "the ports reached the plug-in";

    LilvState* const withPorts = source->saveState (true);
    LilvState* const withoutPorts = source->saveState (false);
    std::map<std::string, float> stale = { { "reverb", 10.0f }, { "lofi", 90.0f }, { "space", 3.0f } };

    struct Case
    {
        const char* name;
        const LilvState* state;
        const std::map<std::string, float>* portOverride;
        bool restoreBeforeFirstCycle;
    };
    const Case cases[] = { { "with its port values", withPorts, nullptr, true },
                           { "without port values", withoutPorts, nullptr, true },
                           { "with stale port values", withPorts, &stale, true },
                           { "with its port values, while playing", withPorts, nullptr, false },
                           { "without port values, while playing", withoutPorts, nullptr, false },
                           { "with stale port values, while playing", withPorts, &stale, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = host().instantiate();
        ASSERT_NE (plugin, nullptr);
        if (! c.restoreBeforeFirstCycle)
        {
            plugin->control ("reverb") = 20.0f;
            runCycles (*plugin, 2);
        }
        plugin->restoreState (c.state, c.portOverride);
        runCycles (*plugin, 3);

        const auto values = plugin->savedParameterValues();
        for (const auto& [symbol, value] : stateValues)
            EXPECT_NEAR (values.at (symbol), value, 1e-4) << symbol;

        // From then on the ports are the host's again.
        plugin->control ("lofi") = 55.0f;
        runCycles (*plugin, 1);
        EXPECT_NEAR (plugin->savedParameterValues().at ("lofi"), 55.0f, 1e-4);
        EXPECT_NEAR (plugin->savedParameterValues().at ("reverb"), 80.0f, 1e-4) << "an unmoved port stays out of it";
    }
    lilv_state_free (withPorts);
    lilv_state_free (withoutPorts);
}

// Hosts save between cycles: right after the user moves a control, or while the plug-in is
// deactivated (Ardour 7 both ways). The moves have not reached the parameters yet, and after a reload
// the restored state wins over the ports; so the state itself holds them, and the reloaded plug-in
// plays what the saved one would have played at its next cycle.
TEST (LilvHost, AStateSavedBeforePortMovesArePlayedHoldsThem)
{
    const std::map<std::string, float> moved = { { "reverb", 100.0f }, { "space", 1.0f } };
    struct Case
    {
        const char* name;
        bool deactivateBeforeMoving;
    };
    for (const auto& c :
         { Case{ "saved within a cycle of the moves", false }, Case{ "saved while deactivated", true } })
    {
        SCOPED_TRACE (c.name);
        auto source = host().instantiate();
        ASSERT_NE (source, nullptr);
        runCycles (*source, 2);
        if (c.deactivateBeforeMoving)
            source->deactivate();
        for (const auto& [symbol, value] : moved)
            source->control (symbol) = value;
        LilvState* const saved = source->saveState (true);

        // Restored as a host reloads it, then saved again by the restored instance before it has run:
        // both states are played alike.
        auto restored = host().instantiate();
        ASSERT_NE (restored, nullptr);
        restored->restoreState (saved);
        LilvState* const savedAgain = restored->saveState (true);
        runCycles (*restored, 3);
        auto reloadedAgain = host().instantiate();
        ASSERT_NE (reloadedAgain, nullptr);
        reloadedAgain->restoreState (savedAgain);
        runCycles (*reloadedAgain, 3);

        for (auto* plugin : { restored.get(), reloadedAgain.get() })
        {
            const auto values = plugin->savedParameterValues();
            for (const auto& [symbol, value] : moved)
            {
                EXPECT_NEAR (values.at (symbol), value, 1e-4) << symbol;
                EXPECT_EQ (plugin->control (symbol), value) << symbol << ": the host shows what is played";
            }
            EXPECT_NEAR (values.at ("lofi"), source->savedParameterValues().at ("lofi"), 1e-4) << "the rest as saved";
            EXPECT_EQ (plugin->savedProperties().size(), 1u) << "once played, only JUCE's state is saved";

            // From then on the ports are the host's again.
            plugin->control ("reverb") = 30.0f;
            runCycles (*plugin, 1);
            EXPECT_NEAR (plugin->savedParameterValues().at ("reverb"), 30.0f, 1e-4);
        }
        lilv_state_free (saved);
        lilv_state_free (savedAgain);
    }
}

// The saved moves as a state may bring them: from a hand-edited file, or another version. What can be
// read is played; the rest, and a property of another type, leave the state's own values.
TEST (LilvHost, SavedMovesThatCannotBeReadAreIgnoredEntryByEntry)
{
    auto source = host().instantiate();
    ASSERT_NE (source, nullptr);
    for (const auto& [symbol, value] : stateValues)
        source->control (symbol) = value;
    runCycles (*source, 2);
    const auto juceState = source->savedProperties();
    ASSERT_EQ (juceState.size(), 1u);

    const std::string key = "https://olvane.audio/plugins/quorl#portMovesNotYetPlayed";
    const std::string text = LV2_ATOM__String;
    const auto terminated = [] (const char* value) { return std::string (value) + '\0'; };
    struct Case
    {
        const char* name;
        std::string type, value;
        std::map<std::string, float> played; // beside stateValues
    };
    const Case cases[] = {
        { "readable", text, terminated ("reverb=100;space=1"), { { "reverb", 100.0f }, { "space", 1.0f } } },
        { "without its terminating zero", text, "reverb=100", { { "reverb", 100.0f } } },
        { "entries damaged among good ones",
          text,
          terminated ("reverb=abc;nosuch=3;space=nan;lofi=inf;width=1e99;input=;=4;output;predelay=12"),
          { { "predelay", 12.0f } } },
        { "of another type", LV2_ATOM__Int, terminated ("reverb=100"), {} },
        { "empty", text, terminated (""), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = host().instantiate();
        ASSERT_NE (plugin, nullptr);
        auto properties = juceState;
        properties.push_back ({ key, c.type, c.value });
        plugin->restoreProperties (properties);
        runCycles (*plugin, 2);

        auto expected = stateValues;
        for (const auto& [symbol, value] : c.played)
            expected[symbol] = value;
        const auto values = plugin->savedParameterValues();
        for (const auto& [symbol, value] : expected)
            EXPECT_NEAR (values.at (symbol), value, 1e-4) << symbol;
    }
}

// A session whose state declares a DTD, as a damaged or hostile session file may: the plug-in refuses it
// at once before JUCE's parser expands it, plays on with what it had, and takes the next good state.
TEST (LilvHost, AStateDeclaringADtdIsIgnoredAtOnceAndThePlugInPlaysOn)
{
    auto source = host().instantiate();
    ASSERT_NE (source, nullptr);
    source->control ("reverb") = 12.0f;
    runCycles (*source, 2);
    LilvState* const good = source->saveState (false);

    for (const auto& declaration : quorl::test::hostileXml::declarations())
    {
        SCOPED_TRACE (declaration.what);
        auto plugin = host().instantiate();
        ASSERT_NE (plugin, nullptr);
        for (const auto& [symbol, value] : stateValues)
            plugin->control (symbol) = value;
        runCycles (*plugin, 2);

        const auto started = std::chrono::steady_clock::now();
        plugin->restoreStateBytes (
            quorl::test::hostileXml::stateBytes (quorl::test::hostileXml::stateDocument (declaration)));
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(), 5.0) << "s";
        runCycles (*plugin, 2);
        const auto values = plugin->savedParameterValues();
        for (const auto& [symbol, value] : stateValues)
            EXPECT_NEAR (values.at (symbol), value, 1e-4) << symbol;

        plugin->restoreState (good);
        runCycles (*plugin, 2);
        EXPECT_NEAR (plugin->savedParameterValues().at ("reverb"), 12.0f, 1e-4);
    }
    lilv_state_free (good);
}

TEST (LilvHost, PortsSetBeforeTheFirstCycleArePlayed)
{
    auto plugin = host().instantiate();
    ASSERT_NE (plugin, nullptr);
    plugin->control ("reverb") = 12.0f;
    plugin->control ("space") = 27.0f;
    runCycles (*plugin, 1);
    const auto values = plugin->savedParameterValues();
    EXPECT_NEAR (values.at ("reverb"), 12.0f, 1e-4);
    EXPECT_NEAR (values.at ("space"), 27.0f, 1e-4);
}

// Hosts list the factory presets from the bundle (Ardour's preset menu) and load one through lilv,
// which sets the ports to its values: the plug-in then plays those values, whatever it played before.
TEST (LilvHost, EveryListedPresetSetsEveryParameterPortAndIsPlayed)
{
    const auto presets = host().presets();
    EXPECT_GE (presets.size(), 12u);
    EXPECT_LE (presets.size(), 20u);

    auto probe = host().instantiate();
    ASSERT_NE (probe, nullptr);
    const auto parameters = probe->savedParameterValues();
    ASSERT_EQ (parameters.size(), 22u); // every parameter

    std::set<std::string> labels;
    for (const auto& listing : presets)
    {
        SCOPED_TRACE (listing.uri);
        EXPECT_TRUE (labels.insert (listing.label).second) << listing.label;
        EXPECT_NE (listing.label, "") << "every preset has a label";
        EXPECT_NE (listing.label, "Default") << "JUCE's program preset changes nothing and is not listed";

        LilvState* const preset = host().loadPreset (listing.uri);
        ASSERT_NE (preset, nullptr);
        EXPECT_STREQ (lilv_state_get_label (preset), listing.label.c_str());
        const auto values = host().portValuesOf (preset);
        for (const auto& [symbol, unused] : parameters)
            ASSERT_EQ (values.count (symbol), 1u) << symbol << ": every parameter's port has a value";
        EXPECT_EQ (values.size(), parameters.size()) << "the host's own ports (bypass, free-wheeling) are left alone";

        auto plugin = host().instantiate();
        ASSERT_NE (plugin, nullptr);
        plugin->control ("reverb") = 3.0f;
        plugin->control ("space") = 1.0f;
        runCycles (*plugin, 2);
        plugin->restoreState (preset);
        runCycles (*plugin, 2);

        const auto played = plugin->savedParameterValues();
        for (const auto& [symbol, value] : values)
        {
            EXPECT_EQ (plugin->control (symbol), value) << symbol;
            EXPECT_NEAR (played.at (symbol), value, 1e-4) << symbol;
        }
        lilv_state_free (preset);
    }
}

// Hosts that sort plug-ins by class (Ardour's selector, Carla) list Quorl among the reverbs.
TEST (LilvHost, TheControlPortsInHostOrderWithTheirRanges)
{
    struct Expected
    {
        const char* symbol;
        float minimum, maximum, defaultValue;
        bool toggled, enumeration;
    };
    const Expected expected[] = {
        { "reverb", 0, 100, 50, false, false },    { "lofi", 0, 100, 0, false, false },
        { "input", -24, 24, 0, false, false },     { "predelay", 1, 200, 20, false, false },
        { "length", 1, 100, 100, false, false },   { "width", 0, 100, 100, false, false },
        { "preamp", 0, 24, 0, false, false },      { "noise", 0, 100, 0, false, false },
        { "flutter", 0, 100, 0, false, false },    { "space", 0, 29, 0, false, true },
        { "output", -24, 24, 0, false, false },    { "start", 0, 500, 0, false, false },
        { "reverse", 0, 1, 0, true, false },       { "decay", 25, 200, 100, false, false },
        { "damping", -100, 100, 0, false, false }, { "size", 50, 200, 100, false, false },
        { "lowcut", 20, 1000, 20, false, false },  { "highcut", 1000, 20000, 20000, false, false },
        { "lowcutslope", 0, 1, 0, false, true },   { "highcutslope", 0, 1, 0, false, true },
        { "sync", 0, 1, 0, true, false },          { "note", 0, 17, 7, false, true },
    };
    // After JUCE's wrapper's own (free-wheeling and enabled).
    auto ports = host().controlInputPorts();
    ports.erase (std::remove_if (ports.begin(), ports.end(),
                                 [] (const auto& port) { return port.symbol == "freeWheeling" || port.symbol == "enabled"; }),
                 ports.end());
    ASSERT_EQ (ports.size(), std::size (expected));
    for (size_t i = 0; i < ports.size(); ++i)
    {
        SCOPED_TRACE (expected[i].symbol);
        EXPECT_EQ (ports[i].symbol, expected[i].symbol);
        EXPECT_EQ (ports[i].minimum, expected[i].minimum);
        EXPECT_EQ (ports[i].maximum, expected[i].maximum);
        EXPECT_EQ (ports[i].defaultValue, expected[i].defaultValue);
        EXPECT_EQ (ports[i].toggled, expected[i].toggled);
        EXPECT_EQ (ports[i].enumeration, expected[i].enumeration);
    }
}

TEST (LilvHost, TheBundleDeclaresAReverbPlugin)
{
    const auto types = host().pluginTypes();
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__ReverbPlugin), types.end());
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__Plugin), types.end());
}

// Hosts that run nothing while stopped (Qtractor) hand over the ports a preset or the user set just
// before an export, which they may run freewheeling: the export plays the room the ports name from its
// first block, alone, as the renderer plays it.
TEST (LilvHost, PortsSetWhileStoppedArePlayedFromTheFirstFreewheelingBlockAsTheRendererPlaysIt)
{
    constexpr int cycle = 256;
    const std::map<std::string, float> moved = { { "space", 9.0f },   { "reverb", 100.0f }, { "predelay", 1.0f },
                                                 { "length", 80.0f }, { "width", 70.0f },   { "preamp", 6.0f } };
    const auto input = noise (24000, 3);
    const auto rendered = quorl::test::renderWithQuorlRender (
        input, LilvHost::sampleRate,
        { "--room", "9", "--set", "reverb=100", "--set", "predelay=1", "--set", "length=80", "--set", "width=70",
          "--set", "preamp=6", "--block", std::to_string (cycle) });
    ASSERT_EQ (rendered.size(), 2u) << "the renderer ran";
    ASSERT_EQ (rendered[0].size(), input[0].size());

    struct Case
    {
        const char* name;
        bool playedBefore;
    };
    for (const auto& c : { Case{ "played in real time, then stopped", true }, Case{ "never run before", false } })
    {
        SCOPED_TRACE (c.name);
        auto plugin = host().instantiate();
        ASSERT_NE (plugin, nullptr);
        if (c.playedBefore)
        {
            plugin->control ("space") = 3.0f;
            runCycles (*plugin, 200, cycle);
        }
        for (const auto& [symbol, value] : moved)
            plugin->control (symbol) = value;
        plugin->control ("freeWheeling") = 1.0f;
        const auto exported = play (*plugin, input, cycle);

        EXPECT_EQ (largestDifference (exported, rendered, 0, cycle), 0.0f) << "the first block";
        EXPECT_EQ (largestDifference (exported, rendered, 0, input[0].size()), 0.0f) << "the whole export";
    }
}

// A host's preset names itself in the plug-in: the preset bar shows the name of the preset whose values
// the plug-in holds, which is what its state saves as the loaded preset. Moved away, it is that preset
// changed; moved back by the host (automation), it is the preset again.
TEST (LilvHost, APresetTheHostAppliesIsTheOneThePluginNames)
{
    const auto presetOf = [] (const std::string& state)
    {
        static const std::regex name (R"re(presetName="([^"]*)")re");
        std::smatch found;
        return std::regex_search (state, found, name) ? found[1].str() : std::string ("(none)");
    };
    const auto changed = [] (const std::string& state) { return state.find ("presetChanged=") != std::string::npos; };

    const auto presets = host().presets();
    ASSERT_GE (presets.size(), 2u);
    for (const auto* listing : { &presets.front(), &presets.back() })
    {
        SCOPED_TRACE (listing->label);
        LilvState* const preset = host().loadPreset (listing->uri);
        ASSERT_NE (preset, nullptr);

        auto plugin = host().instantiate();
        ASSERT_NE (plugin, nullptr);
        runCycles (*plugin, 2);
        EXPECT_EQ (presetOf (plugin->savedStateText()), "(none)") << "the defaults are no preset";

        plugin->restoreState (preset);
        runCycles (*plugin, 2);
        auto state = plugin->savedStateText();
        EXPECT_EQ (presetOf (state), listing->label);
        EXPECT_FALSE (changed (state));

        const float lofi = plugin->control ("lofi");
        plugin->control ("lofi") = lofi + 7.0f;
        runCycles (*plugin, 2);
        state = plugin->savedStateText();
        EXPECT_EQ (presetOf (state), listing->label);
        EXPECT_TRUE (changed (state));

        plugin->control ("lofi") = lofi;
        runCycles (*plugin, 2);
        state = plugin->savedStateText();
        EXPECT_EQ (presetOf (state), listing->label);
        EXPECT_FALSE (changed (state));
        lilv_state_free (preset);
    }
}

TEST (LilvHost, AFourChannelRoomInARestoredStatePlaysAsTrueStereo)
{
    // Left to left, left to right, right to left, right to right: decaying noise, each path its own.
    constexpr int frames = 9600, cycle = 256, preDelay = 48; // 1 ms
    std::mt19937 random (41);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    StereoAudio response (4, std::vector<float> ((size_t) frames));
    for (size_t c = 0; c < 4; ++c)
        for (int i = 0; i < frames; ++i)
            response[c][(size_t) i] =
                sample (random) * std::exp (-5.0f * (float) i / frames) * (c == 1 || c == 2 ? 0.5f : 1.0f);
    response[0][0] = 1.0f; // the loudest sample first: nothing to trim

    char folder[] = "/tmp/quorl-lilv-true-stereo-XXXXXX";
    ASSERT_NE (mkdtemp (folder), nullptr);
    const std::string roomFile = std::string (folder) + "/hall-ts.wav", stateFile = std::string (folder) + "/state";
    ASSERT_TRUE (quorl::test::writeFloatWav (roomFile, response, LilvHost::sampleRate));
    const auto input = noise (frames + 4000, 42);
    const auto rendered =
        quorl::test::renderWithQuorlRender (input, LilvHost::sampleRate,
                                            { "--ir", roomFile, "--set", "reverb=100", "--set", "predelay=1", "--block",
                                              std::to_string (cycle), "--save-state", stateFile });
    std::ifstream saved (stateFile, std::ios::binary);
    const std::vector<uint8_t> state ((std::istreambuf_iterator<char> (saved)), std::istreambuf_iterator<char>());
    std::remove (roomFile.c_str());
    std::remove (stateFile.c_str());
    rmdir (folder);
    ASSERT_EQ (rendered.size(), 2u) << "the renderer ran";
    ASSERT_FALSE (state.empty());

    auto plugin = host().instantiate();
    ASSERT_NE (plugin, nullptr);
    plugin->restoreStateBytes (state);
    plugin->control ("freeWheeling") = 1.0f;
    const auto exported = play (*plugin, input, cycle);
    float peak = 0.0f;
    for (const auto& channel : exported)
        for (const float s : channel)
            peak = std::max (peak, std::abs (s));
    ASSERT_GT (peak, 0.0f);
    // The room restored live may be built at another phase of its schedule than the renderer's, which
    // rounds differently.
    EXPECT_LE (largestDifference (exported, rendered, 0, input[0].size()), 1.0e-6f * peak)
        << "as quorl-render plays it";

    // Each output the sum of both inputs through their paths, at the level rule's gain.
    double energy[4] = {};
    for (size_t c = 0; c < 4; ++c)
        for (const float s : response[c])
            energy[c] += (double) s * s;
    const double gain = 0.125 / std::sqrt (std::max (energy[0] + energy[2], energy[1] + energy[3]));
    for (size_t out = 0; out < 2; ++out)
        for (int t = preDelay; t < (int) input[0].size(); t += 7)
        {
            double expected = 0.0;
            for (size_t in = 0; in < 2; ++in)
                for (int k = 0; k < frames && k <= t - preDelay; ++k)
                    expected += (double) response[2 * in + out][(size_t) k] * input[in][(size_t) (t - preDelay - k)];
            ASSERT_NEAR (exported[out][(size_t) t], gain * expected, 1.0e-5 * peak)
                << "output " << out << ", sample " << t;
        }
}
