#pragma once

// The machine as the benchmarks see it: clocks, the time a virtual machine's host takes, its load, and
// real-time scheduling. Without JUCE, for the benchmark that runs plug-ins through lilv too.
namespace quorl::bench
{
// CPU time of every thread of this process, and of the calling thread alone; the monotonic clock.
double processCpuSeconds() noexcept;
double threadCpuSeconds() noexcept;
double wallSeconds() noexcept;

// The steal time of all cores so far (Linux; zero where the system does not report it).
double stolenSeconds();

// The machine's load average over the last minute, to judge how quiet the run was.
double loadAverage();

// Puts the calling thread at real-time priority (SCHED_FIFO), as hosts run their audio threads;
// false without the privilege. The second puts it back among ordinary threads.
bool makeThisThreadRealTime();
void restoreOrdinaryScheduling();
} // namespace quorl::bench
