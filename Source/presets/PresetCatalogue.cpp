/*
 * Builds one list of factory and user presets and finds the first entry that matches given values
 * and room. User files pass through a process-wide cache keyed by path, so a file is parsed again
 * when its identifier, size or modification time differs from the last look. Each call replaces
 * the cache with just the files it met, and callers get copies, so they hold no reference into it.
 */
#include "presets/PresetCatalogue.h"

#include <mutex>

namespace quorl
{
namespace
{
using Kind = LoadedPreset::Kind;

// A user preset as last read, and the file it was read from: atomic writes put a new file in place, so
// an identifier, size and time that have not changed are the file that was read.
struct ReadFile
{
    juce::uint64 identifier = 0;
    juce::int64 size = 0;
    juce::Time modified;
    CataloguedPreset preset;
};

struct UserPresetCache
{
    std::mutex lock;
    std::map<juce::String, ReadFile> files; // by full path
};

UserPresetCache& cache()
{
    static UserPresetCache shared;
    return shared;
}

CataloguedPreset catalogued (const juce::File& file)
{
    // Starts as damaged with no values, and a successful read clears that. A damaged file is
    // cached too, so it is not parsed again until it changes.
    CataloguedPreset entry{ Kind::user, file.getFileNameWithoutExtension(), file, true, {}, {} };
    if (const auto preset = readPresetFile (file))
    {
        entry.damaged = false;
        entry.values = preset->values;
        entry.room = LoadedPreset::roomOf (*preset);
    }
    return entry;
}

std::vector<CataloguedPreset> userPresetsIn (const juce::File& folder)
{
    std::vector<CataloguedPreset> presets;
    auto& shared = cache();
    // Held while files are read, so another instance asking meanwhile waits and can then use what
    // was cached.
    const std::lock_guard<std::mutex> guard (shared.lock);
    std::map<juce::String, ReadFile> kept;
    for (const auto& file : UserPresets (folder).files())
    {
        const auto path = file.getFullPathName();
        // Taken before the file is read: if it is replaced during the read, the older stamp is
        // stored and the next call reads it again.
        const ReadFile looked{ file.getFileIdentifier(), file.getSize(), file.getLastModificationTime(), {} };
        auto found = shared.files.find (path);
        if (found == shared.files.end() || found->second.identifier != looked.identifier ||
            found->second.size != looked.size || found->second.modified != looked.modified)
        {
            auto read = looked;
            read.preset = catalogued (file);
            found = shared.files.insert_or_assign (path, std::move (read)).first;
        }
        presets.push_back (found->second.preset);
        kept.insert (*found);
    }
    // Files of other folders and files gone are forgotten.
    shared.files = std::move (kept);
    return presets;
}
} // namespace

std::vector<CataloguedPreset> presetCatalogue (const juce::File& userFolder)
{
    std::vector<CataloguedPreset> presets;
    // Factory entries get the built-in room, so none matches while the user's room plays.
    for (const auto& preset : factoryPresets())
        presets.push_back ({ Kind::factory, preset.name, {}, false, preset.values, {} });
    for (auto& preset : userPresetsIn (userFolder))
        presets.push_back (std::move (preset));
    return presets;
}

std::optional<LoadedPreset::Identity> findPresetHolding (const std::vector<CataloguedPreset>& catalogue,
                                                         const std::map<juce::String, float>& values,
                                                         const LoadedPreset::Room& room)
{
    for (const auto& preset : catalogue)
        if (! preset.damaged && preset.room == room && sameValues (preset.values, values))
            return LoadedPreset::Identity{ preset.kind, preset.name };
    return std::nullopt;
}
} // namespace quorl
