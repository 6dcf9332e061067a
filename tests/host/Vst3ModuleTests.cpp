// The VST3 module read the way a host's scanner reads it: the exported entry points and the
// factory's class list, through the VST3 interfaces only.
#include "HostedPlugins.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vsttypes.h>
#include <array>
#include <cstring>

using namespace Steinberg;
using quorl::host::query;
using quorl::host::Vst3Module;

namespace
{
constexpr uint32 manufacturerCode = 0x4F6C7661; // "Olva"
constexpr uint32 pluginCode = 0x516F726C;       // "Qorl"

#if JUCE_MAJOR_VERSION >= 8
// Compared in full, in both the class list and moduleinfo.json, so a JUCE update that brings
// another SDK version needs a new string here.
constexpr const char* expectedSdkVersion = "VST 3.7.12";
#else
constexpr const char* expectedSdkVersion = "VST 3.7.2";
#endif

using ClassId = std::array<uint8, 16>;

// The 16 bytes of a class ID from its four words: COM order on Windows, big-endian elsewhere. Either
// way bytes 8-15 are the manufacturer code followed by the plug-in code.
ClassId classId (uint32 w1, uint32 w2)
{
    ClassId id {};
    const uint32 words[] = { w1, w2, manufacturerCode, pluginCode };
    // Writes each word most significant byte first: 0xABCDEF01 is shifted by 24, 16, 8 and 0 and
    // gives AB CD EF 01.
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            id[w * 4 + b] = (uint8) (words[w] >> (24 - 8 * b));
#if JUCE_WINDOWS
    // COM stores the first four bytes as one little-endian number and the next four as two 16-bit
    // ones. So AB CD EF 01 becomes 01 EF CD AB, and 91 82 FA EB becomes 82 91 EB FA. The last
    // eight bytes stay as they are.
    std::swap (id[0], id[3]);
    std::swap (id[1], id[2]);
    std::swap (id[4], id[5]);
    std::swap (id[6], id[7]);
#endif
    return id;
}

// Copies the raw ID into a std::array, so that EXPECT_EQ compares all 16 bytes by value. The size
// comes from the array because a TUID parameter is only a pointer here.
ClassId toClassId (const TUID tuid)
{
    ClassId id {};
    std::memcpy (id.data(), tuid, id.size());
    return id;
}

// Reads up to the terminating null, as no length is passed. The cast is needed because the SDK and
// JUCE use different types for a UTF-16 unit.
juce::String fromUtf16 (const char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// One row for each class, in the factory's own order: the tests use the factory's class index to
// pick the row, so a new class must go in at the position where the factory lists it.
struct ExpectedClass
{
    const char* category;
    const char* subCategories;
    // The first two words of the class ID; classId() adds the other two, which all the classes
    // share.
    uint32 w1, w2;
};

// What the JUCE version in use publishes. JUCE 8 adds the compatibility class.
const std::vector<ExpectedClass> expectedClasses {
    { kVstAudioEffectClass, "Fx", 0xABCDEF01, 0x9182FAEB },
    { kVstComponentControllerClass, "Fx", 0xABCDEF01, 0x1234ABCD },
#if JUCE_MAJOR_VERSION >= 8
    { "Plugin Compatibility Class", "", 0xABCDEF01, 0xC0DEF00D },
#endif
};

// GoogleTest builds a new fixture for each test, so every test opens the module, takes a factory
// and closes the module again.
class Vst3ModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the tests can use the
        // factory without checking it again.
        ASSERT_TRUE (module.isOpen()) << quorl::host::vst3Binary().getFullPathName();
        factory = module.factory();
        ASSERT_NE (factory, nullptr);
    }

    // Must be declared before the factory. Members are destroyed in reverse order, so the factory
    // is released while its code is still loaded, and ModuleExit runs after that.
    Vst3Module module;
    Vst3Module::FactoryPtr factory;
};
} // namespace

