#include "files/FileNames.h"

#include "files/CheckedXml.h"
#include <cstring>

namespace quorl
{
namespace
{
const juce::uint8* bytesOf (const juce::String& text) noexcept
{
    return reinterpret_cast<const juce::uint8*> (text.toRawUTF8());
}

// Counted as bytes: JUCE's getNumBytesAsUTF8 counts what decoding gives.
size_t numBytesOf (const juce::String& text) noexcept
{
    return std::strlen (text.toRawUTF8());
}

// The bytes the UTF-8 character starting at `lead` takes, or 0 for a byte no character starts with.
size_t characterLength (juce::uint8 lead) noexcept
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}
} // namespace

juce::String stringFromBytes (const char* bytes, size_t numBytes)
{
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
    juce::String text;
    // Appending from a pointer of the string's own type copies the bytes without decoding them.
    text.appendCharPointer (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (end != nullptr ? end : bytes + numBytes));
    return text;
}

bool isUtf8Text (const juce::String& text) noexcept
{
    return isWellFormedUtf8 (bytesOf (text), numBytesOf (text));
}

juce::String asUtf8Text (const juce::String& text)
{
    if (isUtf8Text (text))
        return text;

    const auto* bytes = bytesOf (text);
    const auto numBytes = numBytesOf (text);
    juce::MemoryOutputStream out;
    for (size_t i = 0; i < numBytes;)
    {
        const auto length = characterLength (bytes[i]);
        if (length > 0 && length <= numBytes - i && isWellFormedUtf8 (bytes + i, length))
        {
            out.write (bytes + i, length);
            i += length;
        }
        else
        {
            out.write ("\xef\xbf\xbd", 3); // U+FFFD
            ++i;
        }
    }
    return stringFromBytes (static_cast<const char*> (out.getData()), out.getDataSize());
}
} // namespace quorl
