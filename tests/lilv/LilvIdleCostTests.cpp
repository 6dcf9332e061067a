// What the LV2 plug-in costs a host's process besides the cycles the host runs: its own threads (the
// message thread, JUCE's timer thread, the room loader) must sleep while nothing happens, with its editor
// closed, whether the host plays it or not.
#include "LilvHost.h"
#include "support/IdleCost.h"

#include <gtest/gtest.h>

using quorl::test::LilvHost;

TEST (LilvIdleCost, ThePluginsOwnThreadsSleepWhileNothingHappens)
{
    auto plugin = LilvHost::shared().instantiate();
    ASSERT_NE (plugin, nullptr);
    constexpr int length = 256;
    const auto costs =
        quorl::test::measureIdleCosts (length / LilvHost::sampleRate, [&] { plugin->run (length, 0.25f); });
    EXPECT_LT (costs.notPlaying, quorl::test::idleCostLimit);
    EXPECT_LT (costs.playing, quorl::test::idleCostLimit);
}
