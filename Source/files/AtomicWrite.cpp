#include "files/AtomicWrite.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#endif

namespace quorl
{
#if ! JUCE_WINDOWS
namespace
{
juce::Result failure (int error)
{
    return juce::Result::fail (std::strerror (error));
}

// Buffered writes to a file descriptor that keep the first error: a buffered write cannot report its own
// failure, so the file is judged by `getError()` once everything is written.
class CheckedFileStream : public juce::OutputStream
{
public:
    explicit CheckedFileStream (int fileToWrite) : fd (fileToWrite) {}
    ~CheckedFileStream() override = default;

    int getError() const noexcept { return error; }

    bool write (const void* data, size_t size) override
    {
        if (error != 0)
            return false;
        if (used + size > bufferSize)
        {
            flushBuffer();
            if (size >= bufferSize)
                return writeAll (data, size) && advance (size);
        }
        std::memcpy (buffer.get() + used, data, size);
        used += size;
        return advance (size);
    }

    void flush() override { flushBuffer(); }

    bool setPosition (juce::int64 newPosition) override
    {
        if (! flushBuffer())
            return false;
        if (lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
        {
            error = errno;
            return false;
        }
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool flushBuffer()
    {
        const bool written = used == 0 || writeAll (buffer.get(), used);
        used = 0;
        return written;
    }

private:
    bool advance (size_t size)
    {
        position += (juce::int64) size;
        return error == 0;
    }

    bool writeAll (const void* data, size_t size)
    {
        if (error != 0)
            return false;
        for (auto* bytes = static_cast<const char*> (data); size > 0;)
        {
            const auto done = ::write (fd, bytes, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
            {
                error = done < 0 ? errno : EIO;
                return false;
            }
            bytes += done;
            size -= (size_t) done;
        }
        return true;
    }

    static constexpr size_t bufferSize = 1 << 16;
    const int fd;
    std::unique_ptr<char[]> buffer{ new char[bufferSize] };
    size_t used = 0;
    juce::int64 position = 0;
    int error = 0;
};

// The longest file name `folder`'s file system takes: 255 bytes on most, fewer on some (eCryptfs).
size_t longestNameIn (const std::string& folder)
{
    const auto longest = ::pathconf (folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? (size_t) longest : 255;
}

// The part of `name` that a temporary's name holds: all of it when the dot, the random part and
// ".partial" (16 bytes) still fit in `longest`, else its start, never cut inside a UTF-8 character.
// The random part keeps a shortened name unique.
std::string shortenedToFit (const std::string& name, size_t longest)
{
    constexpr size_t added = 16; // "." + "." + 6 random characters + ".partial"
    const size_t room = longest > added ? longest - added : 1;
    if (name.size() <= room)
        return name;
    size_t end = room;
    for (int back = 0; back < 3 && end > 1 && (static_cast<unsigned char> (name[end]) & 0xc0) == 0x80; ++back)
        --end;
    return name.substr (0, end);
}

// The hidden file being written beside the target, removed unless it has become the target.
struct Temporary
{
    std::string path;
    int fd = -1;
    bool kept = false;

    Temporary() = default;
    Temporary (const Temporary&) = delete;
    Temporary& operator= (const Temporary&) = delete;

    ~Temporary()
    {
        if (fd >= 0)
            ::close (fd);
        if (! kept && ! path.empty())
            ::unlink (path.c_str());
    }

    // Created new (never an existing file or link); the mode is rw-r--r-- less the umask.
    int create (const std::string& folder, const std::string& name)
    {
        const auto stem = "/." + shortenedToFit (name, longestNameIn (folder)) + ".";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            char suffix[7] = {};
            for (int i = 0; i < 6; ++i)
                suffix[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
            path = folder + stem + suffix + ".partial";
            fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0)
                return 0;
            if (errno != EEXIST)
                break;
        }
        const int reason = errno;
        path.clear();
        return reason;
    }
};

// Where a write to `target` lands: the file it links to, if it is a link to one.
std::string finalPathOf (const juce::File& target)
{
    const auto path = target.getFullPathName().toStdString();
    if (char* resolved = ::realpath (path.c_str(), nullptr))
    {
        std::string result (resolved);
        std::free (resolved);
        return result;
    }
    return path;
}

int syncToDisk (int fd)
{
    // A file system that cannot sync (some FUSE and network ones) has nothing more to do.
    if (::fsync (fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        return errno;
    return 0;
}
} // namespace

juce::Result writeFileAtomically (const juce::File& target,
                                  const std::function<juce::Result (juce::OutputStream&)>& write)
{
    const auto path = finalPathOf (target);
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return juce::Result::fail ("not a file name");
    const auto folder = path.substr (0, slash);
    const auto name = path.substr (slash + 1);

    struct stat old = {};
    const bool replacing = ::stat (path.c_str(), &old) == 0;
    if (replacing && S_ISDIR (old.st_mode))
        return juce::Result::fail ("it is a folder");
    // Renaming over a device or a pipe would take it away from everything else that uses it.
    if (replacing && ! S_ISREG (old.st_mode))
        return juce::Result::fail ("not a regular file");

    Temporary temporary;
    if (const int error = temporary.create (folder.empty() ? std::string ("/") : folder, name); error != 0)
        return failure (error);

    if (replacing)
    {
        // Only a privileged process can give a file away; anyone else writes their own files anyway.
        // Before the mode, which a change of owner may clear bits of.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        {
            [[maybe_unused]] const int ignored = ::fchown (temporary.fd, old.st_uid, old.st_gid);
        }
        if (::fchmod (temporary.fd, old.st_mode & 07777) != 0)
            return failure (errno);
    }

    {
        CheckedFileStream stream (temporary.fd);
        const auto written = write (stream);
        stream.flushBuffer();
        // The file's own error first: it is what made a writer fail.
        if (stream.getError() != 0)
            return failure (stream.getError());
        if (written.failed())
            return written;
    }
    if (const int error = syncToDisk (temporary.fd); error != 0)
        return failure (error);
    const int fd = std::exchange (temporary.fd, -1);
    if (::close (fd) != 0)
        return failure (errno);
    if (::rename (temporary.path.c_str(), path.c_str()) != 0)
        return failure (errno);
    temporary.kept = true;

    // The rename itself reaches the disk with its folder; the file is in place whatever this says.
    if (const int folderFd = ::open (folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folderFd >= 0)
    {
        syncToDisk (folderFd);
        ::close (folderFd);
    }
    return juce::Result::ok();
}
#else
juce::Result writeFileAtomically (const juce::File& target,
                                  const std::function<juce::Result (juce::OutputStream&)>& write)
{
    if (target.isDirectory())
        return juce::Result::fail ("it is a folder");
    const auto temporary =
        target.getSiblingFile ("." + target.getFileName() + ".partial").getNonexistentSibling (false);
    auto result = juce::Result::ok();
    try
    {
        juce::FileOutputStream stream (temporary);
        if (! stream.openedOk())
            return stream.getStatus();
        result = write (stream);
        stream.flush(); // FlushFileBuffers: on the disk before it replaces the target
        if (stream.getStatus().failed())
            result = stream.getStatus();
    }
    catch (...)
    {
        temporary.deleteFile();
        throw;
    }
    // ReplaceFile keeps the target's attributes.
    if (result.wasOk() && ! temporary.replaceFileIn (target))
        result = juce::Result::fail ("it cannot be replaced");
    if (result.failed())
        temporary.deleteFile();
    return result;
}
#endif

juce::Result writeFileAtomically (const juce::File& target, const void* data, size_t size)
{
    return writeFileAtomically (target,
                                [data, size] (juce::OutputStream& stream)
                                {
                                    stream.write (data, size);
                                    return juce::Result::ok();
                                });
}

juce::Result writeFileAtomically (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace quorl
