#include "Batch.h"

#include "InputAudio.h"
#include "Interruption.h"
#include "OutputFormat.h"
#include "PathBytes.h"
#include "RenderOptions.h"
#include "files/RegularFiles.h"
#include "editor/UserRoomFiles.h"
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

namespace
{
// The endings a folder's files are taken by: those of the files a user's room may come from.
bool hasInputEnding (const std::string& name)
{
    const auto ending = pathBytes::endingOf (name);
    if (ending.empty())
        return false;
    for (const auto& pattern : juce::StringArray::fromTokens (quorl::UserRoomFiles::audioFilePatterns, ";", ""))
        if (ending == pattern.fromFirstOccurrenceOf ("*", false, false).toLowerCase().toStdString())
            return true;
    return false;
}

// The names in `folder` that are not hidden nor folders themselves, in the order of their bytes. Read
// as bytes: a name need not be UTF-8, and every name listed is rendered or fails by name.
std::vector<std::string> namesIn (const std::string& folder)
{
    DIR* listing = ::opendir (folder.c_str());
    if (listing == nullptr)
        throw RenderError{ "cannot read the folder '" + pathBytes::file (folder).getFullPathName() +
                           "': " + juce::String (std::strerror (errno)) };
    std::vector<std::string> names;
    while (const auto* entry = ::readdir (listing))
    {
        const std::string name = entry->d_name;
        struct stat status = {};
        // A file that cannot be looked at fails by name when it is read.
        if (name.front() != '.' && hasInputEnding (name) &&
            ! (::stat ((folder + "/" + name).c_str(), &status) == 0 && S_ISDIR (status.st_mode)))
            names.push_back (name);
    }
    ::closedir (listing);
    std::sort (names.begin(), names.end());
    return names;
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

std::vector<BatchFile> planBatch (const juce::Array<juce::File>& inputs, const juce::File& outputFolder,
                                  const std::string& ending, bool floatingPoint)
{
    if (outputFolder.existsAsFile())
        throw CommandLineError{ quoted (outputFolder) + " is a file, not a folder" };

    const auto outputFolderPath = pathBytes::of (outputFolder);
    std::vector<BatchFile> files;
    const auto add = [&] (const juce::File& input, const std::string& name)
    {
        const auto ownEnding = pathBytes::endingOf (name);
        const auto stem = pathBytes::stemOf (name);
        std::string output;
        if (! ending.empty())
            output = outputFormat::sameFormat (ownEnding, ending) ? name : stem + ending;
        else
            output = outputFormat::isKnown (ownEnding) ? name : stem + ".wav"; // Ogg Vorbis, or a WAV by another name
        files.push_back ({ input, pathBytes::file (outputFolderPath + "/" + output) });
    };

    for (const auto& input : inputs)
    {
        const auto path = pathBytes::of (input);
        if (! quorl::isFolder (input))
        {
            add (input, pathBytes::nameOf (path)); // a missing or unreadable file fails on its own, when it is rendered
            continue;
        }
        for (const auto& name : namesIn (path))
            add (pathBytes::file (path + "/" + name), name);
    }

    if (files.empty())
    {
        juce::StringArray names;
        for (const auto& input : inputs)
            names.add (quoted (input));
        throw RenderError{ "no WAV, AIFF, FLAC or Ogg Vorbis files to render in " + names.joinIntoString (", ") };
    }

    std::map<std::string, const BatchFile*> outputsByPath;
    for (const auto& file : files)
    {
        const auto& output = file.output;
        if (const auto [earlier, isNew] = outputsByPath.emplace (pathBytes::of (output), &file); ! isNew)
            throw CommandLineError{ quoted (earlier->second->input) + " and " + quoted (file.input) +
                                    " would both be written to " + quoted (output) };
        if (floatingPoint && ! outputFormat::takesFloatingPoint (pathBytes::endingOf (output)))
            throw CommandLineError{ "--bits 32f needs .wav outputs, not " + quoted (output) + " (add --format wav)" };
    }
    return files;
}

int availableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity (0, sizeof (cores), &cores) == 0)
        return std::max (1, CPU_COUNT (&cores));
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

void runBatch (int count, int jobs, const std::function<juce::String (int)>& render,
               const std::function<void (int, const BatchOutcome&)>& finished)
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<int, BatchOutcome>> ended;
    std::atomic<int> next{ 0 };

    const auto attempt = [&render] (int index) -> BatchOutcome
    {
        try
        {
            return { true, render (index) };
        }
        catch (const RenderError& error)
        {
            return { false, error.message };
        }
        catch (const interruption::Interrupted&)
        {
            return { false, {} };
        }
        catch (const std::bad_alloc&)
        {
            return { false, "not enough memory for this render" };
        }
        catch (const std::exception& error)
        {
            return { false, error.what() };
        }
    };
    const auto work = [&]
    {
        for (int index; (index = next++) < count;)
        {
            auto outcome = attempt (index);
            const std::lock_guard<std::mutex> guard (lock);
            ended.emplace_back (index, std::move (outcome));
            changed.notify_one();
        }
    };

    std::vector<std::thread> pool;
    for (int i = 0; i < std::min (jobs, count); ++i)
    {
        try
        {
            pool.emplace_back (work);
        }
        catch (const std::system_error&)
        {
            break; // the system has no more threads for us: the ones running share the files
        }
    }
    if (pool.empty())
        work();

    for (int reported = 0; reported < count; ++reported)
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [&] { return ! ended.empty(); });
        auto [index, outcome] = std::move (ended.front());
        ended.pop_front();
        guard.unlock();
        finished (index, outcome);
    }
    for (auto& thread : pool)
        thread.join();
}
