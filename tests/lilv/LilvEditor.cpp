/*
 * Opens the plug-in's LV2 UI in a plain X window and plays the host's part around it. The
 * constructor instantiates the UI with a callback that only queues the port values it writes;
 * runCycle() moves the queue into the plug-in's ports before it runs the audio. Values from the
 * host to the UI go through hostSets(). If the library, its descriptor or the UI instance cannot
 * be had, the handle stays null.
 */
#include "LilvEditor.h"

#include <X11/Xutil.h>
#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <dlfcn.h>

namespace quorl::test
{
LilvEditor::LilvEditor (LilvHost::Instance& pluginIn, Display* displayIn) : plugin (pluginIn), display (displayIn)
{
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    // The UI lives in the plug-in's own library, which lilv has loaded already.
    library = dlopen (QUORL_LV2_BUNDLE "/libQuorl.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    const auto uiDescriptor =
        reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2ui_descriptor"));
    descriptor = uiDescriptor != nullptr ? uiDescriptor (0) : nullptr;
    if (descriptor == nullptr)
        return;
    idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));

    LV2_Feature instanceAccess{ LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.instance) };
    // This feature's data is the window's ID itself, cast to a pointer, not the address of a
    // variable holding it.
    LV2_Feature parent{ LV2_UI__parent, reinterpret_cast<void*> (window) };
    LV2_Feature idleFeature{ LV2_UI__idleInterface, nullptr };
    std::vector<const LV2_Feature*> features = plugin.hostFeatures();
    // Put in at the front because the host's list ends with a null pointer: features appended
    // after it would not be seen.
    features.insert (features.begin(), { &instanceAccess, &parent, &idleFeature });

    const LV2UI_Write_Function write =
        [] (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* value)
    {
        // Protocol 0 is a plain float for a control port; anything else is dropped.
        if (protocol == 0 && size == sizeof (float))
        {
            float written;
            std::memcpy (&written, value, sizeof (float));
            static_cast<LilvEditor*> (self)->writes.emplace_back (port, written);
        }
    };
    LV2UI_Widget widget = nullptr;
    handle = descriptor->instantiate (descriptor, "https://olvane.audio/plugins/quorl", QUORL_LV2_BUNDLE, write, this,
                                      &widget, features.data());
}

LilvEditor::~LilvEditor()
{
    if (handle != nullptr)
        descriptor->cleanup (handle);
    // Gives up only the reference dlopen() took, and after the cleanup, which runs code from this
    // library.
    if (library != nullptr)
        dlclose (library);
    XDestroyWindow (display, window);
    XSync (display, False);
}

void LilvEditor::idleUi()
{
    if (idle != nullptr)
        idle->idle (handle);
}

void LilvEditor::hostSets (const std::string& symbol, float value, bool tellUi)
{
    plugin.control (symbol) = value;
    if (handle != nullptr && tellUi)
        descriptor->port_event (handle, plugin.indexOf (symbol), sizeof (float), 0, &value);
}

std::vector<uint32_t> LilvEditor::pixels (int width, int height) const
{
    XSync (display, False);
    std::vector<uint32_t> result;
    auto* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return result;
    // The mask keeps the three colour bytes, so that unused high bits cannot make equal pixels
    // differ.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.push_back ((uint32_t) XGetPixel (image, x, y) & 0xffffffu);
    XDestroyImage (image);
    return result;
}

void LilvEditor::runCycle (int cycleLength)
{
    // In the order written, so the last of several writes to one port wins.
    for (const auto& [port, value] : writes)
        plugin.setControlByIndex (port, value);
    writes.clear();
    plugin.run (cycleLength);
}
} // namespace quorl::test
