#include "files/RegularFiles.h"

#include <algorithm>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorl
{
namespace
{
const char* const notRegular = "not a regular file";

juce::String describeBytes (size_t bytes)
{
    constexpr size_t kilobyte = 1024, megabyte = kilobyte * kilobyte;
    if (bytes >= megabyte && bytes % megabyte == 0)
        return juce::String ((juce::int64) (bytes / megabyte)) + " MB";
    if (bytes >= kilobyte && bytes % kilobyte == 0)
        return juce::String ((juce::int64) (bytes / kilobyte)) + " KB";
    return juce::String ((juce::int64) bytes) + " bytes";
}

juce::String tooLarge (size_t limit)
{
    return "it holds more than " + describeBytes (limit);
}

#if JUCE_WINDOWS
// No FIFOs or devices are reached by the names users give here; JUCE's own checks and streams serve.
std::unique_ptr<juce::InputStream> openStream (const juce::File& file, juce::String& error)
{
    if ((error = whyNotARegularFile (file)).isNotEmpty())
        return {};
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (stream->failedToOpen())
    {
        error = stream->getStatus().getErrorMessage();
        return {};
    }
    return stream;
}
#else
juce::String reasonFor (int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return "there is no such file";
    const juce::String text (std::strerror (error));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

// A descriptor open for reading on the regular file `file` names, or -1 and why not.
int openDescriptor (const juce::File& file, juce::String& error, juce::int64& size)
{
    const auto path = file.getFullPathName();
    struct stat status = {};
    if (path.isEmpty())
    {
        error = reasonFor (ENOENT);
        return -1;
    }
    if (::stat (path.toRawUTF8(), &status) != 0)
    {
        error = reasonFor (errno);
        return -1;
    }
    // Devices are not even opened: opening one can have effects of its own (a tape rewinds).
    if (! S_ISREG (status.st_mode))
    {
        error = notRegular;
        return -1;
    }
    // Should the path name a FIFO by now, the open returns at once instead of waiting for a writer, and
    // the descriptor's own status refuses it.
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
    {
        error = reasonFor (errno);
        return -1;
    }
    const int flags = ::fcntl (descriptor, F_GETFL);
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        error = notRegular;
    // Reads of a regular file pay no heed to the flag; cleared all the same, so they block as reads do.
    else if (flags < 0 || ::fcntl (descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = reasonFor (errno);
    if (error.isNotEmpty())
    {
        ::close (descriptor);
        return -1;
    }
    size = (juce::int64) status.st_size;
    return descriptor;
}

// An open regular file's bytes, as JUCE's FileInputStream gives them: its length is the size it had when
// opened, and reads go on to the end of what it holds.
class RegularFileStream final : public juce::InputStream
{
public:
    RegularFileStream (int descriptorToOwn, juce::int64 sizeWhenOpened)
        : descriptor (descriptorToOwn), length (sizeWhenOpened)
    {
    }
    ~RegularFileStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        newPosition = std::max ((juce::int64) 0, newPosition);
        if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    int read (void* destination, int maxBytesToRead) override
    {
        const auto wanted = (size_t) std::max (0, maxBytesToRead);
        size_t done = 0;
        while (done < wanted)
        {
            const auto got = ::read (descriptor, static_cast<char*> (destination) + done, wanted - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += (size_t) got;
        }
        position += (juce::int64) done;
        return (int) done;
    }

private:
    const int descriptor;
    const juce::int64 length;
    juce::int64 position = 0;
};

std::unique_ptr<juce::InputStream> openStream (const juce::File& file, juce::String& error)
{
    juce::int64 size = 0;
    const int descriptor = openDescriptor (file, error, size);
    if (descriptor < 0)
        return {};
    return std::make_unique<RegularFileStream> (descriptor, size);
}
#endif
} // namespace

juce::String whyNotARegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    if (! file.exists())
        return "there is no such file";
    return file.existsAsFile() ? juce::String() : juce::String (notRegular);
#else
    struct stat status = {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return reasonFor (file.getFullPathName().isEmpty() ? ENOENT : errno);
    return S_ISREG (status.st_mode) ? juce::String() : juce::String (notRegular);
#endif
}

FileBytes readRegularFile (const juce::File& file, size_t limit)
{
    FileBytes result;
    const auto stream = openStream (file, result.error);
    if (stream == nullptr)
        return result;

    // Read to the end, or one byte past the limit: the size a file reports is only a hint (files in /proc
    // report none).
    constexpr size_t chunk = 64 * 1024;
    const auto hint = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) limit, stream->getTotalLength());
    juce::MemoryOutputStream bytes (hint + 1);
    juce::HeapBlock<char> buffer (chunk);
    for (size_t total = 0; total <= limit;)
    {
        const auto wanted = (int) std::min (chunk, limit + 1 - total);
        const auto got = stream->read (buffer, wanted);
        if (got <= 0)
        {
            result.bytes = bytes.getMemoryBlock();
            return result;
        }
        bytes.write (buffer, (size_t) got);
        total += (size_t) got;
    }
    result.error = tooLarge (limit);
    return result;
}

OpenedFile openRegularFile (const juce::File& file)
{
    OpenedFile result;
    result.stream = openStream (file, result.error);
    return result;
}

bool isFolder (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.isDirectory();
#else
    struct stat status = {};
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 &&
           S_ISDIR (status.st_mode);
#endif
}

juce::Array<juce::File> entriesOtherThanFolders (const juce::File& folder, const juce::String& wildcard)
{
    auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, wildcard);
    entries.removeIf ([] (const juce::File& entry) { return isFolder (entry); });
    return entries;
}
} // namespace quorl
