// The state files --state-in takes, recognised by their framing before the module sees them:
// the module's own state (the blob its getStateInformation writes: JUCE's binary XML, magic
// 0x21324356, a length, the XML of the root element PARAMS and a zero byte; alone, or with the
// trailer JUCE's VST3 client appends, as a DAW stores it), and this host's own state files
// (what JUCE's VST3 hosting saves: binary XML of a <VST3PluginState> element holding the
// module's state in <IComponent>). Anything else is refused: given to the module, it would be
// ignored without a word, and a render would run on whatever setting the module had.
#pragma once

#include <juce_core/juce_core.h>

namespace BrisvaneHost
{
struct StateFile
{
    juce::MemoryBlock forHost; // what the hosted instance's setStateInformation takes
    juce::int64 fileSize = 0;
    bool isComponentState = false; // the module's own state, wrapped here for JUCE's hosting
};

/** Reads and checks the file. Throws a HostError (exit 1) naming --state-in for a file that is
    missing, unreadable, larger than any state, or not one of the two kinds. */
StateFile readStateFile (const juce::File&);
} // namespace BrisvaneHost
