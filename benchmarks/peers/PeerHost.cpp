#include "PeerHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quorl::peers
{
namespace
{
// Errors and warnings plug-ins log go to stderr, where a failure to load a file shows; their notes do not.
int logFormatted (LV2_Log_Handle handle, LV2_URID type, const char* format, va_list arguments)
{
    auto& host = *static_cast<PeerHost*> (handle);
    if (type != host.map (LV2_LOG__Error) && type != host.map (LV2_LOG__Warning))
        return 0;
    return std::vfprintf (stderr, format, arguments);
}

int logPrinted (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    const int written = logFormatted (handle, type, format, arguments);
    va_end (arguments);
    return written;
}
} // namespace

PeerHost::PeerHost (const std::vector<std::string>& bundles)
{
    mapFeature = { this, [] (LV2_URID_Map_Handle self, const char* uri)
                   { return static_cast<PeerHost*> (self)->map (uri); } };
    unmapFeature = { this, [] (LV2_URID_Unmap_Handle self, LV2_URID urid)
                     { return static_cast<PeerHost*> (self)->unmap (urid); } };
    const auto intType = map (LV2_ATOM__Int);
    options = {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &nominalBlock },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float),
          map (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    logFeature = { this, &logPrinted, &logFormatted };
    features = { { LV2_URID__map, &mapFeature },
                 { LV2_URID__unmap, &unmapFeature },
                 { LV2_OPTIONS__options, options.data() },
                 { LV2_BUF_SIZE__boundedBlockLength, nullptr },
                 { LV2_LOG__log, &logFeature } };

    world = lilv_world_new();
    for (const auto& bundle : bundles)
    {
        auto* node = lilv_new_file_uri (world, nullptr, (bundle + "/").c_str());
        lilv_world_load_bundle (world, node);
        lilv_node_free (node);
    }
}

PeerHost::~PeerHost()
{
    lilv_world_free (world);
}

const LilvPlugin* PeerHost::plugin (const std::string& uri) const
{
    auto* node = lilv_new_uri (world, uri.c_str());
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

std::unique_ptr<PeerHost::Instance> PeerHost::instantiate (const LilvPlugin* plugin,
                                                           const std::map<std::string, float>& controls)
{
    auto instance = std::make_unique<Instance> (*this, plugin, controls);
    return instance->isValid() ? std::move (instance) : nullptr;
}

LV2_URID PeerHost::map (const char* uri)
{
    const std::lock_guard<std::mutex> lock (urisLock);
    const auto [entry, added] = urids.try_emplace (uri, (LV2_URID) uris.size() + 1);
    if (added)
        uris.push_back (uri);
    return entry->second;
}

const char* PeerHost::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> lock (urisLock);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

PeerHost::Instance::Instance (PeerHost& hostIn, const LilvPlugin* plugin, const std::map<std::string, float>& controls)
    : host (hostIn), sequenceType (hostIn.map (LV2_ATOM__Sequence)), chunkType (hostIn.map (LV2_ATOM__Chunk))
{
    auto* world = host.world;
    scheduleFeatureData = { this, &Instance::schedule };
    scheduleFeature = { LV2_WORKER__schedule, &scheduleFeatureData };
    std::vector<const LV2_Feature*> featureList;
    for (auto& feature : host.features)
        featureList.push_back (&feature);
    featureList.push_back (&scheduleFeature);
    featureList.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, sampleRate, featureList.data());
    if (instance == nullptr)
        return;
    auto* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
    auto* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
    auto* reportsLatency = lilv_new_uri (world, LV2_CORE__reportsLatency);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = lilv_port_is_a (plugin, port, inputPort);
        if (lilv_port_is_a (plugin, port, audioPort))
        {
            auto& buffers = input ? audioIn : audioOut;
            buffers.emplace_back (maxBlockLength, 0.0f);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlPort))
        {
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            const auto given = controls.find (symbol);
            float value = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            if (given != controls.end())
                value = given->second;
            auto& held = controlValues[symbol] = std::make_unique<float> (value);
            lilv_instance_connect_port (instance, i, held.get());
            if (! input && lilv_port_has_property (plugin, port, reportsLatency))
                latencyPort = held.get();
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            atomPorts.push_back ({ input, std::vector<uint64_t> ((size_t) host.sequenceSize / 8) });
            lilv_instance_connect_port (instance, i, atomPorts.back().buffer.data());
        }
        else
        {
            lilv_instance_connect_port (instance, i, nullptr);
        }
    }
    lilv_node_free (reportsLatency);
    lilv_node_free (atomPort);
    lilv_node_free (inputPort);
    lilv_node_free (controlPort);
    lilv_node_free (audioPort);

    if (audioIn.size() != 2 || audioOut.size() != 2)
    {
        lilv_instance_free (instance);
        instance = nullptr;
        throw std::runtime_error ("not a stereo effect");
    }

    workerInterface =
        static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));
    if (workerInterface != nullptr)
        workerThread = std::thread ([this] { worker(); });
}

