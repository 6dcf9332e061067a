/*
 * Adds the reverb class to the plug-in's type in the Turtle text: the text is cut into statements,
 * the one typing a plug-in into parts, and both are joined again with the separators they were cut
 * at.
 */
#include "hosting/Lv2PluginClass.h"

#include "hosting/Lv2Turtle.h"

namespace quorl::lv2
{
namespace
{
bool isPluginTypePart (const juce::String& part)
{
    // Whole words are compared, so a part that lists only "lv2:ReverbPlugin" does not count as
    // typing a plain plug-in.
    auto words = juce::StringArray::fromTokens (part, " \t\n,", {});
    words.removeEmptyStrings();
    return words.contains ("a") && words.contains ("lv2:Plugin");
}

// "a lv2:Plugin" becomes "a lv2:Plugin , lv2:ReverbPlugin", whatever else the part holds.
std::optional<juce::String> withClassInPluginStatement (const juce::String& statement)
{
    auto parts = splitAtTopLevel (statement, ';');
    for (auto& part : parts)
    {
        if (! isPluginTypePart (part))
            continue;
        const int at = part.indexOf ("lv2:Plugin");
        part = part.substring (0, at) + "lv2:Plugin , " + pluginClass +
               part.substring (at + juce::String ("lv2:Plugin").length());
        return parts.joinIntoString (";");
    }
    return std::nullopt;
}
} // namespace

std::optional<juce::String> withPluginClass (const juce::String& dspTurtle)
{
    auto statements = splitAtTopLevel (dspTurtle, '.');
    int pluginStatements = 0;
    for (auto& statement : statements)
    {
        if (! declaresType (statement, "lv2:Plugin"))
            continue;
        const auto rewritten = withClassInPluginStatement (statement);
        // A second plug-in statement ends the rewrite, and so does one without a type part to
        // extend.
        if (! rewritten.has_value() || ++pluginStatements > 1)
            return std::nullopt;
        statement = *rewritten;
    }
    if (pluginStatements != 1)
        return std::nullopt;
    return statements.joinIntoString (".");
}
} // namespace quorl::lv2
