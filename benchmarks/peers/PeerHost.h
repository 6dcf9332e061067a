#pragma once

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorl::peers
{
// An LV2 host on lilv for stereo effects, as Linux hosts run them: every port connected to the host's
// buffers, control ports at their defaults unless told otherwise, files handed over in a restored state
// (as a host reopens a session), and a worker thread for each instance that asks for one (as Ardour gives
// each plug-in its own).
class PeerHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlockLength = 1024;

    // The bundles (folders) to read the plug-ins from.
    explicit PeerHost (const std::vector<std::string>& bundles);
    ~PeerHost();

    const LilvPlugin* plugin (const std::string& uri) const;

    class Instance;
    // A new instance, its controls at their defaults but those in `controls` (by symbol), not yet activated.
    std::unique_ptr<Instance> instantiate (const LilvPlugin* plugin, const std::map<std::string, float>& controls);

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

private:
    LilvWorld* world = nullptr;
    std::mutex urisLock; // plug-ins map from their own threads too
    std::map<std::string, LV2_URID> urids;
    std::deque<std::string> uris;
    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;
    LV2_Log_Log logFeature;
    int32_t maxBlock = maxBlockLength, minBlock = 1, nominalBlock = 64, sequenceSize = 1 << 16;
    float rate = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
};

class PeerHost::Instance
{
public:
    Instance (PeerHost& host, const LilvPlugin* plugin, const std::map<std::string, float>& controls);
    ~Instance();

    bool isValid() const { return instance != nullptr; }

    // Restores a state that holds `path` as the plug-in's `property`; false when the plug-in refuses it.
    bool restorePath (const std::string& property, const std::string& path);
    void activate();

    // One cycle of `numSamples` of the stereo `left` and `right`; the output stays in the instance.
    void run (int numSamples, const float* left, const float* right);
    // The largest magnitude of the last cycle's output.
    float outputPeak (int numSamples) const;
    float latency() const { return latencyPort != nullptr ? *latencyPort : 0.0f; }

private:
    void worker();
    static LV2_Worker_Status schedule (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);

    PeerHost& host;
    const LV2_URID sequenceType, chunkType; // mapped once: mapping takes a lock
    LilvInstance* instance = nullptr;
    bool active = false;
    const LV2_Worker_Interface* workerInterface = nullptr;

    std::vector<std::vector<float>> audioIn, audioOut;
    std::map<std::string, std::unique_ptr<float>> controlValues;
    float* latencyPort = nullptr;
    struct AtomPort
    {
        bool input;
        std::vector<uint64_t> buffer;
    };
    std::vector<AtomPort> atomPorts;

    LV2_Worker_Schedule scheduleFeatureData;
    LV2_Feature scheduleFeature;
    std::mutex workLock;
    std::condition_variable workWaiting;
    std::deque<std::vector<uint8_t>> requests;
    std::vector<std::vector<uint8_t>> responses;
    std::atomic<bool> responsesWaiting{ false };
    bool stopping = false;
    std::thread workerThread;
};
} // namespace quorl::peers
