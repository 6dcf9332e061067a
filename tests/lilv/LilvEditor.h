#pragma once

#include "LilvHost.h"

#include <X11/Xlib.h>
#include <lv2/ui/ui.h>

#include <string>
#include <utility>
#include <vector>

namespace quorl::test
{
// The plug-in's own UI (its editor) in a host window on the X display, driven as a Linux host drives
// it: the host calls the UI's idle function from its GUI loop, and port values the UI writes reach
// the plug-in's ports before its next cycle.
class LilvEditor
{
public:
    // Opens the editor of `plugin` inside a new top-level window at the top left of the screen.
    LilvEditor (LilvHost::Instance& plugin, Display* display);
    ~LilvEditor();

    bool isOpen() const noexcept { return handle != nullptr; }

    // One turn of the host's loops: the UI's idle call (its own events are handled there), then the
    // ports it wrote set and one cycle of audio.
    void step (int cycleLength = 256)
    {
        idleUi();
        runCycle (cycleLength);
    }
    void idleUi();
    void runCycle (int cycleLength);

    // The host sets a control port, as for a preset or a value set in its own dialogs, running a cycle
    // or not, and tells the UI in a port event or (as Qtractor loading a preset) not.
    void hostSets (const std::string& symbol, float value, bool tellUi = true);
    // The host window's pixels (the editor in it), 0xRRGGBB row after row.
    std::vector<uint32_t> pixels (int width = 800, int height = 600) const;

private:
    LilvHost::Instance& plugin;
    Display* display;
    Window window = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle handle = nullptr;
    std::vector<std::pair<uint32_t, float>> writes;
};
} // namespace quorl::test
