#include "state/SavedUserRoom.h"

#include "files/FileNames.h"
#include <cstring>

namespace quorl
{
const juce::Identifier savedUserRoomType{ "USERROOM" };

namespace
{
const juce::Identifier fileAttribute{ "file" };
const juce::Identifier pathAttribute{ "path" };
const juce::Identifier playingAttribute{ "playing" };
const juce::Identifier audioAttribute{ "flac" };
// A file name or path that is not UTF-8 (file systems take any bytes) is text in the attributes above,
// each stray byte as U+FFFD, as earlier versions show it, and its bytes in base64 in these, which this
// version reads back: the same name. Names in UTF-8 are saved as they always were, without them.
const juce::Identifier fileBytesAttribute{ "fileBytes" };
const juce::Identifier pathBytesAttribute{ "pathBytes" };

void writeName (juce::ValueTree& tree, const juce::Identifier& text, const juce::Identifier& bytes,
                const juce::String& name)
{
    tree.setProperty (text, asUtf8Text (name), nullptr);
    if (! isUtf8Text (name))
        tree.setProperty (bytes, juce::Base64::toBase64 (name.toRawUTF8(), std::strlen (name.toRawUTF8())), nullptr);
}

juce::String readName (const juce::ValueTree& tree, const juce::Identifier& text, const juce::Identifier& bytes)
{
    juce::MemoryOutputStream decoded;
    if (tree.hasProperty (bytes) && juce::Base64::convertFromBase64 (decoded, tree.getProperty (bytes).toString()) &&
        decoded.getDataSize() > 0)
        return stringFromBytes (static_cast<const char*> (decoded.getData()), decoded.getDataSize());
    return tree.getProperty (text).toString();
}
} // namespace

juce::ValueTree toTree (const SavedUserRoom& room)
{
    juce::ValueTree tree (savedUserRoomType);
    writeName (tree, fileAttribute, fileBytesAttribute, room.fileName);
    writeName (tree, pathAttribute, pathBytesAttribute, room.originalPath);
    tree.setProperty (playingAttribute, room.playing, nullptr);
    tree.setProperty (audioAttribute, room.audio, nullptr);
    return tree;
}

SavedUserRoom savedUserRoomFrom (const juce::ValueTree& tree)
{
    return { readName (tree, fileAttribute, fileBytesAttribute), readName (tree, pathAttribute, pathBytesAttribute),
             tree.getProperty (audioAttribute).toString(), (bool) tree.getProperty (playingAttribute) };
}

UserRoomLoad decodeSavedUserRoom (const SavedUserRoom& room)
{
    juce::MemoryOutputStream flac;
    const bool decoded = juce::Base64::convertFromBase64 (flac, room.audio);
    return decodeUserRoomAudio (flac.getData(), decoded ? flac.getDataSize() : 0, room.fileName, room.originalPath);
}

juce::String savedAudioOf (const UserRoom& room)
{
    const auto flac = encodeUserRoomAudio (room);
    return flac.isEmpty() ? juce::String() : juce::Base64::toBase64 (flac.getData(), flac.getSize());
}

juce::String savedAudioIdentity (const juce::String& audio)
{
    // "fLaC", the STREAMINFO block's header (type 0, 34 bytes), then its minimum and maximum block and
    // frame sizes (10 bytes, which depend on the encoder), the rate, channels, bits and length (8 bytes)
    // and the MD5 signature (16): 42 bytes, the first 56 characters of base64.
    constexpr int headerCharacters = 56;
    constexpr size_t identityAt = 18, identityBytes = 24;
    juce::MemoryOutputStream header;
    if (audio.length() < headerCharacters ||
        ! juce::Base64::convertFromBase64 (header, audio.substring (0, headerCharacters)) ||
        header.getDataSize() < identityAt + identityBytes)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (header.getData());
    if (std::memcmp (bytes, "fLaC", 4) != 0 || (bytes[4] & 0x7f) != 0 || bytes[5] != 0 || bytes[6] != 0 ||
        bytes[7] != 34)
        return {};
    return juce::String::toHexString (bytes + identityAt, (int) identityBytes, 0);
}
} // namespace quorl
