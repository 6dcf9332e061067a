#include "state/SavedState.h"

#include "rooms/ResponseRevisions.h"
#include "state/StateBytes.h"
#include <cmath>
#include <juce_audio_processors/juce_audio_processors.h>

namespace quorl
{
namespace
{
// Attributes on the root, beside the parameters. States saved before each existed lack it, and earlier
// versions pass over the ones they do not know.
const juce::Identifier editorScaleAttribute{ "editorScale" };
const juce::Identifier frameSideAttribute{ "frameSide" };
const juce::Identifier presetNameAttribute{ "presetName" };
const juce::Identifier presetIsUserAttribute{ "presetIsUser" };
const juce::Identifier presetChangedAttribute{ "presetChanged" };
const juce::Identifier presetKeepsMixAttribute{ "presetKeepsMix" };
const juce::Identifier responsesRevisionAttribute{ "responsesRevision" };

const juce::Identifier* const presetAttributes[] = { &presetNameAttribute, &presetIsUserAttribute,
                                                     &presetChangedAttribute, &presetKeepsMixAttribute };

bool recordsPreset (const juce::ValueTree& root)
{
    for (const auto* attribute : presetAttributes)
        if (root.hasProperty (*attribute))
            return true;
    return false;
}

// Which responses a restored state plays. A state without the attribute was saved by 1.7.0 or earlier:
// one holding what only 1.7.0 saves (a loaded preset, a user's room) is 1.7.0's and plays its rooms, which
// are today's. One holding neither may be 1.6.0's, whose rooms users have had the longest (1.7.0 saved such
// states byte for byte as 1.6.0 did), and plays 1.6.0's. A revision this version does not have yet (a newer
// version's state) plays the latest it has, and so does an attribute that is not a revision at all, which
// only a version that wrote revisions can have saved.
int responsesRevisionOf (const juce::ValueTree& root, bool holdsUserRoom)
{
    if (const auto* saved = root.getPropertyPointer (responsesRevisionAttribute))
    {
        const auto text = saved->toString().trim();
        const bool isRevision = text.isNotEmpty() && text.length() <= 9 && text.containsOnly ("0123456789");
        const int revision = isRevision ? text.getIntValue() : 0;
        return revision >= oldestResponsesRevision ? juce::jmin (revision, latestResponsesRevision)
                                                   : latestResponsesRevision;
    }
    constexpr int responsesOf170 = 2;
    return holdsUserRoom || recordsPreset (root) ? responsesOf170 : oldestResponsesRevision;
}

SavedPreset readPreset (const juce::ValueTree& root)
{
    SavedPreset preset;
    preset.keepsMix = (bool) root.getProperty (presetKeepsMixAttribute, false);
    preset.name = root.getProperty (presetNameAttribute).toString().trim();
    if (preset.name.isNotEmpty())
    {
        preset.isUser = (bool) root.getProperty (presetIsUserAttribute, false);
        preset.changed = (bool) root.getProperty (presetChangedAttribute, false);
    }
    return preset;
}

void writePreset (juce::ValueTree& root, const SavedPreset& preset)
{
    // The tree may be a copy of a restored one, which holds the attributes as they were restored.
    for (const auto* attribute : presetAttributes)
        root.removeProperty (*attribute, nullptr);
    if (preset.name.isNotEmpty())
    {
        root.setProperty (presetNameAttribute, preset.name, nullptr);
        if (preset.isUser)
            root.setProperty (presetIsUserAttribute, true, nullptr);
        if (preset.changed)
            root.setProperty (presetChangedAttribute, true, nullptr);
    }
    if (preset.keepsMix)
        root.setProperty (presetKeepsMixAttribute, true, nullptr);
}

void writeEditorScale (juce::ValueTree& root, double scale)
{
    // At 100 % the state goes without it, as earlier versions saved it.
    if (std::abs ((float) scale - 1.0f) > 1.0e-6f)
        root.setProperty (editorScaleAttribute, scale, nullptr);
    else
        root.removeProperty (editorScaleAttribute, nullptr);
}

// Only the response side is written: the picture is what every state without the attribute shows.
constexpr const char* responseSide = "response";

FrameSide readFrameSide (const juce::ValueTree& root)
{
    return root.getProperty (frameSideAttribute).toString().trim() == responseSide ? FrameSide::response
                                                                                  : FrameSide::picture;
}

void writeFrameSide (juce::ValueTree& root, FrameSide side)
{
    if (side == FrameSide::response)
        root.setProperty (frameSideAttribute, responseSide, nullptr);
    else
        root.removeProperty (frameSideAttribute, nullptr);
}
} // namespace

std::optional<SavedState> readSavedState (const void* data, int sizeInBytes)
{
    auto root = parameterTreeFromStateBytes (data, sizeInBytes);
    if (! root.isValid())
        return {};

    SavedState state;
    // The user's rooms stay out of the parameter tree, where one would be saved again beside the room
    // the instance saves.
    for (auto room = root.getChildWithName (savedUserRoomType); room.isValid();
         room = root.getChildWithName (savedUserRoomType))
    {
        state.userRooms.push_back (savedUserRoomFrom (room));
        root.removeChild (room, nullptr);
    }
    state.editorScale = root.getProperty (editorScaleAttribute, 1.0);
    state.frameSide = readFrameSide (root);
    state.preset = readPreset (root);
    state.responsesRevision = responsesRevisionOf (root, ! state.userRooms.empty());
    state.parameters = root;
    return state;
}

juce::MemoryBlock writeSavedState (const SavedState& state)
{
    auto root = state.parameters.createCopy();
    writeEditorScale (root, state.editorScale);
    writeFrameSide (root, state.frameSide);
    // A restored tree holds the revision where it was restored: it goes last, as in every state saved, so
    // a state saved again is the same bytes.
    root.removeProperty (responsesRevisionAttribute, nullptr);
    writePreset (root, state.preset);
    root.setProperty (responsesRevisionAttribute, state.responsesRevision, nullptr);
    // Only while a user's room is loaded, so states without one hold nothing of it.
    if (! state.userRooms.empty())
        root.appendChild (toTree (state.userRooms.front()), nullptr);

    juce::MemoryBlock bytes;
    if (const auto xml = root.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
    return bytes;
}
} // namespace quorl
