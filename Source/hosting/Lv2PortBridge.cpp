#include "hosting/Lv2PortBridge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wcast-align",
                                     "-Wold-style-cast", "-Wcast-qual", "-Wparentheses")
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace quorl::lv2
{
namespace
{
LV2_URID mapUri (const LV2_URID_Map& map, const char* uri)
{
    return map.map (map.handle, uri);
}

// A time stamp, an atom header and the body, padded to 8 bytes.
uint32_t eventSize (const LV2_Atom& body)
{
    return (uint32_t) (sizeof (int64_t) + lv2_atom_pad_size ((uint32_t) sizeof (LV2_Atom) + body.size));
}

// An upper bound for one patch:Set event: the object header and two properties, a URID and a float.
constexpr uint32_t patchSetEventSize = 96;

uint32_t remaining (const LV2_Atom_Forge& forge)
{
    return (uint32_t) (forge.size - forge.offset);
}

bool isSequence (const LV2_Atom_Sequence* sequence, LV2_URID atomSequence)
{
    return sequence != nullptr && sequence->atom.type == atomSequence &&
           sequence->atom.size >= sizeof (LV2_Atom_Sequence_Body);
}

// Visits the events of a sequence in order.
template <typename Visitor> void forEachEvent (const LV2_Atom_Sequence& sequence, Visitor&& visit)
{
    const auto* body = &sequence.body;
    for (const auto* event = lv2_atom_sequence_begin (body);
         ! lv2_atom_sequence_is_end (body, sequence.atom.size, event); event = lv2_atom_sequence_next (event))
        visit (*event);
}
} // namespace

PortBridge::PortBridge (const LV2_URID_Map& mapIn, const juce::StringArray& propertyUris, uint32_t sequenceCapacity)
    : map (mapIn), atomObject (mapUri (map, LV2_ATOM__Object)), atomBlank (mapUri (map, LV2_ATOM__Blank)),
      atomFloat (mapUri (map, LV2_ATOM__Float)), atomSequence (mapUri (map, LV2_ATOM__Sequence)),
      atomUrid (mapUri (map, LV2_ATOM__URID)), patchSet (mapUri (map, LV2_PATCH__Set)),
      patchProperty (mapUri (map, LV2_PATCH__property)), patchValue (mapUri (map, LV2_PATCH__value)),
      ports (std::make_unique<std::atomic<const float*>[]> ((size_t) propertyUris.size())),
      handedOn (std::make_unique<std::atomic<float>[]> ((size_t) propertyUris.size())),
      recordedMoves (std::make_unique<std::atomic<float>[]> ((size_t) propertyUris.size())),
      parameterValues (std::make_unique<std::atomic<float>[]> ((size_t) propertyUris.size())),
      echoes ((size_t) propertyUris.size()), reports (std::make_unique<Report[]> ((size_t) propertyUris.size())),
      adoptedByEvent (std::make_unique<std::atomic<bool>[]> ((size_t) propertyUris.size()))
{
    for (const auto& uri : propertyUris)
        properties.push_back (mapUri (map, uri.toRawUTF8()));
    for (size_t i = 0; i < properties.size(); ++i)
    {
        ports[i].store (nullptr);
        handedOn[i].store (std::numeric_limits<float>::quiet_NaN());
        recordedMoves[i].store (std::numeric_limits<float>::quiet_NaN());
        parameterValues[i].store (std::numeric_limits<float>::quiet_NaN());
        adoptedByEvent[i].store (false);
    }
    // Mapping URIs may lock or allocate in the host, so the forge learns its types here, once.
    lv2_atom_forge_init (&blankForge, const_cast<LV2_URID_Map*> (&map));

    const auto words = [] (uint32_t bytes) { return (size_t) (bytes + 7) / 8; };
    input.resize (words (sequenceCapacity + (uint32_t) properties.size() * patchSetEventSize));
    output.resize (words (sequenceCapacity));
}

void PortBridge::connectControl (size_t index, const float* port) noexcept
{
    if (index < properties.size())
        ports[index].store (port);
}

std::optional<float> PortBridge::hostPortValue (size_t index) const noexcept
{
    const auto* port = index < properties.size() ? ports[index].load() : nullptr;
    return port != nullptr ? std::optional<float> (*port) : std::nullopt;
}

const LV2_Atom_Sequence* PortBridge::wrapperInput (const LV2_Atom_Sequence* hostEvents) noexcept
{
    cycles.fetch_add (1);

    const auto hostHasEvents = isSequence (hostEvents, atomSequence);
    const auto hostBytes = hostHasEvents ? hostEvents->atom.size - (uint32_t) sizeof (LV2_Atom_Sequence_Body) : 0u;
    const auto capacity = (uint32_t) (input.size() * sizeof (uint64_t));
    if (sizeof (LV2_Atom_Sequence) + hostBytes + properties.size() * patchSetEventSize > capacity)
        return hostEvents;

    auto forge = blankForge;
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), capacity);

    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, hostHasEvents ? hostEvents->body.unit : 0);

    const auto handOn = [&] (size_t i, float value)
    {
        // Time 0 reads the same in frames and in beats.
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, properties[i]);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);

        parameterValues[i].store (value);
        // The host has moved the port since the wrapper's last report: the report is out of date.
        reports[i].pending.store (false);
    };

    const bool adopting = adoptPorts.exchange (false);
    for (size_t i = 0; i < properties.size(); ++i)
    {
        const auto* port = ports[i].load();
        if (port == nullptr)
            continue;
        const auto value = *port;
        if (! std::isfinite (value) || value == handedOn[i].load())
            continue;
        handedOn[i].store (value);

        if (adopting)
            continue;

        if (echoes[i].takeUpTo (value))
        {
            if (const auto parameter = parameterValues[i].load(); value != parameter)
                report (i, parameter);
            continue;
        }
        handOn (i, value);
    }

    // Adopting the ports hands on none of them, so the state's own moves have the room.
    if (adopting)
        for (size_t i = 0; i < properties.size(); ++i)
            if (const auto value = recordedMoves[i].exchange (std::numeric_limits<float>::quiet_NaN());
                std::isfinite (value))
                handOn (i, value);

    if (hostHasEvents)
        forEachEvent (*hostEvents,
                      [&] (const LV2_Atom_Event& event)
                      {
                          lv2_atom_forge_frame_time (&forge, event.time.frames);
                          lv2_atom_forge_write (&forge, &event.body, (uint32_t) sizeof (LV2_Atom) + event.body.size);
                      });

    lv2_atom_forge_pop (&forge, &sequence);
    return reinterpret_cast<const LV2_Atom_Sequence*> (input.data());
}

