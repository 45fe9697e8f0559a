// A host's audio callback in a test: a whole buffer processed in place, block after block.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Processes the buffer in place through the processor, in blocks of blockSize (the last one
    shorter). The processor must be prepared. */
inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        processor.processBlock (block, midi);
        midi.clear();
    }
}
