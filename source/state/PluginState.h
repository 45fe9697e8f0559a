// The state blob the host keeps in its project: the XML of the parameter tree, "presetName"
// included, in JUCE's binary framing (magic number, length, one line of XML, a zero byte).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace PluginState
{
/** Writes the tree as a blob. treeLock is held while the tree is copied, so a preset applied on
    another thread is seen whole or not at all. */
void write (juce::AudioProcessorValueTreeState& apvts, juce::CriticalSection& treeLock, juce::MemoryBlock& destData);

/** Replaces the tree with a blob's. A blob that is not ours, or is not safe to read, changes
    nothing; values that are not numbers keep the current value, numbers are limited to their
    parameter's range, and a missing parameter keeps its value. */
void restore (juce::AudioProcessorValueTreeState& apvts, juce::CriticalSection& treeLock, const void* data, int sizeInBytes);
} // namespace PluginState
