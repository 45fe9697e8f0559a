// Strict checks of what the plug-in leaves behind: a user preset file and a state blob hold the
// whole of what they should, and numbers only where numbers belong.
#pragma once

#include <juce_core/juce_core.h>

namespace SavedData
{
/** Empty when the file is a complete user preset: XML with root "PARAMS" and exactly four
    "PARAM" children, one for each of "bypass", "input", "drive" and "output", each with a finite
    number as its value. Otherwise what is wrong with it. */
juce::String presetFileProblem (const juce::File&);

/** Empty when every "value" in the state blob's tree is a finite number; otherwise the first
    that is not. */
juce::String stateBlobProblem (const juce::MemoryBlock&);
} // namespace SavedData
