#pragma once

#include "HostedPlugins.h"

#include <memory>
#include <pluginterfaces/base/ipluginbase.h>

namespace quorl::host
{
// Opens the module as a host does, with ModuleEntry before anything else and ModuleExit last.
class Vst3Module
{
public:
    Vst3Module()
    {
        opened = library.open (vst3Binary().getFullPathName());
        if (auto* entry = (bool (*) (void*)) library.getFunction ("ModuleEntry"))
            entered = entry (library.getNativeHandle());
    }

    ~Vst3Module()
    {
        if (auto* exit = (bool (*)()) library.getFunction ("ModuleExit"))
            exit();
    }

    bool isOpen() const { return opened && entered; }
    void* function (const char* name) { return library.getFunction (name); }

    struct Release
    {
        void operator() (Steinberg::FUnknown* object) const { object->release(); }
    };
    using FactoryPtr = std::unique_ptr<Steinberg::IPluginFactory, Release>;

    FactoryPtr factory()
    {
        auto* getFactory = (Steinberg::IPluginFactory * (PLUGIN_API*) ()) library.getFunction ("GetPluginFactory");
        return FactoryPtr (getFactory != nullptr ? getFactory() : nullptr);
    }

private:
    juce::DynamicLibrary library;
    bool opened = false, entered = false;
};

// One of the object's interfaces, held as hosts hold it; empty when the object has none of that kind.
template <typename Interface> std::unique_ptr<Interface, Vst3Module::Release> query (Steinberg::FUnknown& object)
{
    void* result = nullptr;
    if (object.queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
        return {};
    return std::unique_ptr<Interface, Vst3Module::Release> (static_cast<Interface*> (result));
}
} // namespace quorl::host
