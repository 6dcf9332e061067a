#include "files/DetachedWork.h"

#include <juce_core/juce_core.h>
#include <system_error>
#include <thread>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quorl
{
struct DetachedWork::Link::Gate
{
    std::mutex lock;
    bool open = true;
};

namespace
{
// Makes the library holding this code stay loaded until the process ends, whatever its host unloads.
void keepThisLibraryLoaded()
{
    static const bool kept = []
    {
#if JUCE_WINDOWS
        HMODULE module = nullptr;
        return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                   reinterpret_cast<LPCWSTR> (&keepThisLibraryLoaded), &module) != 0;
#else
        Dl_info info{};
        if (dladdr (reinterpret_cast<void*> (&keepThisLibraryLoaded), &info) == 0 || info.dli_fname == nullptr)
            return false;
        // Another reference, never given back, to a library marked never to be unloaded.
        return dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
    }();
    juce::ignoreUnused (kept);
}
} // namespace

bool DetachedWork::Link::reach (const std::function<void()>& toOwner) const
{
    const std::lock_guard<std::mutex> guard (gate->lock);
    if (! gate->open)
        return false;
    toOwner();
    return true;
}

DetachedWork::DetachedWork() : gate (std::make_shared<Link::Gate>()) {}

DetachedWork::~DetachedWork()
{
    close();
}

bool DetachedWork::start (std::function<void (const Link&)> work)
{
    try
    {
        std::thread ([link = Link (gate), work = std::move (work)] { work (link); }).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void DetachedWork::close()
{
    {
        const std::lock_guard<std::mutex> guard (gate->lock);
        if (! gate->open)
            return;
        gate->open = false;
    }
    // Every running work holds the gate through its link: more than this one means code of this
    // library still runs, or will when its read returns.
    if (gate.use_count() > 1)
        keepThisLibraryLoaded();
}
} // namespace quorl
