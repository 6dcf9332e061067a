#pragma once

#include <cstdint>
#include <string>
#include <vector>

// XML documents that declare a DTD, as a damaged or hostile state, preset or settings file may. JUCE's
// parser expands entities without bound and reads the file an external entity names. Plain strings, so
// that the LV2 host (which links no JUCE) builds the same documents.
namespace quorl::test::hostileXml
{
struct Declaration
{
    const char* what;
    std::string doctype;   // placed after the XML declaration; ROOT stands for the root's tag
    std::string reference; // an entity reference to put in a value, so that the parser expands the DTD
};

inline const std::vector<Declaration>& declarations()
{
    static const std::vector<Declaration> all = {
        // JUCE 7.0.5 reads the names an entity's value refers to from the offset of the entity's own
        // token in the DTD: the padding entity puts "a" where it reads, so "a" expands itself until the
        // stack overflows. 150 bytes in all.
        { "a recursive entity", "<!DOCTYPE ROOT [ <!ENTITY pad \"v\"> <!ENTITY a \"xxxxx&a;\"> ]>", "&a;" },
        // Ten to the ninth characters from 500 bytes, for a parser that reads references where they stand
        // (JUCE 7.0.5, reading them elsewhere, gives up on this one).
        { "a billion laughs",
          "<!DOCTYPE ROOT [\n <!ENTITY a \"laugh\">\n"
          " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
          " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
          " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
          " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n]>",
          "&i;" },
        // A parser reading a document from its file (as juce::PropertiesFile does) reads the file this names,
        // here until memory runs out.
        { "an external entity", "<!DOCTYPE ROOT SYSTEM \"/dev/zero\">", "&x;" },
        { "a document type declaration alone", "<!DOCTYPE ROOT>", "" },
        { "an entity declared outside a document type", "<!ENTITY a \"12\">", "" },
    };
    return all;
}

// `document` (which starts with its root element) with the XML declaration and `declaration` before it,
// and its entity reference in place of each "REF".
inline std::string withDeclaration (const Declaration& declaration, const std::string& root, std::string document)
{
    auto doctype = declaration.doctype;
    for (auto at = doctype.find ("ROOT"); at != std::string::npos; at = doctype.find ("ROOT", at))
        doctype.replace (at, 4, root);
    for (auto at = document.find ("REF"); at != std::string::npos; at = document.find ("REF", at))
        document.replace (at, 3, declaration.reference);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "\n" + document;
}

// A saved state's parameters as the plug-in writes them, with the reverb at 12 and the room at 27 (or
// the reference's expansion): a parser that accepts the declaration restores them.
inline std::string stateDocument (const Declaration& declaration)
{
    return withDeclaration (
        declaration, "PARAMS",
        "<PARAMS><PARAM id=\"reverb\" value=\"12REF\"/><PARAM id=\"space\" value=\"27\"/></PARAMS>");
}

// The state bytes hosts hand back: JUCE's container for XML state ("VC2!", the text's length, the text
// and its terminating zero).
inline std::vector<std::uint8_t> stateBytes (const std::string& document)
{
    std::vector<std::uint8_t> bytes = { 'V', 'C', '2', '!' };
    const auto length = (std::uint32_t) document.size() + 1;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((std::uint8_t) (length >> shift));
    bytes.insert (bytes.end(), document.begin(), document.end());
    bytes.push_back (0);
    return bytes;
}

// A preset file naming the reverb at 12, as a user preset folder holds it.
inline std::string presetDocument (const Declaration& declaration)
{
    return withDeclaration (declaration, "QuorlPreset",
                            "<QuorlPreset version=\"1\" name=\"Hostile\">\n  <PARAM id=\"reverb\" value=\"12REF\"/>\n"
                            "</QuorlPreset>\n");
}

// A settings file as juce::PropertiesFile writes it, holding `key`.
inline std::string settingsDocument (const Declaration& declaration, const std::string& key, const std::string& value)
{
    return withDeclaration (declaration, "PROPERTIES",
                            "<PROPERTIES>\n  <VALUE name=\"" + key + "\" val=\"" + value + "REF\"/>\n</PROPERTIES>\n");
}
} // namespace quorl::test::hostileXml
