#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <juce_events/juce_events.h>

namespace quorl::bench
{
double audioSecondsPerRun = 10.0;
double sessionSeconds = 60.0;
} // namespace quorl::bench

// Google Benchmark's flags plus --audio_seconds=N, the audio each measured run processes, and
// --session_seconds=N, how long the session of sixteen plays at real-time pace.
int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--audio_seconds=", 16) == 0)
            quorl::bench::audioSecondsPerRun = std::atof (argv[i] + 16);
        if (std::strncmp (argv[i], "--session_seconds=", 18) == 0)
            quorl::bench::sessionSeconds = std::atof (argv[i] + 18);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // Engine build time comes first, while no transform has been planned in this process yet.
    quorl::bench::registerEngineBenchmarks();
    quorl::bench::registerChainBenchmarks();
    quorl::bench::registerSessionBenchmarks();
    quorl::bench::registerUserRoomBenchmarks();
    quorl::bench::registerShapingBenchmarks();
    quorl::bench::registerTrueStereoBenchmarks();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    quorl::bench::printSummary();
    benchmark::Shutdown();
    return 0;
}
