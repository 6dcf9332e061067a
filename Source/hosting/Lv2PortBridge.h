#pragma once

#include <juce_core/juce_core.h>
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wcast-align",
                                     "-Wold-style-cast", "-Wcast-qual", "-Wparentheses")
#include <lv2/atom/forge.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
#include "state/Lv2PortMoves.h"
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace quorl::lv2
{
// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8.
// Stands between the host and JUCE's LV2 wrapper. The host moves the control ports; the wrapper
// takes parameter changes only as patch:Set messages on its atom input, so each move becomes one.
// The wrapper reports its own parameter changes (from the editor, or a restored state) as patch:Set
// messages on its atom output: those are kept from the host, which knows the parameters only as
// ports, and the latest of each is held for the plug-in's UI to write to the port.
//
// Which of ports and parameters is the truth, at each moment:
// - At the first cycle, the ports: a host that sets them before running (from its own project or a
//   preset of port values) is heard.
// - After a state restore, the state: each port's value as the bridge next sees it, at the next cycle
//   or through the UI before it (below), is taken as the host's copy of it, current or stale, and is
//   not handed on. Only later moves are.
// - Later, whichever changed last. A port move the host makes is handed on, and overtakes an editor
//   change not yet written to the port. An editor change is reported to the UI, which writes it to the
//   port; when the host gives that value back (at once or cycles later, after newer editor changes),
//   it is the editor's own value returning, not a move: it is not handed on, and if the parameter has
//   moved on since, its newer value is reported again so the port ends where the parameter is.
// - Hosts also tell the plug-in's UI of their port moves (port events), and some run no cycles while
//   stopped (Qtractor, which tells the UI of a value set in its dialogs but not of a preset it loads).
//   A move the UI sees, in a port event or in the host's port as its idle call looks at it, is handed
//   on at once, the UI setting the parameter itself, so the editor shows it and a new room starts
//   building before the host plays; the next cycle finds that port value acted on. A report of a value
//   the port already holds is the host's own move coming back through the wrapper: the port and the
//   parameter agree, and it is not reported to the UI.
// - A saved state is what the next cycle would play. Port moves reach the parameters at a cycle (or in
//   a port event), and hosts save between cycles (right after a move, or while deactivated), so the
//   moves not yet handed on are saved beside the parameters and, after a restore, handed on at the next
//   cycle once the ports are adopted: the restored plug-in ends where the saved one would have. Only
//   moves already in the port buffers can be saved: Ardour 7 copies its values there just before each
//   cycle.
// Nothing here allocates or blocks once constructed, except where noted.
class PortBridge
{
public:
    // One entry per control port: the patch property through which the wrapper sets that parameter.
    // `sequenceCapacity` bounds the host's events the bridge can pass on in one cycle. Allocates.
    PortBridge (const LV2_URID_Map& map, const juce::StringArray& propertyUris, uint32_t sequenceCapacity);

    size_t size() const noexcept { return properties.size(); }
    void connectControl (size_t index, const float* port) noexcept;
    // What the host's port holds now (nothing while unconnected), for the UI to look at while the host
    // may run no cycles. Any thread.
    std::optional<float> hostPortValue (size_t index) const noexcept;

    // The wrapper's atom input for this cycle: a patch:Set at frame 0 for each port whose value has
    // moved since it was last handed on, followed by the host's events. When both do not fit, the
    // host's sequence as it is, and the moves wait for the next cycle. Begins a cycle.
    const LV2_Atom_Sequence* wrapperInput (const LV2_Atom_Sequence* hostEvents) noexcept;

    // Where the wrapper writes this cycle, offering no more room than the host's buffer has.
    LV2_Atom_Sequence* wrapperOutput (uint32_t hostCapacity) noexcept;
    // Copies what the wrapper wrote into the host's buffer, all but the parameter reports, which are
    // held instead. Events that do not fit are dropped whole.
    void deliverOutput (LV2_Atom_Sequence& hostOutput, uint32_t hostCapacity) noexcept;

    // Any thread: the latest value the wrapper reported for a parameter since the host last moved its
    // port, handed out once.
    std::optional<float> takeReport (size_t index) noexcept;

    // The UI sees that a control port holds `value` (an LV2 UI port event, or hostPortValue). The value
    // for the caller to set the parameter to at once when it is a move; nothing for a value already
    // acted on, the editor's own value coming back, or the host's copy of a restored state. The UI's
    // thread, alongside cycles (it waits for one under way to end).
    std::optional<float> hostPortEvent (size_t index, float value) noexcept;

    // The wrapper has run the cycle: what it was handed has reached its parameters.
    void endCycle() noexcept { cycles.fetch_add (1); }

    // What the next cycle would hand on: the ports' moves since last handed on, leaving out the
    // editor's own values coming back, or after a restore the moves it recorded. For a state being
    // saved: any thread, alongside cycles (it waits for one under way to end). Allocates.
    std::vector<PortMove> movesNotHandedOn() const;

    // The wrapper's parameters were restored from a state: the ports as they stand at the next cycle
    // are the host's copy of it, and `recordedMoves` (from the state) are then handed on. Any thread
    // the host restores on; never alongside a cycle.
    void stateRestored (const std::vector<PortMove>& recordedMoves = {}) noexcept;

private:
    struct Report
    {
        std::atomic<float> value{ 0.0f };
        std::atomic<bool> pending{ false };
    };

    // The values reported for one parameter that may still come back through its port, oldest first.
    // Changed by cycles only; atomic so that a save can look while one runs.
    class Echoes
    {
    public:
        void add (float value) noexcept;
        // True when `value` is one of them; it and those before it are then forgotten.
        bool takeUpTo (float value) noexcept;
        bool contains (float value) const noexcept;

    private:
        void dropFront (size_t number) noexcept;

        static constexpr size_t capacity = 8;
        std::array<std::atomic<float>, capacity> values{};
        std::atomic<size_t> count{ 0 };
    };

    int propertyIndex (const LV2_Atom_Event& event) const noexcept;
    float reportedValue (const LV2_Atom_Event& event) const noexcept;
    void report (size_t index, float value) noexcept;

    const LV2_URID_Map map;
    const LV2_URID atomObject, atomBlank, atomFloat, atomSequence, atomUrid;
    const LV2_URID patchSet, patchProperty, patchValue;
    std::vector<LV2_URID> properties;
    std::unique_ptr<std::atomic<const float*>[]> ports;    // the host's buffers, read by saves and the UI too
    std::unique_ptr<std::atomic<float>[]> handedOn;        // the port values last acted on
    std::unique_ptr<std::atomic<float>[]> recordedMoves;   // from a restored state, NaN where none
    std::unique_ptr<std::atomic<float>[]> parameterValues; // what the wrapper holds, as far as the bridge has seen
    std::vector<Echoes> echoes;
    std::unique_ptr<Report[]> reports;
    std::atomic<bool> adoptPorts{ false };
    std::unique_ptr<std::atomic<bool>[]> adoptedByEvent; // since the restore, by port
    std::atomic<uint32_t> cycles{ 0 };                   // odd while a cycle runs
    LV2_Atom_Forge blankForge;
    std::vector<uint64_t> input, output; // 64-bit words: atoms are 8-byte aligned
};
} // namespace quorl::lv2
