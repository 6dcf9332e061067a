/*
 * Converts between JUCE files and byte strings, and cuts paths at '/' and '.' by searching bytes.
 * A command-line argument is first made absolute, then its steps are resolved as text, without
 * following links, and joined again. A file's ending is reached in stages: its path's bytes, the
 * name after the last '/', then the name's last dot.
 */
#include "PathBytes.h"

#include "files/FileNames.h"
#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace pathBytes
{
std::string of (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

juce::File file (const std::string& path)
{
    return juce::File::createFileWithoutCheckingPath (quorl::stringFromBytes (path.data(), path.size()));
}

juce::File fromArgument (const juce::String& argument)
{
    const std::string text = argument.toRawUTF8();
    std::string path;
    if (text == "~" || text.rfind ("~/", 0) == 0)
        path = of (juce::File::getSpecialLocation (juce::File::userHomeDirectory)) + text.substr (1);
    else if (text.rfind ("/", 0) == 0)
        path = text;
    else
        path = of (juce::File::getCurrentWorkingDirectory()) + "/" + text;

    std::vector<std::string> steps;
    // The bound includes the size, so a path that ends in '/' yields a last empty step, which is
    // dropped: "/a//b/" leaves "a" and "b".
    for (size_t start = 0; start <= path.size();)
    {
        const auto end = std::min (path.find ('/', start), path.size());
        const auto step = path.substr (start, end - start);
        if (step == "..")
        {
            // A ".." at the root has nothing to remove and is ignored: "/../a" gives "/a".
            if (! steps.empty())
                steps.pop_back();
        }
        else if (! step.empty() && step != ".")
            steps.push_back (step);
        start = end + 1;
    }
    std::string joined;
    for (const auto& step : steps)
        joined += "/" + step;
    return file (joined.empty() ? std::string ("/") : joined);
}

std::string nameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

namespace
{
size_t endingStart (const std::string& name)
{
    const auto dot = name.find_last_of ('.');
    // The name's size stands for "no ending": the ending is then empty and the stem is the whole
    // name.
    return dot == std::string::npos || dot == 0 ? name.size() : dot;
}
} // namespace

std::string endingOf (const std::string& name)
{
    auto ending = name.substr (endingStart (name));
    for (auto& c : ending)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return ending;
}

std::string endingOf (const juce::File& file)
{
    return endingOf (nameOf (of (file)));
}

std::string stemOf (const std::string& name)
{
    return name.substr (0, endingStart (name));
}

bool makeFolder (const juce::File& folder)
{
    const auto path = of (folder);
    for (auto slash = path.find ('/', 1);; slash = path.find ('/', slash + 1))
    {
        const auto step = path.substr (0, slash);
        // EEXIST is expected for the folders already there, but a plain file in the way gives it
        // too, hence the test at the end.
        if (::mkdir (step.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return folder.isDirectory();
}

juce::String displayName (const juce::File& file)
{
    const auto name = nameOf (of (file));
    return quorl::stringFromBytes (name.data(), name.size());
}
} // namespace pathBytes
