// The built-in test signal: a few bars of a decaying bass line, a chord on each bass note and a
// noise hi-hat, in stereo. Every sample is a pure function of its frame index and the sample
// rate, so two renders of the demo are identical, block size or not.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace BrisvaneHost
{
class DemoSignal
{
public:
    explicit DemoSignal (double sampleRate) noexcept
        : rate (sampleRate)
    {
    }

    /** Writes frames [startFrame, startFrame + numFrames) into the first one or two channels
        of the buffer (mono takes the mid signal). */
    void render (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 startFrame) const noexcept;

    /** One stereo frame at a time, for tests of the signal itself. */
    void frame (juce::int64 index, float& left, float& right) const noexcept;

private:
    double rate;
};
} // namespace BrisvaneHost
