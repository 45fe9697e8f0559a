// Peak and RMS of a whole render, gathered block by block, and the count of samples that are
// not finite (NaN or infinity; they are left out of peak and RMS).
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace BrisvaneHost
{
struct Levels
{
    double peak = 0.0;       // largest absolute finite sample, linear
    double sumSquares = 0.0; // over every finite sample of every channel
    juce::int64 finiteCount = 0;
    juce::int64 nonFiniteCount = 0;

    void add (const juce::AudioBuffer<float>& buffer, int numChannels, int numFrames) noexcept;

    double getRms() const noexcept;

    /** "peak  -3.01 dBFS (0.707107)   RMS -12.04 dBFS (0.250000)". */
    juce::String describe() const;

    /** 20 log10 (linear); "-inf" for 0. */
    static juce::String formatDb (double linear);
};
} // namespace BrisvaneHost
