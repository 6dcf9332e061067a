#include "Machine.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace quorl::bench
{
namespace
{
double clockSeconds (clockid_t clock) noexcept
{
    timespec now{};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace

double processCpuSeconds() noexcept
{
    return clockSeconds (CLOCK_PROCESS_CPUTIME_ID);
}
double threadCpuSeconds() noexcept
{
    return clockSeconds (CLOCK_THREAD_CPUTIME_ID);
}
double wallSeconds() noexcept
{
    return clockSeconds (CLOCK_MONOTONIC);
}

double stolenSeconds()
{
    std::FILE* file = std::fopen ("/proc/stat", "r");
    if (file == nullptr)
        return 0.0;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, ioWait = 0, irq = 0, softIrq = 0, steal = 0;
    const int read = std::fscanf (file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle,
                                  &ioWait, &irq, &softIrq, &steal);
    std::fclose (file);
    return read == 8 ? (double) steal / (double) sysconf (_SC_CLK_TCK) : 0.0;
}

double loadAverage()
{
    double load[1]{};
    return getloadavg (load, 1) == 1 ? load[0] : -1.0;
}

bool makeThisThreadRealTime()
{
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_max (SCHED_FIFO) - 5;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}

void restoreOrdinaryScheduling()
{
    sched_param parameters{};
    pthread_setschedparam (pthread_self(), SCHED_OTHER, &parameters);
}
} // namespace quorl::bench
