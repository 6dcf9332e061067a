#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// Every file the product reads is named by a user, a project or a folder's listing, and may be anything:
// a FIFO blocks for ever, a device never ends (and reports a size of 0), a socket or a folder holds nothing
// to read. Only regular files are read (links followed): what a path names is told by its status, before
// anything is opened, and confirmed on the opened descriptor, which is opened without blocking, so that a
// file swapped for another between the two is refused too. Limits are counted on the bytes read, never on
// the size a file reports.
//
// The reasons read on after "cannot be read: " or "cannot read 'FILE': ": "there is no such file", "not a
// regular file", "it holds more than 64 KB", or the system's own ("permission denied").
namespace quorl
{
// Why `file` cannot be read as a regular file, from its status alone (nothing is opened); empty when it can.
juce::String whyNotARegularFile (const juce::File& file);

// The whole of a regular file of at most `limit` bytes, or why not (`error` empty when read).
struct FileBytes
{
    juce::MemoryBlock bytes;
    juce::String error;
};
FileBytes readRegularFile (const juce::File& file, size_t limit);

// A regular file opened as a stream for the audio readers (its length is the file's size when opened),
// or why not.
struct OpenedFile
{
    std::unique_ptr<juce::InputStream> stream;
    juce::String error;
};
OpenedFile openRegularFile (const juce::File& file);

// Whether `file` is a folder (links followed). JUCE adapter, checked with JUCE 7.0.5 and 8.0.8:
// File::isDirectory tests one bit of the file's type, which sockets and block devices have too.
bool isFolder (const juce::File& file);

// The entries of `folder` whose names match `wildcard` (as File::findChildFiles takes it), except folders:
// its regular files and any special files, so that readers refuse those by name rather than a listing
// passing over some of them.
juce::Array<juce::File> entriesOtherThanFolders (const juce::File& folder, const juce::String& wildcard);
} // namespace quorl
