#pragma once

#include "state/FrameSide.h"
#include "state/SavedUserRoom.h"
#include <juce_data_structures/juce_data_structures.h>
#include <optional>
#include <vector>

namespace quorl
{
// What a saved Quorl state is, read and written in one place (STATE-FORMAT.md beside this file describes
// the bytes). Hosts hand the bytes back; the processor, the renderer and the tests read them through here.

// The preset the window last loaded, as the state records it.
struct SavedPreset
{
    juce::String name; // "" when none was loaded
    bool isUser = false;
    bool changed = false; // the values moved after loading
    bool keepsMix = false;

    bool operator== (const SavedPreset& other) const
    {
        return name == other.name && isUser == other.isUser && changed == other.changed && keepsMix == other.keepsMix;
    }
};

struct SavedState
{
    // JUCE's parameter tree ("PARAMS"), its entries checked; the attributes and children below are taken
    // out of it on reading and put back on writing.
    juce::ValueTree parameters;
    double editorScale = 1.0; // as saved: the editor limits it to its range
    FrameSide frameSide = FrameSide::picture;
    SavedPreset preset;
    int responsesRevision = 0;
    // Every user's room a state holds, in order (one an instance saves; hand-edited states may hold more).
    std::vector<SavedUserRoom> userRooms;
};

// The state in bytes a host hands back, or nothing when they hold no Quorl state or are damaged.
std::optional<SavedState> readSavedState (const void* data, int sizeInBytes);

// The bytes of `state`. `state.parameters` may be a copy of a restored tree: attributes it still holds are
// replaced by the state's, and at most the first user's room is written.
juce::MemoryBlock writeSavedState (const SavedState& state);
} // namespace quorl