std::vector<PortMove> PortBridge::movesNotHandedOn() const
{
    std::vector<PortMove> moves;
    moves.reserve (properties.size());
    for (;;)
    {
        // What a cycle changes is read between two even counts that agree: all before it, or all after.
        const auto before = cycles.load();
        if (before % 2 == 0)
        {
            moves.clear();
            if (adoptPorts.load())
            {
                for (size_t i = 0; i < properties.size(); ++i)
                    if (const auto value = recordedMoves[i].load(); std::isfinite (value))
                        moves.push_back ({ i, value });
            }
            else
            {
                for (size_t i = 0; i < properties.size(); ++i)
                {
                    const auto* port = ports[i].load();
                    if (port == nullptr)
                        continue;
                    // The host's own buffer: a value it writes meanwhile is a move of the next save.
                    const auto value = *port;
                    if (std::isfinite (value) && value != handedOn[i].load() && ! echoes[i].contains (value))
                        moves.push_back ({ i, value });
                }
            }
            if (cycles.load() == before)
                return moves;
        }
        std::this_thread::yield();
    }
}

std::optional<float> PortBridge::hostPortEvent (size_t index, float value) noexcept
{
    if (index >= properties.size() || ! std::isfinite (value))
        return std::nullopt;

    // After a restore the port's first value is the host's copy of the state, as at the next cycle.
    if (adoptPorts.load() && ! adoptedByEvent[index].exchange (true))
        return std::nullopt;

    // Judged on what a cycle leaves, not on its bookkeeping half done.
    for (;;)
    {
        const auto before = cycles.load();
        if (before % 2 == 0)
        {
            const bool actedOn = value == handedOn[index].load() || echoes[index].contains (value);
            if (cycles.load() == before)
            {
                if (actedOn)
                    return std::nullopt;
                break;
            }
        }
        std::this_thread::yield();
    }

    handedOn[index].store (value);
    parameterValues[index].store (value);
    reports[index].pending.store (false);
    // A restored state's own move of this port is older than this one.
    recordedMoves[index].store (std::numeric_limits<float>::quiet_NaN());
    return value;
}

