#include "hosting/PostedCall.h"

#include <juce_events/juce_events.h>

namespace quorl
{
PostedCall::PostedCall (std::function<void()> call) : state (std::make_shared<State>())
{
    state->call = std::move (call);
}

void PostedCall::post()
{
    if (state->pending.exchange (true))
        return;
    juce::MessageManager::callAsync (
        [posted = state]
        {
            const std::lock_guard<std::mutex> running (posted->lock);
            posted->pending = false;
            if (posted->call != nullptr)
                posted->call();
        });
}

void PostedCall::stop()
{
    const std::lock_guard<std::mutex> running (state->lock);
    state->call = nullptr;
}
} // namespace quorl
