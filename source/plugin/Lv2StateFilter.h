// What the LV2 module lets through to JUCE's client when a host restores a state: the text JUCE's
// client stores for the state blob, under the key and type it stores it with, and nothing else.
// Part of the LV2 module, and of the LV2 state fuzzer, which restores through it.
#pragma once

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstddef>

namespace Lv2StateFilter
{
/** What a value is compared with: JUCE's state key ("<plug-in URI>:StateString") and atom:String,
    as the map the instance was made with maps them. */
struct Keys
{
    LV2_URID state = 0;
    LV2_URID string = 0;
};

/** The keys for the plug-in of this URI, mapped with the instance's map. */
Keys mapKeys (const LV2_URID_Map& map, const char* pluginUri);

/** True when the value, up to its first zero byte (where JUCE stops reading it), is the text
    MemoryBlock::toBase64Encoding writes for a blob no larger than any the processor accepts:
    the size in decimal without leading zeros, a dot, then exactly ceil (size * 8 / 6)
    characters of JUCE's alphabet. */
bool isJuceStateText (const char* value, size_t valueBytes) noexcept;

/** Calls JUCE's restore with a retrieve function of the filter's own. For the state key it hands
    on the host's value when that is an atom:String that isJuceStateText accepts; for any other
    key, or any other value, it answers as a host that has none. JUCE's other key, the program
    number, is never handed on: the module has one program, so setting it would do nothing. */
LV2_State_Status restore (const LV2_State_Interface& juceState,
                          LV2_Handle juceInstance,
                          const Keys& keys,
                          LV2_State_Retrieve_Function retrieve,
                          LV2_State_Handle handle,
                          uint32_t flags,
                          const LV2_Feature* const* features);
} // namespace Lv2StateFilter
