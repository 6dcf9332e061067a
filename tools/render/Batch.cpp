#include "Batch.h"

#include "InputAudio.h"
#include "RenderOptions.h"
#include "files/RegularFiles.h"
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <sched.h>
#include <thread>

namespace
{
bool isAudioFileName (const juce::File& file)
{
    return ! file.getFileName().startsWithChar ('.') && file.hasFileExtension ("wav;aif;aiff");
}

bool hasFormatOf (const juce::File& file, const juce::String& extension)
{
    return extension == ".wav" ? file.hasFileExtension ("wav") : file.hasFileExtension ("aif;aiff");
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

std::vector<BatchFile> planBatch (const juce::Array<juce::File>& inputs, const juce::File& outputFolder,
                                  const juce::String& extension, bool floatingPoint)
{
    if (outputFolder.existsAsFile())
        throw RenderError{ quoted (outputFolder) + " is a file, not a folder" };

    std::vector<BatchFile> files;
    const auto add = [&] (const juce::File& input)
    {
        auto name = input.getFileName();
        if (extension.isNotEmpty() && ! hasFormatOf (input, extension))
            name = input.getFileNameWithoutExtension() + extension;
        else if (extension.isEmpty() && ! input.hasFileExtension ("wav;aif;aiff"))
            name = input.getFileNameWithoutExtension() + ".wav"; // a WAV by another name, if it reads at all
        files.push_back ({ input, outputFolder.getChildFile (name) });
    };

    for (const auto& input : inputs)
    {
        if (! quorl::isFolder (input))
        {
            add (input); // a missing or unreadable file fails on its own, when it is rendered
            continue;
        }
        // Special files with an audio name are rendered too, so that each is refused by name.
        auto found = quorl::entriesOtherThanFolders (input, "*");
        found.sort();
        for (const auto& file : found)
            if (isAudioFileName (file))
                add (file);
    }

    if (files.empty())
    {
        juce::StringArray names;
        for (const auto& input : inputs)
            names.add (quoted (input));
        throw RenderError{ "no WAV or AIFF files to render in " + names.joinIntoString (", ") };
    }

    std::map<juce::String, const BatchFile*> outputsByPath;
    for (const auto& file : files)
    {
        const auto& output = file.output;
        if (const auto [earlier, isNew] = outputsByPath.emplace (output.getFullPathName(), &file); ! isNew)
            throw CommandLineError{ quoted (earlier->second->input) + " and " + quoted (file.input) +
                                    " would both be written to " + quoted (output) };
        if (floatingPoint && ! output.hasFileExtension ("wav"))
            throw RenderError{ "--bits 32f needs .wav outputs, not " + quoted (output) + " (add --format wav)" };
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
