// The four parameters that the whole plug-in shares, in the order hosts list them: "bypass",
// "input" (dB), "drive" (0..1) and "output" (dB).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace BrisvaneParameters
{
/** The layout of the parameter tree, built from the host-safe parameter classes. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace BrisvaneParameters
