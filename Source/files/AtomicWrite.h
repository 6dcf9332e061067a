#pragma once

#include <functional>
#include <juce_core/juce_core.h>

// Files written whole or not at all. The bytes go to a new hidden temporary file beside the target
// (".<name>.XXXXXX.partial", the name shortened to fit the file system's limit on names; the random part
// keeps it unique), every write is checked, the file is synced to the disk and closed, and only
// then is it renamed over the target. On any failure the temporary is removed and the target is left as
// it was (or absent, when it was). A target that is a link is written where the link points, so the link
// stays; a replaced file keeps its permissions, a new one gets rw-r--r-- less the umask.
namespace quorl
{
juce::Result writeFileAtomically (const juce::File& target, const void* data, size_t size);
// As UTF-8, without a byte order mark.
juce::Result writeFileAtomically (const juce::File& target, const juce::String& text);

// For what is written as it is made (a render's audio): `write` writes to the stream it is handed and
// returns its own failure, or ok. The stream keeps the first error it meets and refuses every write
// after it, and that error fails the whole file, whether or not `write` noticed.
juce::Result writeFileAtomically (const juce::File& target,
                                  const std::function<juce::Result (juce::OutputStream&)>& write);

// A stream over another that its owner may delete, leaving the other open: for JUCE's writers, which
// own the stream they write to.
class BorrowedOutputStream : public juce::OutputStream
{
public:
    explicit BorrowedOutputStream (juce::OutputStream& streamToUse) : stream (streamToUse) {}

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 newPosition) override { return stream.setPosition (newPosition); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t size) override { return stream.write (data, size); }

private:
    juce::OutputStream& stream;
};
} // namespace quorl
