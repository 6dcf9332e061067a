#pragma once

#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorl::test
{
// What the threads of this process other than the calling one cost while the caller plays the host's
// part (idling, or running the plug-in's cycles): the plug-in's own threads, in CPU seconds per second
// of wall time. The process and thread clocks count the scheduler's nanoseconds, not ticks.
class OtherThreadsCpu
{
public:
    OtherThreadsCpu()
        : wallStart (std::chrono::steady_clock::now()), cpuStart (otherThreadsSeconds()), threadsAtStart (threads())
    {
    }

    double cpuSecondsPerSecond() const
    {
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        return wall > 0.0 ? (otherThreadsSeconds() - cpuStart) / wall : 0.0;
    }

    // Each other thread still alive, by name, with the CPU seconds it spent since the start and how often it
    // went to sleep (each time it waits for something, it sleeps and is woken).
    std::string threadCosts() const
    {
        std::ostringstream text;
        const auto caller = (long) syscall (SYS_gettid);
        for (const auto& [id, now] : threads())
        {
            if (id == caller)
                continue;
            const auto before = threadsAtStart.find (id);
            const bool known = before != threadsAtStart.end();
            const double spent = now.seconds - (known ? before->second.seconds : 0.0);
            const long sleeps = now.sleeps - (known ? before->second.sleeps : 0);
            text << now.name << " (" << id << "): " << spent << " s, " << sleeps << " sleeps; ";
        }
        return text.str();
    }

    struct Thread
    {
        std::string name;
        double seconds = 0.0;
        long sleeps = 0;
    };

    // From /proc/self/task/*, by kernel ID: each thread's name, its time on a CPU (schedstat, in
    // nanoseconds) and its voluntary context switches.
    static std::map<long, Thread> threads()
    {
        std::map<long, Thread> found;
        if (DIR* tasks = opendir ("/proc/self/task"))
        {
            while (const dirent* entry = readdir (tasks))
            {
                if (entry->d_name[0] == '.')
                    continue;
                const std::string folder = std::string ("/proc/self/task/") + entry->d_name;
                Thread thread;
                std::ifstream comm (folder + "/comm");
                std::getline (comm, thread.name);
                double nanoseconds = 0.0;
                if (std::ifstream (folder + "/schedstat") >> nanoseconds)
                    thread.seconds = 1e-9 * nanoseconds;
                std::ifstream status (folder + "/status");
                for (std::string line; std::getline (status, line);)
                    if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                        thread.sleeps = std::stol (line.substr (line.find (':') + 1));
                found[std::stol (entry->d_name)] = thread;
            }
            closedir (tasks);
        }
        return found;
    }

private:
    static double seconds (clockid_t clock)
    {
        timespec t{};
        clock_gettime (clock, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    static double otherThreadsSeconds()
    {
        return seconds (CLOCK_PROCESS_CPUTIME_ID) - seconds (CLOCK_THREAD_CPUTIME_ID);
    }

    std::chrono::steady_clock::time_point wallStart;
    double cpuStart;
    std::map<long, Thread> threadsAtStart;
};
} // namespace quorl::test
