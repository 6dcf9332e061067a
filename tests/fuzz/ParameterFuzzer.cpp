// Parameter values as buggy hosts, damaged automation and scripts send them, between blocks of random
// sizes. The input is a little program: a sample rate, then up to 16 steps that either set a parameter (NaN of
// any kind, infinities, denormals, the range ends and beyond, or any bit pattern; normalised, plain or
// straight into setValue) or process a block of 0 to 4096 samples.
//
// "space" and "length" get only values that must be ignored: any other starts an engine build on the
// loader thread, which would take most of each run. The unit tests cover their finite values.
#include "FuzzSupport.h"

#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

namespace
{
constexpr double sampleRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 };
constexpr int preparedBlockSize = 512;

float valueFrom (FuzzedDataProvider& input, const juce::NormalisableRange<float>& range)
{
    const float special[] = { std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::signaling_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::min() * 0.5f,
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              0.0f,
                              -0.0f,
                              1.0f,
                              std::nextafter (1.0f, 2.0f),
                              std::nextafter (0.0f, -1.0f),
                              0.5f,
                              range.start,
                              range.end,
                              std::nextafter (range.start, -INFINITY),
                              std::nextafter (range.end, INFINITY) };
    if (input.ConsumeBool())
        return special[input.ConsumeIntegralInRange<size_t> (0, std::size (special) - 1)];
    const auto bits = input.ConsumeIntegral<juce::uint32>();
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void setParameter (QuorlAudioProcessor& processor, FuzzedDataProvider& input)
{
    const auto& parameters = processor.getParameters();
    auto& parameter = *static_cast<juce::RangedAudioParameter*> (
        parameters[input.ConsumeIntegralInRange<int> (0, parameters.size() - 1)]);
    auto* raw = processor.apvts.getRawParameterValue (parameter.getParameterID());
    const float before = raw->load();
    const float value = valueFrom (input, parameter.getNormalisableRange());
    const bool buildsARoom = parameter.getParameterID() == quorl::ParamIDs::space
                             || parameter.getParameterID() == quorl::ParamIDs::length;
    if (buildsARoom && std::isfinite (value))
        return;

    switch (input.ConsumeIntegralInRange<int> (0, 2))
    {
    case 0: // a normalised value, as VST3 hosts send it
        parameter.setValueNotifyingHost (value);
        break;
    case 1: // a plain value, as the LV2 wrapper converts it
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        break;
    default: // straight in, as other wrappers call it
        static_cast<juce::AudioProcessorParameter&> (parameter).setValue (value);
        parameter.sendValueChangedMessageToListeners (value);
        break;
    }

    if (! std::isfinite (value) && raw->load() != before)
        quorl::fuzz::finding ("a value that is not a finite number changed a parameter");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);
    const auto sampleRate = sampleRates[input.ConsumeIntegralInRange<size_t> (0, std::size (sampleRates) - 1)];
    auto& processor = quorl::fuzz::preparedProcessor (sampleRate, preparedBlockSize);

    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step)
    {
        if (input.ConsumeBool())
        {
            setParameter (processor, input);
            quorl::fuzz::checkParameters (processor);
        }
        else
        {
            // Mostly short blocks, which keep each run quick; now and then a long one, up to eight
            // times what was prepared.
            const bool longBlock = input.ConsumeIntegralInRange<int> (0, 63) == 0;
            const int numSamples = longBlock ? input.ConsumeIntegralInRange<int> (17, 4096)
                                             : input.ConsumeIntegralInRange<int> (0, 16);
            quorl::fuzz::processNoise (processor, numSamples);
        }
    }
    return 0;
}
