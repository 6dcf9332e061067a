#include "rooms/ResponseCharacter.h"

#include "rooms/UserRoom.h"
#include <cmath>
#include <vector>

namespace quorl
{
namespace
{
struct Block
{
    double energy = 0, lowEnergy = 0, leftRight = 0, left = 0, right = 0;
};

float finiteOrZero (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}

/** Sums per block: the envelope, its share below the split (for the tail's colour) and the channels'
    products (for their correlation). A true-stereo response is measured as a stereo one is, by what
    a source in the middle (both sides alike) gives each output: left to left plus right to left, and
    left to right plus right to right. So the stereo and the true-stereo version of a room look alike. */
std::vector<Block> measureBlocks (const juce::AudioBuffer<float>& response, int blockLength, double sampleRate)
{
    // A one-pole low-pass splits the sound at 1 kHz.
    const auto lowPass = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 1000.0 / sampleRate));
    const auto trueStereo = response.getNumChannels() == trueStereoRoomChannels;
    const auto channels = juce::jmin (2, response.getNumChannels());
    const auto frames = response.getNumSamples();
    std::vector<Block> blocks ((size_t) ((frames + blockLength - 1) / blockLength));
    const auto* l = response.getReadPointer (0);
    const auto* r = response.getReadPointer (channels - 1);
    const auto* fromRightL = trueStereo ? response.getReadPointer (2) : nullptr;
    const auto* fromRightR = trueStereo ? response.getReadPointer (3) : nullptr;
    auto lowL = 0.0f, lowR = 0.0f;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        auto& block = blocks[b];
        const auto end = juce::jmin (frames, (int) (b + 1) * blockLength);
        for (auto i = (int) b * blockLength; i < end; ++i)
        {
            const auto x = finiteOrZero (trueStereo ? l[i] + fromRightL[i] : l[i]);
            const auto y = finiteOrZero (trueStereo ? r[i] + fromRightR[i] : r[i]);
            block.left += (double) (x * x);
            block.right += (double) (y * y);
            block.leftRight += (double) (x * y);
            lowL += lowPass * (x - lowL);
            lowR += lowPass * (y - lowR);
            block.lowEnergy += (double) (lowL * lowL + lowR * lowR);
        }
        block.energy = block.left + block.right;
    }
    return blocks;
}

struct DecayPoints
{
    int peak = 0;
    int down[4] = {}; // first blocks at least 5, 10, 25 and 35 dB down the backward-integrated decay
    bool reached[4] = {};
};

DecayPoints findDecay (const std::vector<Block>& blocks)
{
    DecayPoints points;
    for (size_t b = 0; b < blocks.size(); ++b)
        if (blocks[b].energy > blocks[(size_t) points.peak].energy)
            points.peak = (int) b;

    // Schroeder's backward integration, from the loudest block on.
    std::vector<double> remaining (blocks.size() + 1, 0.0);
    for (auto b = (int) blocks.size() - 1; b >= 0; --b)
        remaining[(size_t) b] = remaining[(size_t) b + 1] + blocks[(size_t) b].energy;
    const auto total = remaining[(size_t) points.peak];
    const double levels[4] = { -5.0, -10.0, -25.0, -35.0 };
    for (int k = 0; k < 4; ++k)
    {
        const auto threshold = total * std::pow (10.0, levels[k] / 10.0);
        auto b = points.peak;
        while (b < (int) blocks.size() && remaining[(size_t) b] > threshold)
            ++b;
        points.down[k] = b;
        points.reached[k] = b < (int) blocks.size() && remaining[(size_t) b] > 0.0;
    }
    return points;
}
} // namespace

ResponseCharacter measureResponseCharacter (const juce::AudioBuffer<float>& response, double sampleRate)
{
    ResponseCharacter character;
    if (response.getNumChannels() == 0 || response.getNumSamples() == 0 || ! (sampleRate > 0.0))
        return character;

    const auto blockSeconds = 0.0025;
    const auto blockLength = juce::jmax (1, (int) std::lround (sampleRate * blockSeconds));
    const auto secondsPerBlock = blockLength / sampleRate;
    const auto blocks = measureBlocks (response, blockLength, sampleRate);
    const auto points = findDecay (blocks);

    if (points.reached[3])
        character.decaySeconds = 2.0 * (points.down[3] - points.down[0]) * secondsPerBlock;
    else if (points.reached[2])
        character.decaySeconds = 3.0 * (points.down[2] - points.down[0]) * secondsPerBlock;
    else
        character.decaySeconds = 6.0 * (points.down[1] - points.peak) * secondsPerBlock;

    // The tail, where the room's own sound is: from 5 dB down to 35 dB down (or the end).
    const auto first = points.down[0];
    const auto last = juce::jmax (first + 1, juce::jmin ((int) blocks.size(), points.down[3] + 1));
    Block tail;
    for (auto b = first; b < last && b < (int) blocks.size(); ++b)
    {
        tail.energy += blocks[(size_t) b].energy;
        tail.lowEnergy += blocks[(size_t) b].lowEnergy;
        tail.left += blocks[(size_t) b].left;
        tail.right += blocks[(size_t) b].right;
        tail.leftRight += blocks[(size_t) b].leftRight;
    }
    if (tail.energy <= 0.0)
        return character;

    const auto high = juce::jmax (tail.energy - tail.lowEnergy, tail.energy * 1.0e-6);
    const auto low = juce::jmax (tail.lowEnergy, tail.energy * 1.0e-6);
    character.brightnessDb = 10.0 * std::log10 (high / low);
    if (response.getNumChannels() > 1 && tail.left > 0.0 && tail.right > 0.0)
        character.correlation = juce::jlimit (-1.0, 1.0, tail.leftRight / std::sqrt (tail.left * tail.right));
    return character;
}
} // namespace quorl
