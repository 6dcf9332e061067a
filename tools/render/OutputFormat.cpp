/*
 * Sorts a file ending into one of three audio formats or none through one private lookup, which
 * the public functions share so that they agree on which endings count. The lookup compares
 * exactly, so ".WAV" is no format to it; only the function that reads an option's name lowers the
 * case first.
 */
#include "OutputFormat.h"

namespace outputFormat
{
namespace
{
enum class Kind
{
    none,
    wav,
    aiff,
    flac
};

Kind kindOf (const std::string& ending)
{
    if (ending == ".wav")
        return Kind::wav;
    if (ending == ".aif" || ending == ".aiff")
        return Kind::aiff;
    if (ending == ".flac")
        return Kind::flac;
    return Kind::none;
}
} // namespace

std::unique_ptr<juce::AudioFormat> forEnding (const std::string& ending)
{
    switch (kindOf (ending))
    {
    case Kind::wav:
        return std::make_unique<juce::WavAudioFormat>();
    case Kind::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case Kind::flac:
        return std::make_unique<juce::FlacAudioFormat>();
    case Kind::none:
        break;
    }
    return {};
}

bool isKnown (const std::string& ending)
{
    return kindOf (ending) != Kind::none;
}

bool sameFormat (const std::string& a, const std::string& b)
{
    // Without the first test two unknown endings would count as one format: ".ogg" and ".mp3" both
    // give none.
    return kindOf (a) != Kind::none && kindOf (a) == kindOf (b);
}

bool takesFloatingPoint (const std::string& ending)
{
    return kindOf (ending) == Kind::wav;
}

std::string endingForName (const juce::String& name)
{
    const auto ending = "." + name.toLowerCase().toStdString();
    if (ending == ".aif")
        return ".aiff";
    return isKnown (ending) ? ending : std::string();
}
} // namespace outputFormat
