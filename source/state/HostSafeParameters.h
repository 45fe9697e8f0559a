// The processor's parameter classes: JUCE's float and bool parameters, except that a normalised
// value that is not a number leaves the parameter as it is, and any other is limited to 0..1.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** juce::AudioParameterFloat for values from a host. JUCE limits the normalised value with
    jlimit, which lets NaN through: a host (or a buggy automation lane) sending NaN through
    IEditController::setParamNormalized or a parameter change in process would make the
    parameter, the value the audio thread reads and the saved state NaN. Here NaN keeps the
    current value; everything else behaves exactly as in JUCE's class (same storage, same
    conversion, same valueChanged call). Called on whichever thread the host uses. */
class HostSafeParameterFloat : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

private:
    void setValue (float newValue) override;
};

/** juce::AudioParameterBool for values from a host. JUCE stores the normalised value as it comes,
    NaN and values outside 0..1 included, and hands it back to the host and to the state. Here NaN
    keeps the current value and anything else is limited to 0..1 before JUCE's own handling. */
class HostSafeParameterBool : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    void setValue (float newValue) override;
};
