/*
 * Builds the layout of the parameter tree: one switch and three float parameters on linear ranges,
 * their IDs taken from ParameterIds, added in the order hosts list them. The ranges and defaults
 * set here also decide what a restored state becomes: UntrustedXml::limitToRange cuts numbers to
 * these ranges, and a stored child without a value takes the default.
 */
#include "Parameters.h"

#include "HostSafeParameters.h"
#include "ParameterIds.h"

namespace BrisvaneParameters
{
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<HostSafeParameterBool> (juce::ParameterID{ ParameterIds::bypass, 1 }, "Bypass", false));

    layout.add (std::make_unique<HostSafeParameterFloat> (juce::ParameterID{ ParameterIds::input, 1 },
                                                          "Input",
                                                          juce::NormalisableRange<float> (0.0f, 24.0f, 0.1f, 1.0f),
                                                          0.0f,
                                                          juce::AudioParameterFloatAttributes().withLabel ("dB")));

    layout.add (std::make_unique<HostSafeParameterFloat> (juce::ParameterID{ ParameterIds::drive, 1 },
                                                          "Drive",
                                                          juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                                          0.15f));

    // The skew of 1 keeps the range linear, so the 0 dB default sits at (0 + 20) / 32 = 0.625 of
    // it.
    layout.add (std::make_unique<HostSafeParameterFloat> (juce::ParameterID{ ParameterIds::output, 1 },
                                                          "Output",
                                                          juce::NormalisableRange<float> (-20.0f, 12.0f, 0.1f, 1.0f),
                                                          0.0f,
                                                          juce::AudioParameterFloatAttributes().withLabel ("dB")));
    return layout;
}
} // namespace BrisvaneParameters
