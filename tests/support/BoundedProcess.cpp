#include "support/BoundedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorl::test
{
BoundedRun runBounded (const juce::StringArray& command, double timeoutSeconds, double memoryLimitMegabytes)
{
    BoundedRun run;
    const auto log = juce::File::createTempFile (".log");
    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    const auto logPath = log.getFullPathName().toStdString();
#if QUORL_SANITIZED
    const bool limitMemory = false;
#else
    const bool limitMemory = memoryLimitMegabytes > 0;
#endif
    const rlimit memoryLimit{ (rlim_t) (memoryLimitMegabytes * 1024 * 1024),
                              (rlim_t) (memoryLimitMegabytes * 1024 * 1024) };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const pid_t child = fork();
    if (child == 0)
    {
        // Only what is safe between fork and exec in a program with threads.
        const int input = open ("/dev/null", O_RDONLY);
        const int output = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0 || dup2 (input, 0) < 0 || dup2 (output, 1) < 0 || dup2 (output, 2) < 0)
            _exit (126);
        if (limitMemory && setrlimit (RLIMIT_AS, &memoryLimit) != 0)
            _exit (126);
        execv (argv[0], argv.data());
        _exit (127);
    }
    if (child < 0)
    {
        run.output = "could not start";
        return run;
    }

    int status = 0;
    rusage usage{};
    for (;;)
    {
        const auto ended = wait4 (child, &status, WNOHANG, &usage);
        if (ended == child)
            break;
        if ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 > timeoutSeconds)
        {
            run.timedOut = true;
            kill (child, SIGKILL);
            wait4 (child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    run.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    run.peakMegabytes = usage.ru_maxrss / 1024.0;
    if (WIFEXITED (status))
        run.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        run.signal = WTERMSIG (status);
    run.output = log.loadFileAsString();
    log.deleteFile();
    return run;
}
} // namespace quorl::test
