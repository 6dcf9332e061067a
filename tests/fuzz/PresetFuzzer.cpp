// Preset files as users copy them into their preset folder, damaged or hostile: the bytes as the file
// holds them. What is accepted holds every parameter within its range, and writes as text that reads
// back to the same values.
#include "parameters/Parameters.h"
#include "presets/Presets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void finding (const char* what)
{
    std::fprintf (stderr, "finding: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto preset = quorl::presetFromFileBytes (data, size);
    if (! preset.has_value())
        return 0;
    for (const auto& declaration : quorl::parameterDeclarations)
    {
        const auto found = preset->values.find (declaration.id);
        if (found == preset->values.end())
            finding ("an accepted preset without every parameter");
        if (! (std::isfinite (found->second) && found->second >= declaration.minimum &&
               found->second <= declaration.maximum))
            finding ("an accepted preset with a value that is not a number in its range");
    }
    const auto again = quorl::presetFromText (quorl::presetToText (*preset));
    if (! again.has_value() || again->values != preset->values)
        finding ("an accepted preset that does not read back as it was written");
    return 0;
}
