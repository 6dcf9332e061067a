#include "FileIdentity.h"

#include "RenderOptions.h"
#include <sys/stat.h>

std::optional<FilePlace> placeOf (const juce::File& file)
{
    struct stat status = {};
    if (stat (file.getFullPathName().toRawUTF8(), &status) == 0)
        return FilePlace{ status.st_dev, status.st_ino, {} };
    if (stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &status) == 0)
        return FilePlace{ status.st_dev, status.st_ino, file.getFileName().toStdString() };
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
    if (const auto found = byPath.find (file.getFullPathName()); found != byPath.end())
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
    byPath.emplace (file.getFullPathName(), Entry{ file, what });
    if (place)
        byPlace.emplace (*place, Entry{ file, what });
}
