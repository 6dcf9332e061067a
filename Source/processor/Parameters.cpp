#include "processor/Parameters.h"

namespace quorl
{
namespace
{
std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

float toGain (std::atomic<float>* decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels->load (std::memory_order_relaxed));
}

float load (std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }
} // namespace

ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& state)
    : input (rawValue (state, ParamIDs::input)),
      output (rawValue (state, ParamIDs::output)),
      reverb (rawValue (state, ParamIDs::reverb)),
      lofi (rawValue (state, ParamIDs::lofi)),
      preamp (rawValue (state, ParamIDs::preamp)),
      noise (rawValue (state, ParamIDs::noise)),
      predelay (rawValue (state, ParamIDs::predelay)),
      flutter (rawValue (state, ParamIDs::flutter)),
      length (rawValue (state, ParamIDs::length)),
      space (rawValue (state, ParamIDs::space)),
      width (rawValue (state, ParamIDs::width))
{
}

ParameterSnapshot ParameterReader::read() const noexcept
{
    ParameterSnapshot s;
    s.inputGain = toGain (input);
    s.outputGain = toGain (output);
    s.wetMix = load (reverb) * 0.01f;
    s.loFiMix = load (lofi) * 0.01f;
    s.preampDecibels = load (preamp);
    s.noiseAmount = load (noise) * 0.01f;
    s.preDelayMs = load (predelay);
    s.flutterAmount = load (flutter) * 0.01f;
    s.lengthFraction = load (length) * 0.01f;
    s.room = (int) load (space);
    s.width = load (width) * 0.01f;
    return s;
}
} // namespace quorl
