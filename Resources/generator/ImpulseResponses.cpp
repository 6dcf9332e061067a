#include "ImpulseResponses.h"

#include "Random.h"
#include "RoomFormats.h"

#include <algorithm>
#include <cmath>

namespace quorl::assets
{
std::vector<std::vector<float>> synthesiseImpulseResponse (int roomIndex)
{
    const auto& format = irFormats[roomIndex];
    const auto rt60 = 0.6 * format.frames / (double) format.sampleRate;
    const auto decayPerSample = std::pow (10.0, -3.0 / (rt60 * format.sampleRate));
    std::vector<std::vector<float>> channels ((size_t) format.channels, std::vector<float> ((size_t) format.frames));
    for (int ch = 0; ch < format.channels; ++ch)
    {
        Random random (0x1000u + (std::uint64_t) roomIndex * 16u + (std::uint64_t) ch);
        double gain = 0.5, lowpass = 0.0;
        for (int i = 0; i < format.frames; ++i)
        {
            lowpass += 0.5 * (random.gaussian() - lowpass);
            const auto fade = std::min (1.0, (format.frames - i) / (0.05 * format.frames));
            channels[(size_t) ch][(size_t) i] = (float) (lowpass * gain * fade * 0.3);
            gain *= decayPerSample;
        }
        channels[(size_t) ch][0] = 0.9f;
    }
    return channels;
}
} // namespace quorl::assets
