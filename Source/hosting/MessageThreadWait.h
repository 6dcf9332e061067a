#pragma once

namespace quorl
{
// JUCE adapter (Builds/JuceMessageThread.cmake), checked with JUCE 7.0.5 and 8.0.8. On Linux the plug-ins'
// message thread is JUCE's own, which looks at its queue every millisecond for as long as the plug-in is
// loaded: about 0.015 CPU seconds every second, editor open or not, audio or none. The thread waits here
// instead, for what JUCE's event loop watches (its queue of posted messages, which timers and callAsync
// post to, and the display's connection) or to be told to stop.
class MessageThreadWait
{
public:
    MessageThreadWait();
    ~MessageThreadWait();

    // On the message thread, once JUCE's loop has dispatched everything it had: returns when one of the
    // files JUCE's event loop watches can be read or wake() is called. Half a second at most, for a file
    // another thread starts watching meanwhile.
    void wait();

    // From any thread: ends the wait under way, or else the next one.
    void wake();

    MessageThreadWait (const MessageThreadWait&) = delete;
    MessageThreadWait& operator= (const MessageThreadWait&) = delete;

private:
    int wakeRead = -1, wakeWrite = -1;
};
} // namespace quorl
