// Where a render's audio comes from (a WAV file or the demo signal) and where it goes (a 32-bit
// float WAV, written beside the target and moved over it only when complete).
#pragma once

#include "DemoSignal.h"
#include "HostError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace BrisvaneHost
{
class SignalSource
{
public:
    virtual ~SignalSource() = default;

    /** Frames [start, start + numFrames) into the buffer's first getNumChannels() channels. */
    virtual void read (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 start) = 0;

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    juce::int64 getLengthInFrames() const noexcept { return lengthInFrames; }
    const juce::String& getDescription() const noexcept { return description; }

    /** Renders no more than this many frames. */
    void limitLength (juce::int64 frames) noexcept { lengthInFrames = std::min (lengthInFrames, frames); }

protected:
    int numChannels = 2;
    double sampleRate = 48000.0;
    juce::int64 lengthInFrames = 0;
    juce::String description;
};

/** A mono or stereo WAV file. Throws a HostError for a file that is missing, unreadable,
    not a WAV JUCE can decode, or has another channel count. */
std::unique_ptr<SignalSource> openWavSource (const juce::File&);

/** The demo signal, stereo. */
std::unique_ptr<SignalSource> makeDemoSource (double sampleRate, double seconds);

class WavOutput
{
public:
    /** Opens a temporary file beside the target; throws a HostError when that fails. */
    WavOutput (const juce::File& target, double sampleRate, int numChannels);
    ~WavOutput();

    bool write (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** Completes the file and moves it over the target; throws a HostError on failure. */
    void finish();

    static constexpr int bitsPerSample = 32; // IEEE float

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace BrisvaneHost
