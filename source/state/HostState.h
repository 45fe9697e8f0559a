// The host's state: the blob a host keeps in its project for the plug-in (getStateInformation and
// setStateInformation), the XML of the parameter tree, "presetName" included, in JUCE's binary
// framing (magic number, length, one line of XML, a zero byte). Not to be confused with the
// chain's state between audio blocks, engine/ChainState.h.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace HostState
{
/** The tree's property that names the preset applied last. */
inline const juce::Identifier presetNameKey{ "presetName" };

/** The longest "presetName" kept, in characters: the longest name a user preset's file can have
    (juce::File::createLegalFileName keeps 128), well above the 47 of a name typed in the
    editor. A longer name, from a blob or from anywhere else, is cut to it. */
constexpr int maxPresetNameLength = 128;

/** The name as the tree keeps it: its first maxPresetNameLength characters. */
juce::String keptPresetName (const juce::String& name);

/** Writes the tree as a blob. treeLock is held while the tree is copied, so a preset applied on
    another thread is seen whole or not at all. */
void write (juce::AudioProcessorValueTreeState& apvts, juce::CriticalSection& treeLock, juce::MemoryBlock& destData);

/** Replaces the tree with what a blob holds, and says whether it did. A blob that is not ours,
    or is not safe to read, changes nothing (false). Of one that is, the tree keeps what this
    module reads and nothing else: "presetName", cut to maxPresetNameLength, and one child per
    parameter. Values that are not numbers keep the current value, numbers are limited to
    their parameter's range (0 or 1 for a switch), and a missing parameter keeps its value.
    So whatever is accepted writes a blob that is accepted again and restores the same. */
bool restore (juce::AudioProcessorValueTreeState& apvts, juce::CriticalSection& treeLock, const void* data, int sizeInBytes);
} // namespace HostState
