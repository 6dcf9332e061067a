// A factory preset loaded from a VST3 host's preset menu, through the VST3 interfaces alone, as Ardour
// loads one: the preset's component state handed to the component, then to the controller, while the
// host holds the lock its restartComponent takes. The controller then asks the host to read the
// parameters again (restartComponent with kParamValuesChanged): Ardour must hear it after the call has
// returned, or it waits on its own lock for good; every other host hears it inside the call, as JUCE's
// wrapper tells it.
#include "HostedPlugins.h"
#include "Vst3Module.h"
#include "presets/Presets.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace Steinberg;
using quorl::host::query;
using quorl::host::Vst3Module;

namespace
{
// A host of its own name with Ardour's lock: held around the preset load, and taken in restartComponent.
// A restart asked for on the thread that holds it would wait on itself for good in Ardour; here it is
// noted as such instead. One asked for on another thread waits for the lock, as in Ardour.
class RecordingHost : public Vst::IHostApplication, public Vst::IComponentHandler
{
public:
    explicit RecordingHost (const char* hostName) : name (hostName) {}

    struct Restart
    {
        int32 flags;
        bool onTheThreadHoldingTheLock;
    };

    std::vector<Restart> restarts()
    {
        const std::lock_guard<std::mutex> lock (notesMutex);
        return noted;
    }

    // As Ardour's preset load: `load` runs with the process lock held.
    template <typename Load> void withProcessLock (Load&& load)
    {
        const std::lock_guard<std::mutex> lock (processLock);
        holder = std::this_thread::get_id();
        load();
        holder = std::thread::id();
    }

    tresult PLUGIN_API getName (Vst::String128 text) override
    {
        const juce::String ownName (name); // holds the UTF-16 copy the pointer points into
        const auto utf16 = ownName.toUTF16();
        std::memset (text, 0, sizeof (Vst::String128));
        std::memcpy (text, utf16.getAddress(), sizeof (char16) * (size_t) ownName.length());
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (holder.load() == std::this_thread::get_id())
        {
            note ({ flags, true });
            return kResultOk;
        }
        const std::lock_guard<std::mutex> lock (processLock);
        note ({ flags, false });
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) ||
            FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<Vst::IHostApplication*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
            *object = static_cast<Vst::IComponentHandler*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // Lives on the test's stack, longer than the plug-in's objects.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    void note (Restart restart)
    {
        const std::lock_guard<std::mutex> lock (notesMutex);
        noted.push_back (restart);
    }

    const char* name;
    std::mutex processLock, notesMutex;
    std::atomic<std::thread::id> holder{};
    std::vector<Restart> noted;
};

bool hasParameterValues (const RecordingHost::Restart& restart)
{
    return (restart.flags & Vst::kParamValuesChanged) != 0;
}

// The component (second word 0x9182FAEB) or the controller (0x1234ABCD) from the factory, by the class
// ID a preset file's header names (the words big-endian, as on Linux; see Vst3ModuleTests.cpp).
template <typename Interface>
std::unique_ptr<Interface, Vst3Module::Release> create (IPluginFactory& factory, uint32 w2)
{
    char cid[16] = { (char) 0xAB, (char) 0xCD, (char) 0xEF, 0x01, 0, 0, 0, 0, 'O', 'l', 'v', 'a', 'Q', 'o', 'r', 'l' };
    for (int b = 0; b < 4; ++b)
        cid[4 + b] = (char) (w2 >> (24 - 8 * b));
    void* object = nullptr;
    if (factory.createInstance (cid, Interface::iid, &object) != kResultOk)
        return {};
    return std::unique_ptr<Interface, Vst3Module::Release> (static_cast<Interface*> (object));
}
} // namespace

TEST (Vst3StateRestart, ArdourHearsOfTheNewValuesAfterSetComponentStateReturnsOthersInsideIt)
{
    const auto preset = quorl::factoryPresets().front();
    const auto file =
        quorl::host::readVst3Preset (juce::File (QUORL_VST3_PRESETS).getChildFile (preset.name + ".vstpreset"));
    ASSERT_TRUE (file.has_value());

    Vst3Module module;
    ASSERT_TRUE (module.isOpen());
    auto factory = module.factory();
    ASSERT_NE (factory, nullptr);

    struct Case
    {
        const char* hostName;
        bool toldInsideTheCall;
    };
    const Case cases[] = { { "Ardour", false }, { "REAPER", true }, { "Bitwig Studio", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostName);
        RecordingHost host (c.hostName);
        auto component = create<Vst::IComponent> (*factory, 0x9182FAEB);
        auto controller = create<Vst::IEditController> (*factory, 0x1234ABCD);
        ASSERT_NE (component, nullptr);
        ASSERT_NE (controller, nullptr);
        ASSERT_EQ (component->initialize (static_cast<Vst::IHostApplication*> (&host)), kResultOk);
        ASSERT_EQ (controller->initialize (static_cast<Vst::IHostApplication*> (&host)), kResultOk);
        controller->setComponentHandler (&host);
        auto componentPoint = query<Vst::IConnectionPoint> (*component);
        auto controllerPoint = query<Vst::IConnectionPoint> (*controller);
        ASSERT_NE (componentPoint, nullptr);
        ASSERT_NE (controllerPoint, nullptr);
        componentPoint->connect (controllerPoint.get());
        controllerPoint->connect (componentPoint.get());

        // The preset's component state, to the component and then to the controller.
        MemoryStream state (const_cast<void*> (file->componentState.getData()), (TSize) file->componentState.getSize());
        host.withProcessLock (
            [&]
            {
                EXPECT_EQ (component->setState (&state), kResultTrue);
                state.seek (0, IBStream::kIBSeekSet, nullptr);
                controller->setComponentState (&state);
            });

        const auto toldInside = [] (const std::vector<RecordingHost::Restart>& restarts)
        {
            return std::any_of (restarts.begin(), restarts.end(),
                                [] (const auto& r) { return hasParameterValues (r) && r.onTheThreadHoldingTheLock; });
        };
        EXPECT_EQ (toldInside (host.restarts()), c.toldInsideTheCall);
        if (! c.toldInsideTheCall)
        {
            // The plug-in's message thread tells it once the lock is free.
            bool toldAfter = false;
            for (int i = 0; i < 500 && ! toldAfter; ++i)
            {
                const auto restarts = host.restarts();
                toldAfter = std::any_of (restarts.begin(), restarts.end(), hasParameterValues);
                if (! toldAfter)
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
            EXPECT_TRUE (toldAfter) << "told within 5 s";
            const auto restarts = host.restarts();
            EXPECT_FALSE (std::any_of (restarts.begin(), restarts.end(),
                                       [] (const auto& r) { return r.onTheThreadHoldingTheLock; }))
                << "no restart of any kind where it would wait on the host's own lock";
        }

        // The controller holds the preset's values either way.
        std::optional<Vst::ParamID> reverb;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo (i, info) == kResultOk &&
                juce::String (juce::CharPointer_UTF16 (
                    reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == "Reverb")
                reverb = info.id;
        }
        ASSERT_TRUE (reverb.has_value());
        EXPECT_NEAR (controller->getParamNormalized (*reverb),
                     quorl::host::normalised ("reverb", preset.values.at ("reverb")), 1e-6);

        componentPoint->disconnect (controllerPoint.get());
        controllerPoint->disconnect (componentPoint.get());
        controller->setComponentHandler (nullptr);
        controller->terminate();
        component->terminate();
    }
}