void PeerHost::Instance::activate()
{
    lilv_instance_activate (instance);
    active = true;
}

PeerHost::Instance::~Instance()
{
    if (instance == nullptr)
        return;
    if (active)
        lilv_instance_deactivate (instance);
    if (workerThread.joinable())
    {
        {
            const std::lock_guard<std::mutex> lock (workLock);
            stopping = true;
        }
        workWaiting.notify_all();
        workerThread.join();
    }
    lilv_instance_free (instance);
}

bool PeerHost::Instance::restorePath (const std::string& property, const std::string& path)
{
    const auto* state =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return false;

    struct Restoring
    {
        LV2_URID key, pathType;
        const std::string& path;
    } restoring{ host.map (property.c_str()), host.map (LV2_ATOM__Path), path };
    const LV2_State_Retrieve_Function retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size,
                                                     uint32_t* type, uint32_t* flags) -> const void*
    {
        const auto& r = *static_cast<const Restoring*> (handle);
        if (key != r.key)
            return nullptr;
        *size = r.path.size() + 1;
        *type = r.pathType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return r.path.c_str();
    };
    // Paths in this state are absolute already.
    LV2_State_Map_Path mapPath{ nullptr, [] (LV2_State_Map_Path_Handle, const char* p) { return strdup (p); },
                                [] (LV2_State_Map_Path_Handle, const char* p) { return strdup (p); } };
    LV2_State_Free_Path freePath{ nullptr, [] (LV2_State_Free_Path_Handle, char* p) { std::free (p); } };
    const LV2_Feature mapPathFeature{ LV2_STATE__mapPath, &mapPath }, freePathFeature{ LV2_STATE__freePath, &freePath };
    // With the worker, plug-ins that can restore on it (state:threadSafeRestore) load there, as in a session.
    const LV2_Feature* features[] = { &mapPathFeature, &freePathFeature, &scheduleFeature, nullptr };
    return state->restore (lilv_instance_get_handle (instance), retrieve, &restoring,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features) == LV2_STATE_SUCCESS;
}

void PeerHost::Instance::run (int numSamples, const float* left, const float* right)
{
    std::copy (left, left + numSamples, audioIn[0].begin());
    std::copy (right, right + numSamples, audioIn[1].begin());

    for (auto& atom : atomPorts)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atom.buffer.data());
        if (! atom.input)
        {
            sequence->atom = { (uint32_t) (atom.buffer.size() * 8 - sizeof (LV2_Atom)), chunkType };
            continue;
        }
        sequence->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), sequenceType };
        sequence->body = { 0, 0 };
    }

    lilv_instance_run (instance, (uint32_t) numSamples);

    if (workerInterface != nullptr)
    {
        std::vector<std::vector<uint8_t>> arrived;
        if (responsesWaiting.load() && workLock.try_lock())
        {
            arrived.swap (responses);
            responsesWaiting = false;
            workLock.unlock();
        }
        auto* handle = lilv_instance_get_handle (instance);
        for (const auto& response : arrived)
            workerInterface->work_response (handle, (uint32_t) response.size(), response.data());
        if (workerInterface->end_run != nullptr)
            workerInterface->end_run (handle);
    }
}

float PeerHost::Instance::outputPeak (int numSamples) const
{
    float peak = 0.0f;
    for (const auto& channel : audioOut)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (channel[(size_t) i]));
    return peak;
}

LV2_Worker_Status PeerHost::Instance::schedule (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
{
    auto& self = *static_cast<Instance*> (handle);
    {
        const std::lock_guard<std::mutex> lock (self.workLock);
        const auto* bytes = static_cast<const uint8_t*> (data);
        self.requests.emplace_back (bytes, bytes + size);
    }
    self.workWaiting.notify_one();
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status PeerHost::Instance::respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
{
    auto& self = *static_cast<Instance*> (handle);
    const std::lock_guard<std::mutex> lock (self.workLock);
    const auto* bytes = static_cast<const uint8_t*> (data);
    self.responses.emplace_back (bytes, bytes + size);
    self.responsesWaiting = true;
    return LV2_WORKER_SUCCESS;
}

void PeerHost::Instance::worker()
{
    std::unique_lock<std::mutex> lock (workLock);
    for (;;)
    {
        workWaiting.wait (lock, [this] { return stopping || ! requests.empty(); });
        if (stopping)
            return;
        auto request = std::move (requests.front());
        requests.pop_front();
        lock.unlock();
        workerInterface->work (lilv_instance_get_handle (instance), &Instance::respond, this, (uint32_t) request.size(),
                               request.data());
        lock.lock();
    }
}
} // namespace quorl::peers
