#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <tuple>

// Where a path leads, as the file system sees it: for a file that exists, its device and inode, which
// every link to it shares; for one that does not exist yet, its folder's and its own name. Two paths
// that lead to one place name one file, or the file one write would make. Nothing when even the folder
// is missing.
struct FilePlace
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string nameInFolder; // empty for a file that exists

    auto asTuple() const { return std::tie (device, inode, nameInFolder); }
    bool operator== (const FilePlace& other) const { return asTuple() == other.asTuple(); }
    bool operator< (const FilePlace& other) const { return asTuple() < other.asTuple(); }
};
std::optional<FilePlace> placeOf (const juce::File& file);

// The files a render reads and the ones it writes, checked before anything is read or written: no file
// it writes may be one it reads, or one another of its writes makes, whatever path or link names it.
class OverwriteCheck
{
public:
    // `what` names the file's part in the render: "the input", "the impulse response (--ir)", ...
    void reads (const juce::File& file, const juce::String& what);
    // Throws CommandLineError when `file` is a file the render reads, or writes already.
    void writes (const juce::File& file, const juce::String& what);

private:
    struct Entry
    {
        juce::File file;
        juce::String what;
    };
    void add (const juce::File& file, const std::optional<FilePlace>& place, const juce::String& what);

    // By path (its bytes) and by place, so that a batch of many files is checked in a moment.
    std::map<std::string, Entry> byPath;
    std::map<FilePlace, Entry> byPlace;
};
