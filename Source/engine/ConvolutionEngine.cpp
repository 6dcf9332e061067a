#include "engine/ConvolutionEngine.h"

namespace quorl
{
std::shared_ptr<const ResponseSpectra> createResponseSpectra (const juce::AudioBuffer<float>& shapedImpulseResponse)
{
    try
    {
        // The response plays at the processing rate (rooms are never resampled) and is in place when
        // the engine is returned, so the room is heard from the engine's first block.
        return std::make_shared<const ResponseSpectra> (shapedImpulseResponse);
    }
    catch (const std::bad_alloc&)
    {
        return {}; // callers treat missing spectra as a room that could not be built
    }
}

std::unique_ptr<PartitionedConvolver> createConvolutionEngine (std::shared_ptr<const ResponseSpectra> spectra,
                                                               int schedulePhase)
{
    if (spectra == nullptr)
        return {};
    try
    {
        return std::make_unique<PartitionedConvolver> (std::move (spectra), schedulePhase);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

std::unique_ptr<PartitionedConvolver> createConvolutionEngine (juce::AudioBuffer<float>&& shapedImpulseResponse,
                                                               int schedulePhase)
{
    return createConvolutionEngine (createResponseSpectra (shapedImpulseResponse), schedulePhase);
}
} // namespace quorl
