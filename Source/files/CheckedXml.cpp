#include "files/CheckedXml.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace quorl
{
namespace
{
// JUCE's parser recurses once per level of nesting: 100000 levels overflow an 8 MB stack, and a host may
// restore on a thread with far less. Every element opens with a '<', so counting them bounds the depth;
// a saved state has fewer than thirty.
constexpr size_t maximumElements = 1024;

// JUCE's parser steps one character past a character reference it finds illegal ("&#x" and no ';'), so
// one at the text's very end is read past the end of the string. XML wants every '&' to start a whole
// reference, "&name;", "&#digits;" or "&#xhexdigits;", and so does this check; the plug-in writes no other.
bool holdsMalformedReference (const juce::uint8* text, const juce::uint8* end)
{
    const auto isDigit = [] (juce::uint8 c) { return c >= '0' && c <= '9'; };
    const auto isHexDigit = [isDigit] (juce::uint8 c)
    { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    const auto isNameCharacter = [isDigit] (juce::uint8 c)
    { return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '.' || c == '-'; };

    for (auto* p = std::find (text, end, juce::uint8{ '&' }); p != end; p = std::find (p, end, juce::uint8{ '&' }))
    {
        ++p;
        const bool numeric = p != end && *p == '#';
        const bool hex = numeric && p + 1 != end && (p[1] == 'x' || p[1] == 'X');
        p += hex ? 2 : (numeric ? 1 : 0);
        const auto* first = p;
        while (p != end && (hex ? isHexDigit (*p) : numeric ? isDigit (*p) : isNameCharacter (*p)))
            ++p;
        if (p == first || p == end || *p != ';')
            return true;
    }
    return false;
}

// JUCE's parser loops for ever on a comment or processing instruction inside an element that text
// follows (it steps back over the markup to read the text, which stops at the markup's '<'). The
// plug-in writes neither: only the declaration it starts with.
bool holdsMarkupTheParserLoopsOn (const juce::uint8* text, const juce::uint8* end)
{
    const auto contains = [text, end] (const juce::uint8* from, const char* markup)
    {
        const auto* m = reinterpret_cast<const juce::uint8*> (markup);
        return std::search (from, end, m, m + std::strlen (markup)) != end;
    };
    const bool startsWithDeclaration = end - text >= 2 && text[0] == '<' && text[1] == '?';
    return contains (text, "<!--") || contains (startsWithDeclaration ? text + 2 : text, "<?");
}

// The plug-in writes no DTD, and JUCE's parser cannot be trusted with one. A literal "<!" is markup
// wherever it stands (text and attribute values escape their '<'): a CDATA section, which is text, or
// else a comment (refused above) or a declaration.
bool isDeclarationAt (const juce::uint8* at, const juce::uint8* end)
{
    static constexpr char cdata[] = "<![CDATA[";
    constexpr auto cdataLength = sizeof (cdata) - 1;
    return ! ((size_t) (end - at) >= cdataLength && std::equal (cdata, cdata + cdataLength, at));
}

// An attribute given twice makes a document that is not well-formed. JUCE's parser keeps both; the tree
// reads the first and writes the last, so such a state would not save as it was restored.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    std::vector<juce::String> names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));
    std::sort (names.begin(), names.end());
    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return true;

    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;
    return false;
}
} // namespace

bool holdsMarkupDeclaration (const juce::uint8* text, size_t numBytes)
{
    const auto* end = text + numBytes;
    static constexpr juce::uint8 opening[] = { '<', '!' };
    for (auto* at = std::search (text, end, opening, opening + 2); at != end;
         at = std::search (at + 2, end, opening, opening + 2))
        if (isDeclarationAt (at, end))
            return true;
    return false;
}

bool isWellFormedUtf8 (const juce::uint8* text, size_t numBytes) noexcept
{
    const auto isContinuation = [] (juce::uint8 byte) { return (byte & 0xc0) == 0x80; };

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = text[i];
        size_t length = 0;
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        juce::uint8 secondLow = 0x80, secondHigh = 0xbf;

        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            secondLow = lead == 0xe0 ? 0xa0 : 0x80;
            secondHigh = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            secondLow = lead == 0xf0 ? 0x90 : 0x80;
            secondHigh = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (length > numBytes - i)
            return false;
        if (length > 1 && (text[i + 1] < secondLow || text[i + 1] > secondHigh))
            return false;
        for (size_t k = 2; k < length; ++k)
            if (! isContinuation (text[i + k]))
                return false;
        i += length;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::uint8* text, size_t numBytes)
{
    const auto* end = text + numBytes;
    static_assert (largestXmlDocument <= (size_t) std::numeric_limits<int>::max());
    if (numBytes == 0 || numBytes > largestXmlDocument || ! isWellFormedUtf8 (text, numBytes) ||
        (size_t) std::count (text, end, juce::uint8{ '<' }) > maximumElements ||
        holdsMarkupTheParserLoopsOn (text, end) || holdsMarkupDeclaration (text, numBytes) ||
        holdsMalformedReference (text, end))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (text), (int) numBytes));
    if (xml == nullptr || repeatsAnAttribute (*xml))
        return {};
    return xml;
}
} // namespace quorl
