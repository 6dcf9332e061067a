#pragma once

#include <juce_core/juce_core.h>
#include <optional>

// One line per room: its index (for --room), its name, the length of its impulse response in
// seconds and its channels.
juce::String roomListText();

// The room a user names: an index from 0 to 29, or a name in any case, whole or by its start as long
// as no other room starts so ("glacier" is "Glacier Cathedral"). Otherwise `error` says why, naming
// the rooms a start fits or the rooms that were likely meant.
struct RoomChoice
{
    std::optional<int> index;
    juce::String error;
};
RoomChoice findRoom (const juce::String& nameOrIndex);