TEST_F (Vst3ModuleTest, ExportsTheLinuxEntryPoints)
{
    // Vst3Module passes over a missing ModuleExit in silence; the lookup by name here makes it a
    // failure.
    for (const auto* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (module.function (name), nullptr) << name;
}

TEST_F (Vst3ModuleTest, FactoryAnswersEveryFactoryInterface)
{
    // Each query returns an owning pointer that lives until the end of its statement, so the
    // reference it took is given back at once.
    EXPECT_NE (query<IPluginFactory> (*factory), nullptr);
    EXPECT_NE (query<IPluginFactory2> (*factory), nullptr);
    EXPECT_NE (query<IPluginFactory3> (*factory), nullptr);
    EXPECT_NE (query<FUnknown> (*factory), nullptr);
}

TEST_F (Vst3ModuleTest, FactoryInfo)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Olvane");
    EXPECT_STREQ (info.url, "https://olvane.audio");
    EXPECT_STREQ (info.email, "support@olvane.audio");
    // Compares the whole value, so any further flag fails the test too.
    EXPECT_EQ (info.flags, (int32) PFactoryInfo::kUnicode);
}

TEST_F (Vst3ModuleTest, ClassList)
{
    auto factory2 = query<IPluginFactory2> (*factory);
    auto factory3 = query<IPluginFactory3> (*factory);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    // Must hold before the loop, which indexes expectedClasses with the factory's class numbers.
    ASSERT_EQ (factory->countClasses(), (int32) expectedClasses.size());

    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        SCOPED_TRACE ("class " + std::to_string (i));
        const auto& expected = expectedClasses[(size_t) i];
        const auto expectedId = classId (expected.w1, expected.w2);

        PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (i, &info), kResultOk);
        EXPECT_EQ (toClassId (info.cid), expectedId);
        // Bytes 8 to 15 are the same on every platform, so this checks them against plain text,
        // independently of classId().
        EXPECT_EQ (std::memcmp (info.cid + 8, "OlvaQorl", 8), 0);
        EXPECT_EQ (info.cardinality, (int32) PClassInfo::kManyInstances);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Quorl");

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_EQ (toClassId (info2.cid), expectedId);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Quorl");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_STREQ (info2.vendor, "Olvane");
        EXPECT_STREQ (info2.version, JucePlugin_VersionString);
        EXPECT_STREQ (info2.sdkVersion, expectedSdkVersion);

        // The Unicode variant holds name, vendor and version as UTF-16, but its category strings
        // are still 8-bit, hence the plain string comparison for subCategories.
        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (toClassId (infoW.cid), expectedId);
        EXPECT_EQ (fromUtf16 (infoW.name), "Quorl");
        EXPECT_EQ (fromUtf16 (infoW.vendor), "Olvane");
        EXPECT_EQ (fromUtf16 (infoW.version), JucePlugin_VersionString);
        EXPECT_EQ (fromUtf16 (infoW.sdkVersion), expectedSdkVersion);
        EXPECT_STREQ (infoW.subCategories, expected.subCategories);
    }
}

