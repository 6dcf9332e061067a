// The plug-in's editor inside a host window on a virtual display, a knob dragged with the mouse as a
// user drags it (XTest), while the host runs cycles and passes the UI's port writes on.
// gtest first: X11's macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include "LilvEditor.h"
#include "RendererReference.h"
#include "support/XErrors.h"

#include <X11/extensions/XTest.h>
#include <map>
#include <random>
#include <thread>

using quorl::test::LilvEditor;
using quorl::test::LilvHost;

namespace
{
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};
} // namespace

TEST (LilvEditor, AKnobDraggedInTheEditorEndsWhereTheDragEndedWithNoStepBack)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    quorl::test::ignoreXErrors();

    auto plugin = LilvHost::shared().instantiate();
    ASSERT_NE (plugin, nullptr);
    LilvEditor editor (*plugin, display.get());
    ASSERT_TRUE (editor.isOpen());

    const auto pause = [] { std::this_thread::sleep_for (std::chrono::milliseconds (2)); };
    for (int i = 0; i < 200; ++i, pause())
        editor.step();

    // The reverb knob's centre in the 800 x 600 editor, at the window's top left. Dragging up turns
    // it up; the host's loop keeps turning between the mouse's moves.
    constexpr int knobX = 44 + 100, knobY = 213 + 100;
    XTestFakeMotionEvent (display.get(), -1, knobX, knobY, 0);
    XTestFakeButtonEvent (display.get(), 1, True, 0);
    XFlush (display.get());
    // The parameter's value, looked at after the editor has handled the mouse and after each cycle.
    std::vector<float> heard;
    const auto turn = [&]
    {
        editor.idleUi();
        heard.push_back (plugin->savedParameterValues().at ("reverb"));
        editor.runCycle (256);
        heard.push_back (plugin->savedParameterValues().at ("reverb"));
        pause();
    };
    // A brisk drag: the mouse moves at every turn of the UI's loop, so the value the UI wrote last
    // comes back through the port after the editor has moved on.
    for (int move = 1; move <= 60; ++move)
    {
        XTestFakeMotionEvent (display.get(), -1, knobX, knobY - 2 * move, 0);
        XFlush (display.get());
        turn();
    }
    XTestFakeButtonEvent (display.get(), 1, False, 0);
    XFlush (display.get());
    for (int i = 0; i < 100; ++i)
        turn();

    const float top = *std::max_element (heard.begin(), heard.end());
    EXPECT_GT (top, 60.0f) << "the drag reached the plug-in";
    EXPECT_TRUE (std::is_sorted (heard.begin(), heard.end())) << "an upward drag never steps back";
    EXPECT_EQ (heard.back(), top) << "the plug-in ends where the drag ended";
    EXPECT_NEAR (plugin->control ("reverb"), top, 1e-3) << "and so does the host's port";
}