void PortBridge::stateRestored (const std::vector<PortMove>& moves) noexcept
{
    for (size_t i = 0; i < properties.size(); ++i)
    {
        recordedMoves[i].store (std::numeric_limits<float>::quiet_NaN());
        adoptedByEvent[i].store (false);
    }
    for (const auto& move : moves)
        if (move.index < properties.size() && std::isfinite (move.value))
            recordedMoves[move.index].store (move.value);
    adoptPorts.store (true);
}

LV2_Atom_Sequence* PortBridge::wrapperOutput (uint32_t hostCapacity) noexcept
{
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
    sequence->atom.size = std::min (hostCapacity, (uint32_t) (output.size() * sizeof (uint64_t)));
    sequence->atom.type = 0;
    return sequence;
}

int PortBridge::propertyIndex (const LV2_Atom_Event& event) const noexcept
{
    if (event.body.type != atomObject && event.body.type != atomBlank)
        return -1;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);
    if (object->body.otype != patchSet)
        return -1;

    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
    if (property == nullptr || property->type != atomUrid || value == nullptr || value->type != atomFloat)
        return -1;

    const auto urid = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
    const auto found = std::find (properties.begin(), properties.end(), urid);
    return found == properties.end() ? -1 : (int) std::distance (properties.begin(), found);
}

float PortBridge::reportedValue (const LV2_Atom_Event& event) const noexcept
{
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get (reinterpret_cast<const LV2_Atom_Object*> (&event.body), patchValue, &value, 0);
    return reinterpret_cast<const LV2_Atom_Float*> (value)->body;
}

void PortBridge::deliverOutput (LV2_Atom_Sequence& hostOutput, uint32_t hostCapacity) noexcept
{
    auto forge = blankForge;
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (&hostOutput), hostCapacity);

    const auto* written = reinterpret_cast<const LV2_Atom_Sequence*> (output.data());
    LV2_Atom_Forge_Frame sequence;
    if (lv2_atom_forge_sequence_head (&forge, &sequence, isSequence (written, atomSequence) ? written->body.unit : 0) ==
        0)
        return;

    if (isSequence (written, atomSequence))
        forEachEvent (*written,
                      [&] (const LV2_Atom_Event& event)
                      {
                          if (const auto index = propertyIndex (event); index >= 0)
                          {
                              const auto i = (size_t) index;
                              const auto value = reportedValue (event);
                              parameterValues[i].store (value);
                              if (const auto* port = ports[i].load(); port != nullptr && *port == value)
                                  reports[i].pending.store (false);
                              else
                                  report (i, value);
                              return;
                          }
                          if (eventSize (event.body) > remaining (forge))
                              return;
                          lv2_atom_forge_frame_time (&forge, event.time.frames);
                          lv2_atom_forge_write (&forge, &event.body, (uint32_t) sizeof (LV2_Atom) + event.body.size);
                      });

    lv2_atom_forge_pop (&forge, &sequence);
}

void PortBridge::report (size_t index, float value) noexcept
{
    echoes[index].add (value);
    reports[index].value.store (value);
    reports[index].pending.store (true);
}

void PortBridge::Echoes::add (float value) noexcept
{
    // Full: the oldest is dropped, being the least likely to come back.
    if (count.load() == capacity)
        dropFront (1);
    const auto n = count.load();
    values[n].store (value);
    count.store (n + 1);
}

bool PortBridge::Echoes::takeUpTo (float value) noexcept
{
    for (size_t i = count.load(); i-- > 0;)
    {
        if (values[i].load() == value)
        {
            dropFront (i + 1);
            return true;
        }
    }
    return false;
}

bool PortBridge::Echoes::contains (float value) const noexcept
{
    for (size_t i = 0, n = count.load(); i < n; ++i)
        if (values[i].load() == value)
            return true;
    return false;
}

void PortBridge::Echoes::dropFront (size_t number) noexcept
{
    const auto n = count.load();
    for (size_t i = number; i < n; ++i)
        values[i - number].store (values[i].load());
    count.store (n - number);
}

std::optional<float> PortBridge::takeReport (size_t index) noexcept
{
    if (index >= size() || ! reports[index].pending.exchange (false))
        return std::nullopt;
    return reports[index].value.load();
}
} // namespace quorl::lv2
