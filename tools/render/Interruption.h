#pragma once

// Ctrl-C, a closed terminal or a kill (SIGINT, SIGHUP, SIGTERM) stops a render where it is: the signal
// only raises a flag, every render and write checks it and unwinds, so each file being written is
// removed with its temporary file, and the process then ends by that same signal, as a shell expects.
// A second signal ends the process at once, for a render held up in a read that never returns.
namespace interruption
{
// Thrown where a render notices the flag; it carries no message, as the signal says why.
struct Interrupted
{
};

void catchStopSignals();
bool requested() noexcept;
// Throws Interrupted once a stop was asked for.
void check();
// Ends the process by the signal that asked it to stop.
[[noreturn]] void endByTheSignal();
} // namespace interruption
