/*
 * Turns what a user typed into a room index or a message saying why not, and prints the table of
 * rooms to pick from. Input and room names go through the same normalising before they are
 * compared. A lookup tries a number first, then a whole name, then an unambiguous start of one;
 * only when these fail does it search for near misses by edit distance. Near misses are only
 * offered in the error text, never picked.
 */
#include "RoomList.h"

#include "rooms/RoomFormats.h"
#include "rooms/RoomTable.h"

juce::String roomListText()
{
    juce::String text;
    // The same index reads `roomNames` and `irFormats`, so both tables must list the rooms in the
    // same order.
    for (int i = 0; i < roomNames.size(); ++i)
    {
        const auto& format = quorl::assets::irFormats[i];
        const double seconds = (double) format.frames / format.sampleRate;
        const int channels = format.channels;
        const auto layout = channels == 1   ? juce::String ("mono")
                            : channels == 2 ? juce::String ("stereo")
                                            : juce::String (channels) + " channels";
        text << juce::String (i).paddedLeft (' ', 2) << "  " << roomNames[i].paddedRight (' ', 24) << "  "
             << juce::String (seconds, 2).paddedLeft (' ', 5) << " s  " << layout << "\n";
    }
    return text;
}

namespace
{
// Lower case, with each run of spaces one space: how names are compared.
juce::String normalised (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text.toLowerCase(), " \t", "");
    // Leading, trailing and doubled separators leave empty tokens; dropping them makes "  Glacier
    // Cathedral " equal "glacier cathedral".
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

using Characters = std::vector<juce::juce_wchar>;

Characters charactersOf (const juce::String& text)
{
    Characters characters;
    // Unpacked into whole characters, so an accented letter counts as one edit and the distance
    // table can index directly.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        characters.push_back (p.getAndAdvance());
    return characters;
}

// The edits (insert, delete, replace, swap two neighbours) that turn one text into the other.
int editDistance (const Characters& from, const Characters& to)
{
    const size_t n = from.size(), m = to.size();
    // d[i][j] is the cost of turning the first i characters of `from` into the first j of `to`;
    // row and column 0 are pure deletes and inserts.
    std::vector<std::vector<int>> d (n + 1, std::vector<int> (m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = (int) i;
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = (int) j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
        {
            auto& here = d[i][j];
            here =
                std::min ({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1) });
            // A swap costs one edit instead of two replacements, so "galcier" is 1 from "glacier".
            // The bounds on i and j keep the - 2 indexes inside the table.
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                here = std::min (here, d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// How far `text` is from what a user typing `name`, or one of its words, may have meant: the whole, or
// as much of its start as was typed; spaces left out or not ("shoebox").
int distanceToName (const juce::String& text, const juce::String& name)
{
    auto parts = juce::StringArray::fromTokens (name, " ", "");
    parts.add (name);
    parts.add (name.removeCharacters (" "));
    int best = std::numeric_limits<int>::max();
    for (const auto& typed : { charactersOf (text), charactersOf (text.removeCharacters (" ")) })
        for (const auto& part : parts)
        {
            const auto characters = charactersOf (part);
            // Cut to the typed length so an unfinished word isn't charged for its missing letters:
            // "galc" is 1 from "glac" but 4 from "glacier".
            const Characters start (characters.begin(),
                                    characters.begin() + (std::ptrdiff_t) std::min (characters.size(), typed.size()));
            best = std::min ({ best, editDistance (typed, characters), editDistance (typed, start) });
        }
    return best;
}

juce::String quotedNames (const juce::Array<int>& rooms, const char* lastJoin)
{
    juce::String text;
    for (int i = 0; i < rooms.size(); ++i)
    {
        if (i > 0)
            text << (i == rooms.size() - 1 ? lastJoin : ", ");
        text << "\"" << roomNames[rooms[i]] << "\"";
    }
    return text;
}

// The rooms `text` likely meant: those with a word starting so, else those a typing slip or two away.
juce::Array<int> likelyMeant (const juce::String& text)
{
    juce::Array<int> rooms;
    // The added spaces make a match begin at a word, so "cath" finds "glacier cathedral" but
    // "thedral" does not. `text` must be normalised and not empty, or every room would match.
    for (int i = 0; i < roomNames.size(); ++i)
        if ((" " + normalised (roomNames[i])).contains (" " + text))
            rooms.add (i);
    if (! rooms.isEmpty())
        return rooms;

    // Short texts fit too many names by chance; one far longer than any name is none of them.
    const int length = text.length();
    const int allowed = length < 4 ? 0 : length < 8 ? 1 : length < 12 ? 2 : 3;
    // The distance table grows with the text's length, so overlong input stops before any is
    // built.
    if (length > 64)
        return rooms;
    // One above the limit, so the first room within it always becomes the closest.
    int closest = allowed + 1;
    for (int i = 0; i < roomNames.size(); ++i)
    {
        const int distance = distanceToName (text, normalised (roomNames[i]));
        if (distance > allowed)
            continue;
        // A closer room discards those kept so far, while ties are added: distances 2, 1, 1 leave
        // the last two rooms.
        if (distance < closest)
        {
            closest = distance;
            rooms.clearQuick();
        }
        if (distance == closest)
            rooms.add (i);
    }
    return rooms;
}
} // namespace

RoomChoice findRoom (const juce::String& nameOrIndex)
{
    const auto text = normalised (nameOrIndex);
    const juce::String range = "give a room's name or an index from 0 to " + juce::String (quorl::numRooms - 1);
    if (text.isEmpty())
        return { {}, "no room given (" + range + ")" };
    if (text.containsOnly ("0123456789"))
    {
        // Nine digits always fit an int; longer numbers become -1 instead of overflowing.
        const int index = text.length() <= 9 ? text.getIntValue() : -1;
        if (quorl::isValidRoomIndex (index))
            return { index, {} };
        return { {}, "unknown room '" + nameOrIndex + "' (" + range + ")" };
    }

    juce::Array<int> starting;
    for (int i = 0; i < roomNames.size(); ++i)
    {
        const auto name = normalised (roomNames[i]);
        // A whole name wins at once, even if other names start with it; otherwise such a room
        // could not be chosen by name.
        if (name == text)
            return { i, {} };
        if (name.startsWith (text))
            starting.add (i);
    }
    if (starting.size() == 1)
        return { starting[0], {} };
    if (starting.size() > 1)
        return {
            {}, "the room '" + nameOrIndex + "' could be " + quotedNames (starting, " or ") + ": give more of its name"
        };

    const auto meant = likelyMeant (text);
    if (meant.isEmpty())
        return { {}, "unknown room '" + nameOrIndex + "' (" + range + "; --list-rooms prints them)" };
    return { {}, "unknown room '" + nameOrIndex + "': did you mean " + quotedNames (meant, " or ") + "?" };
}
