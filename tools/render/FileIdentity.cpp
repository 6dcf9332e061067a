#include "FileIdentity.h"

#include "PathBytes.h"
#include "RenderOptions.h"
#include <sys/stat.h>

std::optional<FilePlace> placeOf (const juce::File& file)
{
    const auto path = pathBytes::of (file);
    struct stat status = {};
    if (stat (path.c_str(), &status) == 0)
        return FilePlace{ status.st_dev, status.st_ino, {} };
    if (stat (pathBytes::folderOf (path).c_str(), &status) == 0)
        return FilePlace{ status.st_dev, status.st_ino, pathBytes::nameOf (path) };
    return {};
}

void OverwriteCheck::reads (const juce::File& file, const juce::String& what)
{
    add (file, placeOf (file), what);
}

void OverwriteCheck::writes (const juce::File& file, const juce::String& what)
{
    const auto place = placeOf (file);
    const Entry* earlier = nullptr;
    if (const auto found = byPath.find (pathBytes::of (file)); found != byPath.end())
        earlier = &found->second;
    else if (const auto there = place ? byPlace.find (*place) : byPlace.end(); there != byPlace.end())
        earlier = &there->second;
    if (earlier != nullptr)
        throw CommandLineError{ what + " '" + file.getFullPathName() + "' would overwrite " + earlier->what + " '" +
                                earlier->file.getFullPathName() + "'" };
    add (file, place, what);
}

void OverwriteCheck::add (const juce::File& file, const std::optional<FilePlace>& place, const juce::String& what)
{
    byPath.emplace (pathBytes::of (file), Entry{ file, what });
    if (place)
        byPlace.emplace (*place, Entry{ file, what });
}
