// The factory presets as LV2 presets, written into the bundle beside JUCE's Turtle files when
// the module is built (JUCE's juce_lv2_helper asks the module to describe itself). Part of the
// LV2 module only.
#pragma once

#include <juce_core/juce_core.h>

namespace Lv2Presets
{
/** Writes presets.ttl into the bundle folder and lists each preset in its manifest.ttl: one
    pset:Preset per factory row, in table order, named like the row, whose state is the
    processor's state after choosing that row, without the bypass, which no preset changes.
    False, with a message on stderr, when a file cannot be written. */
bool write (const juce::File& bundleFolder);
} // namespace Lv2Presets
