#include "FuzzSupport.h"

#include "rooms/RoomTable.h"

#include <map>

namespace quorl::fuzz
{
namespace
{
std::unique_ptr<QuorlAudioProcessor> makePrepared (int room, double sampleRate, int blockSize)
{
    auto processor = std::make_unique<QuorlAudioProcessor>();
    auto* space = processor->apvts.getParameter (ParamIDs::space);
    space->setValueNotifyingHost (space->convertTo0to1 ((float) room));
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// The transforms the engines share are made on first use and torn down at exit in the reverse order
// of their making. Building a long room's engine (the room with the most audio data) makes every kind
// of them, so that the processors, registered for release afterwards, go first at exit, with their
// loader threads: a build still running at exit then never uses a transform already torn down.
void makeEveryKindOfTransform (double sampleRate, int blockSize)
{
    int longRoom = 0;
    for (int room = 1; room < numRooms; ++room)
        if (roomTable[room].irDataSize > roomTable[longRoom].irDataSize)
            longRoom = room;
    makePrepared (longRoom, sampleRate, blockSize)->releaseResources();
}
} // namespace

QuorlAudioProcessor& preparedProcessor (double sampleRate, int blockSize)
{
    static std::map<std::pair<double, int>, std::unique_ptr<QuorlAudioProcessor>> processors;
    auto& processor = processors[{ sampleRate, blockSize }];
    if (processor == nullptr)
    {
        [[maybe_unused]] static const bool releasedAtExit = [&]
        {
            makeEveryKindOfTransform (sampleRate, blockSize);
            return std::atexit ([] { processors.clear(); }) == 0;
        }();
        processor = makePrepared (27, sampleRate, blockSize); // "Tin Can Telephone", 2313 frames
    }
    return *processor;
}

void processNoise (QuorlAudioProcessor& processor, int numSamples)
{
    static juce::AudioBuffer<float> block;
    static juce::Random random (1);
    block.setSize (2, numSamples, false, false, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (block.getSample (c, i)))
                finding ("a sample that is not a finite number");
}

void checkParameters (QuorlAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        const float value = processor.apvts.getRawParameterValue (ranged.getParameterID())->load();
        const auto& range = ranged.getNormalisableRange();
        if (! (std::isfinite (value) && value >= range.start && value <= range.end))
            finding ("a parameter value that is not finite or outside its range");
    }
}
} // namespace quorl::fuzz