// What hosts that scan without loading the module read. JUCE 8 writes it after the build, from the
// same factory; JUCE 7 writes none.
TEST_F (Vst3ModuleTest, ModuleInfoListsTheFactorysClasses)
{
    const auto file = quorl::host::vst3Bundle().getChildFile ("Contents/Resources/moduleinfo.json");
#if JUCE_MAJOR_VERSION >= 8
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    // Text that can't be parsed gives an empty var, whose lookups yield empty strings, so a broken
    // file shows up as mismatches below.
    const auto info = juce::JSON::parse (file);
    EXPECT_EQ (info["Name"].toString(), "Quorl");
    EXPECT_EQ (info["Version"].toString(), JucePlugin_VersionString);
    EXPECT_EQ (info["Factory Info"]["Vendor"].toString(), "Olvane");

    // Null when the entry is missing or isn't an array. The pointer refers into info, which has to
    // outlive it.
    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_EQ (classes->size(), (int) factory->countClasses());
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        SCOPED_TRACE ("class " + std::to_string (i));
        const auto& listed = classes->getReference (i);
        PClassInfo published {};
        ASSERT_EQ (factory->getClassInfo (i, &published), kResultOk);
        // The ID's bytes in memory order, as 32 hex digits; group size 0 leaves out the spaces.
        // toHexString writes lower case, the file upper case. The first class reads
        // ABCDEF019182FAEB4F6C7661516F726C where the words are big-endian.
        EXPECT_EQ (listed["CID"].toString(), juce::String::toHexString (published.cid, 16, 0).toUpperCase());
        EXPECT_EQ (listed["Category"].toString(), expectedClasses[(size_t) i].category);
        EXPECT_EQ (listed["Name"].toString(), "Quorl");
        EXPECT_EQ (listed["Version"].toString(), JucePlugin_VersionString);
        EXPECT_EQ (listed["SDKVersion"].toString(), expectedSdkVersion);

        // The file keeps the subcategories as a list, the factory as one string split by "|". A
        // missing list joins to an empty string, which is what the compatibility class expects.
        juce::StringArray subCategories;
        if (const auto* list = listed["Sub Categories"].getArray())
            for (const auto& subCategory : *list)
                subCategories.add (subCategory.toString());
        EXPECT_EQ (subCategories.joinIntoString ("|"), expectedClasses[(size_t) i].subCategories);
    }
#else
    EXPECT_FALSE (file.exists());
#endif
}

TEST_F (Vst3ModuleTest, SecondFactoryPublishesTheSameClasses)
{
    // Both factories are held at once, so differing addresses do mean two objects. Each pointer
    // releases once, for its own call of GetPluginFactory.
    auto second = module.factory();
    ASSERT_NE (second, nullptr);
#if JUCE_MAJOR_VERSION >= 8
    EXPECT_NE (second.get(), factory.get()) << "each call makes a new factory";
#else
    EXPECT_EQ (second.get(), factory.get()) << "JUCE 7 hands out one shared factory";
#endif
    ASSERT_EQ (second->countClasses(), factory->countClasses());
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo a {}, b {};
        factory->getClassInfo (i, &a);
        second->getClassInfo (i, &b);
        EXPECT_EQ (toClassId (a.cid), toClassId (b.cid));
        EXPECT_STREQ (a.category, b.category);
    }
}

TEST_F (Vst3ModuleTest, CreatesOnlyPublishedClassesWithTheirInterfaces)
{
    struct Case
    {
        const char* what;
        ClassId cid;
        // A reference because a TUID is an array, which can't be copied in an initialiser. The
        // interfaces' static IDs outlive the cases.
        const TUID& iid;
        tresult expected;
    };
    // The component and the controller are separate classes, so asking the controller's class for
    // IComponent is refused although the class exists. The unknown class differs from the real
    // ones in its second word only, and gets the same result.
    const Case cases[] = {
        { "audio component", classId (0xABCDEF01, 0x9182FAEB), Vst::IComponent::iid, kResultOk },
        { "audio component's processor", classId (0xABCDEF01, 0x9182FAEB), Vst::IAudioProcessor::iid, kResultOk },
        { "edit controller", classId (0xABCDEF01, 0x1234ABCD), Vst::IEditController::iid, kResultOk },
        { "controller asked for a component", classId (0xABCDEF01, 0x1234ABCD), Vst::IComponent::iid, kNoInterface },
        { "unknown class", classId (0xABCDEF01, 0x00000000), Vst::IComponent::iid, kNoInterface },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        void* object = nullptr;
        // FIDString is a character pointer, but what it points to here is 16 raw bytes with no
        // terminator, possibly with zeros among them.
        EXPECT_EQ (factory->createInstance (reinterpret_cast<FIDString> (c.cid.data()), c.iid, &object), c.expected);
        // Success must come with an object, and a refusal must leave the pointer null.
        EXPECT_EQ (object != nullptr, c.expected == kResultOk);
        // The new object's reference belongs to the caller, and has to be given back before the
        // fixture closes the module.
        if (object != nullptr)
            static_cast<FUnknown*> (object)->release();
    }
}
