/*
 * Moves a preset into an instance's parameters and room, reads one back out, and keeps the
 * loaded-preset record in step. A load sets the values, then the room, and records the result
 * last. Following compares that record with what plays and searches the catalogue when they
 * differ.
 */
#include "presets/PresetSession.h"

#include "presets/PresetCatalogue.h"

namespace quorl
{
PresetSession::PresetSession (juce::AudioProcessorValueTreeState& parametersToSet, RoomChoice& choice)
    : parameters (parametersToSet), roomChoice (choice)
{
}

juce::Result PresetSession::load (LoadedPreset::Kind kind, const Preset& preset)
{
    std::shared_ptr<const UserRoom> room;
    if (preset.room.has_value())
    {
        // Decoded before anything is set, so a failure returns with the values and room as they
        // were.
        auto decoded = decodeSavedUserRoom (*preset.room);
        if (decoded.room == nullptr)
            return juce::Result::fail ("Its room, " + preset.room->fileName + ", cannot be used: " + decoded.error);
        room = std::move (decoded.room);
    }

    applyPreset (preset, parameters, loadedPreset.keepsMix());
    if (room != nullptr)
        roomChoice.usePresetRoom (std::move (room), preset.room->audio);
    else if (roomChoice.getUserRoomStatus().playing)
        // The preset's "space" may be the one already set, which moves nothing: its room plays all the same.
        roomChoice.playBuiltInRoom();
    // Captured from the parameters, not copied from the preset: with the mix kept, a preset's
    // reverb of 35 over a current 20 is recorded as 20, so the load does not show as changed.
    loadedPreset.remember (kind, preset.name, capturePreset (parameters, preset.name).values,
                           LoadedPreset::roomOf (preset));
    return juce::Result::ok();
}

Preset PresetSession::capture (const juce::String& name, bool withUserRoom)
{
    auto preset = capturePreset (parameters, name);
    if (withUserRoom && roomChoice.roomToPlay().isUserRoom())
        if (auto room = roomChoice.savedUserRoom(); room.has_value() && room->playing && room->audio.isNotEmpty())
            preset.room = std::move (room);
    return preset;
}

void PresetSession::followHeldPreset()
{
    // The catalogue is built inside the finder, so the folder is looked at only when follow needs
    // a search.
    loadedPreset.follow (parameters, [] (const std::map<juce::String, float>& values, const LoadedPreset::Room& room)
                         { return findPresetHolding (presetCatalogue(), values, room); });
}

LoadedPreset::Room PresetSession::roomPlaying() const
{
    if (const auto audio = roomChoice.playingUserRoomAudio())
        return { true, savedAudioIdentity (*audio) };
    return {};
}
} // namespace quorl
