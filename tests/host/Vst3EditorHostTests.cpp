// The plug-in's window inside a VST3 host's window, through JUCE's VST3 hosting. On Linux the host
// embeds it through X, so this needs a display: ctest runs it on a virtual one.
#include "HostedPlugins.h"
#include "MessagePump.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

namespace
{
struct HostedWindow
{
    HostedWindow()
    {
        plugin = quorl::host::loadVst3();
        window.reset (plugin->createEditorIfNeeded());
        if (window != nullptr)
        {
            window->addToDesktop (0);
            window->setVisible (true);
        }
    }

    ~HostedWindow()
    {
        if (window != nullptr)
            plugin->editorBeingDeleted (window.get());
        window.reset();
        quorl::test::drainMessageQueue();
    }

    // Within a pixel: JUCE versions round a size fitted to the aspect ratio differently.
    bool settlesAt (float width, float height)
    {
        return quorl::test::dispatchMessagesUntil (
            [&]
            {
                return std::abs ((float) window->getWidth() - width) < 1.0f &&
                       std::abs ((float) window->getHeight() - height) < 1.0f;
            },
            5000);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
} // namespace

TEST (Vst3Editor, TheHostsContentScaleAndSizeReachTheWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: run under xvfb-run, as ctest does";
    quorl::test::ignoreXErrors();

    HostedWindow hosted;
    ASSERT_NE (hosted.window, nullptr);
    EXPECT_TRUE (hosted.settlesAt (800, 600)) << hosted.window->getBounds().toString();

    // A host on a HiDPI screen asks for a content scale: the window grows by it.
    hosted.window->setScaleFactor (1.5f);
    EXPECT_TRUE (hosted.settlesAt (1200, 900)) << hosted.window->getBounds().toString();
    hosted.window->setScaleFactor (1.0f);
    EXPECT_TRUE (hosted.settlesAt (800, 600)) << hosted.window->getBounds().toString();

    // The host drags its window: the plug-in keeps 4:3 within 75 % to 200 % (JUCE's wrapper fits the
    // width to the height here).
    hosted.window->setSize (1000, 700);
    EXPECT_TRUE (hosted.settlesAt (700.0f * 4.0f / 3.0f, 700)) << hosted.window->getBounds().toString();
    hosted.window->setSize (300, 200);
    EXPECT_TRUE (hosted.settlesAt (600, 450)) << hosted.window->getBounds().toString();
    hosted.window->setSize (3000, 2250);
    EXPECT_TRUE (hosted.settlesAt (1600, 1200)) << hosted.window->getBounds().toString();
}
