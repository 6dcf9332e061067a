// The loader threads that build rooms for every instance in the process.
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>

using namespace quorl::test;

namespace
{
// The process's threads named as the loader names itself, with how often each has given up the CPU.
std::vector<long> loaderThreadSwitches()
{
    std::vector<long> switches;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != "Quorl loader")
            continue;
        juce::StringArray lines;
        lines.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches:"))
                switches.push_back (line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue());
    }
    return switches;
}
// The niceness of each of the process's threads named as the loader names itself (Linux).
std::vector<int> loaderThreadNiceness()
{
    std::vector<int> niceness;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != "Quorl loader")
            continue;
        // The fields after the name; the niceness is the seventeenth of them.
        const auto fields = juce::StringArray::fromTokens (
            task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        if (fields.size() > 16)
            niceness.push_back (fields[16].getIntValue());
    }
    return niceness;
}
} // namespace

TEST (RoomLoader, ASessionOfSixteenRunsAThreadPerCoreButOneAtMostThatSleepWhenNothingWaits)
{
    std::vector<std::unique_ptr<QuorlAudioProcessor>> session;
    for (int i = 0; i < 16; ++i)
    {
        session.push_back (std::make_unique<QuorlAudioProcessor>());
        setParameter (*session.back(), "space", (float) (i % 30));
        prepareLikeHost (*session.back(), 48000.0, 64);
    }
    const auto threads = loaderThreadSwitches().size();
    ASSERT_GE (threads, 1u);
    EXPECT_LE (threads, (size_t) std::max (1, (int) std::thread::hardware_concurrency() - 1));
    EXPECT_EQ (threads, (size_t) std::min (16, quorl::RoomLoader::getMaxThreads()));
    const int ours = getpriority (PRIO_PROCESS, 0);
    for (const int niceness : loaderThreadNiceness())
        EXPECT_GT (niceness, std::min (ours, 18)) << "builds run below the host's threads";

    // A room asked for from the audio thread wakes them; then they sleep until the next request.
    std::thread audio ([&] { setParameter (*session[3], "space", 14.0f); });
    audio.join();
    ASSERT_TRUE (playUntilRoom (*session[3], 14, 64));
    juce::Thread::sleep (400); // past the look a loader takes after a delivery, to free the engine it replaced
    const auto before = loaderThreadSwitches();
    juce::Thread::sleep (500);
    const auto after = loaderThreadSwitches();
    EXPECT_EQ (after, before) << "an idle loader does not wake up to look for work";

    session.clear();
    EXPECT_TRUE (loaderThreadSwitches().empty()) << "the threads end with the last instance";
}

TEST (RoomLoader, ALongBuildHoldsNoOtherClientBackAndNoClientIsServedTwiceAtOnce)
{
    if (quorl::RoomLoader::getMaxThreads() < 2)
        GTEST_SKIP() << "one thread on one core: the clients take turns";

    struct Served
    {
        std::atomic<int> inside{ 0 }, overlaps{ 0 }, rounds{ 0 };
    };
    Served a, b, c;
    std::atomic<bool> aFinished{ false };
    const auto client = [] (Served& served, int roundMs, int rounds, std::atomic<bool>* finished = nullptr)
    {
        return [&served, roundMs, rounds, finished]
        {
            if (served.inside.fetch_add (1) != 0)
                ++served.overlaps;
            juce::Thread::sleep (roundMs);
            const bool more = ++served.rounds < rounds;
            if (finished != nullptr)
                *finished = true;
            served.inside.fetch_sub (1);
            return more;
        };
    };
    // a's one build is a long one; b and c ask for twenty short rounds each.
    quorl::RoomLoader la (client (a, 3000, 1, &aFinished)), lb (client (b, 1, 20)), lc (client (c, 1, 20));
    la.start();
    lb.start();
    lc.start();
    for (int i = 0; i < 150 && (b.rounds < 20 || c.rounds < 20); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (b.rounds.load(), 20);
    EXPECT_EQ (c.rounds.load(), 20);
    EXPECT_FALSE (aFinished.load()) << "b and c were served while a's build ran";
    la.stop();
    lb.stop();
    lc.stop();
    EXPECT_TRUE (aFinished.load()) << "stopping waits for a round in progress";
    EXPECT_EQ (a.overlaps.load() + b.overlaps.load() + c.overlaps.load(), 0);
}
