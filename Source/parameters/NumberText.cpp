/*
 * Screens text character by character, so that JUCE's number reader only gets text whose whole
 * syntax has passed.
 */
#include "parameters/NumberText.h"

#include <cmath>

namespace quorl
{
namespace
{
constexpr int longestExponent = 4;

int skipDigits (juce::String::CharPointerType& p)
{
    // The pointer is the caller's own, left on the first character that is not a digit.
    int count = 0;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        ++count;
    return count;
}
} // namespace

bool holdsOverlongExponent (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != 'e' && *p != 'E')
            continue;
        auto digit = p + 1;
        if (*digit == '-' || *digit == '+')
            ++digit;
        // The outer loop still moves one character at a time, so a later exponent is tested too.
        if (skipDigits (digit) > longestExponent)
            return true;
    }
    return false;
}

std::optional<double> parseDecimalNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;
    auto mantissaDigits = skipDigits (p);
    if (*p == '.')
    {
        ++p;
        mantissaDigits += skipDigits (p);
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        // Leading zeros count: "1e00001" has five digits and is refused.
        if (const auto exponentDigits = skipDigits (p); exponentDigits == 0 || exponentDigits > longestExponent)
            return std::nullopt;
    }
    if (! p.isEmpty())
        return std::nullopt;
    // "1e9999" passes the syntax but overflows to infinity, hence the finite test.
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
} // namespace quorl