// Hosts that run nothing while stopped (Qtractor) still move the ports when a value is set in their
// dialogs or a preset is picked from their menu, and tell the UI in a port event or not at all (Qtractor
// loading a preset). The editor shows it at once, and the room it names is built before the host plays
// again: the next cycle plays it, alone and from its first sample.
TEST (LilvEditor, PortsSetWhileTheHostRunsNothingShowInTheEditorAndTheirRoomPlaysFromTheNextCycle)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    quorl::test::ignoreXErrors();
    XTestFakeMotionEvent (display.get(), -1, 1200, 900, 0); // the pointer away from the editor
    XFlush (display.get());

    const std::map<std::string, float> preset = {
        { "space", 22.0f }, { "reverb", 100.0f }, { "predelay", 1.0f }, { "length", 60.0f }, { "width", 30.0f }
    };
    const auto pause = [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); };
    const auto idleFor = [&] (LilvEditor& editor, int turns)
    {
        for (int i = 0; i < turns; ++i, pause())
            editor.idleUi();
    };

    // What an editor opened on those values shows, and what the renderer plays with them.
    std::vector<uint32_t> expected;
    {
        auto reference = LilvHost::shared().instantiate();
        ASSERT_NE (reference, nullptr);
        for (const auto& [symbol, value] : preset)
            reference->control (symbol) = value;
        reference->run (256);
        LilvEditor editor (*reference, display.get());
        ASSERT_TRUE (editor.isOpen());
        idleFor (editor, 100);
        expected = editor.pixels();
    }
    constexpr int cycle = 256;
    std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    quorl::test::StereoAudio input (2, std::vector<float> (cycle * 8));
    for (auto& channel : input)
        for (auto& value : channel)
            value = sample (random);
    const auto rendered =
        quorl::test::renderWithQuorlRender (input, LilvHost::sampleRate,
                                            { "--room", "22", "--set", "reverb=100", "--set", "predelay=1", "--set",
                                              "length=60", "--set", "width=30", "--block", std::to_string (cycle) });
    ASSERT_EQ (rendered.size(), 2u) << "the renderer ran";

    struct Case
    {
        const char* name;
        bool toldInPortEvents;
    };
    for (const auto& c : { Case{ "told in port events", true }, Case{ "only in its ports", false } })
    {
        SCOPED_TRACE (c.name);
        auto plugin = LilvHost::shared().instantiate();
        ASSERT_NE (plugin, nullptr);
        std::vector<uint32_t> shown;
        {
            LilvEditor editor (*plugin, display.get());
            ASSERT_TRUE (editor.isOpen());
            for (int i = 0; i < 100; ++i, pause())
                editor.step();

            // Stopped: no cycle runs from here until the host plays again.
            for (const auto& [symbol, value] : preset)
                editor.hostSets (symbol, value, c.toldInPortEvents);
            idleFor (editor, 100);
            shown = editor.pixels();
        }

        const auto values = plugin->savedParameterValues();
        for (const auto& [symbol, value] : preset)
            EXPECT_NEAR (values.at (symbol), value, 1e-4) << symbol << " reached the plug-in without a cycle";

        ASSERT_EQ (shown.size(), expected.size());
        // Two windows drawn alike may differ by a level or two at a few antialiased edges; what a value
        // shows differs by far more.
        const auto unlike = [] (uint32_t a, uint32_t b)
        {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > 2)
                    return true;
            return false;
        };
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            differing += unlike (shown[i], expected[i]) ? 1 : 0;
        EXPECT_EQ (differing, 0u) << "pixels unlike those of an editor opened on the preset";

        // The host plays again, in real time: the first cycle already plays the new room alone, as the
        // renderer plays it (up to the rounding of the engine's schedule, which differs live).
        for (size_t at = 0; at < input[0].size(); at += cycle)
        {
            plugin->run (cycle, input[0].data() + at, input[1].data() + at);
            float largest = 0.0f;
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < (size_t) cycle; ++i)
                    largest = std::max (largest, std::abs (plugin->audioOut[ch][i] - rendered[ch][at + i]));
            EXPECT_LT (largest, 1e-5f) << "cycle " << at / cycle;
        }
    }
}

// Stopped while the room still rings, a host that runs nothing meanwhile has another room picked: when it
// plays again, that room plays from the first cycle alone, ringing on with what played before the stop
// as if it had been there all along, with no crossfade from the room that was ringing.
TEST (LilvEditor, ARoomPickedWhileStoppedTakesOverAloneWhenTheHostPlaysAgain)
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    quorl::test::ignoreXErrors();

    constexpr int cycle = 256;
    std::mt19937 random (9);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    quorl::test::StereoAudio input (2, std::vector<float> (cycle * 200));
    for (auto& channel : input)
        for (auto& value : channel)
            value = sample (random);
    constexpr size_t stopAt = cycle * 100;

    // The room asked for from the start, played through without a stop.
    auto reference = LilvHost::shared().instantiate();
    ASSERT_NE (reference, nullptr);
    reference->control ("space") = 16.0f;
    reference->control ("reverb") = 100.0f;
    reference->control ("freeWheeling") = 1.0f; // its first block builds the room at once
    reference->run (cycle, input[0].data(), input[1].data());
    reference->control ("freeWheeling") = 0.0f;
    std::vector<std::vector<float>> expected (2);
    for (size_t at = cycle; at < input[0].size(); at += cycle)
    {
        reference->run (cycle, input[0].data() + at, input[1].data() + at);
        if (at >= stopAt)
            for (size_t c = 0; c < 2; ++c)
                expected[c].insert (expected[c].end(), reference->audioOut[c].begin(),
                                    reference->audioOut[c].begin() + cycle);
    }

    auto plugin = LilvHost::shared().instantiate();
    ASSERT_NE (plugin, nullptr);
    plugin->control ("space") = 14.0f;
    plugin->control ("reverb") = 100.0f;
    LilvEditor editor (*plugin, display.get());
    ASSERT_TRUE (editor.isOpen());
    for (size_t at = 0; at < stopAt; at += cycle)
    {
        editor.idleUi();
        plugin->run (cycle, input[0].data() + at, input[1].data() + at);
    }

    // Stopped, ringing: the room is changed, and the host lets the UI idle while the room is built.
    editor.hostSets ("space", 16.0f);
    for (int i = 0; i < 80; ++i)
    {
        editor.idleUi();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    for (size_t at = stopAt; at < stopAt + 8 * cycle; at += cycle)
    {
        plugin->run (cycle, input[0].data() + at, input[1].data() + at);
        float largest = 0.0f;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < (size_t) cycle; ++i)
                largest = std::max (largest, std::abs (plugin->audioOut[c][i] - expected[c][at - stopAt + i]));
        // Up to the rounding of the engines' schedules, which differ live.
        EXPECT_LT (largest, 1e-5f) << "cycle " << (at - stopAt) / cycle << " after the stop";
    }
}
