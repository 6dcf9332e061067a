#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace quorl
{
// What juce::AsyncUpdater does, for owners a host may destroy on a thread of its own while the message
// thread runs (LV2 hosts do; JUCE's updater may then call into an owner being destroyed): `call` runs on
// the message thread once after any number of post()s, and once stop() returns, a call under way has
// finished and none begins.
class PostedCall
{
public:
    explicit PostedCall (std::function<void()> call);
    ~PostedCall() { stop(); }

    // Any thread but the audio thread.
    void post();
    // Any thread but the message thread inside the call itself.
    void stop();

    PostedCall (const PostedCall&) = delete;
    PostedCall& operator= (const PostedCall&) = delete;

private:
    // What a posted message holds, which outlives this until the message has run.
    struct State
    {
        std::mutex lock;
        std::function<void()> call; // guarded by the lock; empty once stopped
        std::atomic<bool> pending{ false };
    };
    std::shared_ptr<State> state;
};
} // namespace quorl
