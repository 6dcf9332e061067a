#include "rooms/RoomShaping.h"

#include "rooms/RoomResponses.h"

namespace quorl
{
namespace
{
// Where a response is cut for a length fraction, and how long its fade-out runs from there.
struct Cut
{
    int kept;
    int fade;
};

Cut cutFor (int length, const RoomShape& shape) noexcept
{
    const float fraction = juce::jlimit (0.1f, 1.0f, shape.lengthPercent * 0.01f);
    const int kept = (int) std::roundf ((float) length * fraction);
    return { kept, juce::jmin (length - kept, 2048) };
}
} // namespace

int shapedLength (int length, const RoomShape& shape) noexcept
{
    const auto cut = cutFor (length, shape);
    return cut.kept + cut.fade;
}

void shapeImpulseResponse (juce::AudioBuffer<float>& ir, const RoomShape& shape)
{
    const int length = ir.getNumSamples();
    const auto [kept, fade] = cutFor (length, shape);
    const int end = kept + fade;

    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        auto* samples = ir.getWritePointer (c);
        for (int i = 0; i < fade; ++i)
            samples[kept + i] *= 1.0f - (float) i / (float) fade;
        std::fill (samples + end, samples + length, 0.0f);
    }

    ir.setSize (ir.getNumChannels(), end, true, true, true);

    const float peak = ir.hasBeenCleared() ? 0.0f : ir.getMagnitude (0, end);
    if (peak > 0.0f)
        ir.applyGain (1.0f / peak);
}

juce::AudioBuffer<float> shapedRoomResponse (int room, const RoomShape& shape)
{
    auto ir = decodeRoomResponse (room);
    shapeImpulseResponse (ir, shape);
    return ir;
}
} // namespace quorl
