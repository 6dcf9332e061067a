// Saved state as a damaged project or a hostile file hands it back: setStateInformation, then a block.
#include "FuzzSupport.h"

namespace
{
std::vector<float> rawValues (QuorlAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (
            processor.apvts
                .getRawParameterValue (static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID())
                ->load());
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = quorl::fuzz::preparedProcessor (48000.0, 256);
    // Every input starts from the defaults, so that a finding replays from its input alone; room and
    // length stay as the last input left them, since setting them starts an engine build on the loader
    // thread, which would take most of each run.
    for (auto* parameter : processor.getParameters())
        if (const auto& id = static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            id != quorl::ParamIDs::space && id != quorl::ParamIDs::length)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    quorl::fuzz::checkParameters (processor);

    // Whatever was accepted saves and restores as it stands, to within the rounding of a conversion.
    const auto restored = rawValues (processor);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto again = rawValues (processor);
    for (size_t i = 0; i < restored.size(); ++i)
    {
        const auto& range =
            static_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) i])->getNormalisableRange();
        if (std::abs (again[i] - restored[i]) > 1.0e-5f * (range.end - range.start))
            quorl::fuzz::finding ("a restored state that does not restore again as it was saved");
    }

    quorl::fuzz::processNoise (processor, 32);
    return 0;
}
