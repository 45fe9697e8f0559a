// Where a render's audio comes from (a WAV file or the demo signal) and where it goes (a 32-bit
// float WAV, written beside the target and moved over it only when complete).
#pragma once

#include "DemoSignal.h"
#include "HostError.h"
#include "Paths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace BrisvaneHost
{
class SignalSource
{
public:
    virtual ~SignalSource() = default;

    /** Frames [start, start + numFrames) into the buffer's first getNumChannels() channels.
        False when the frames could not be read (the file changed since it was opened). */
    virtual bool read (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 start) = 0;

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

/** A mono or stereo WAV file, as long as the frames the file holds. Throws a HostError for a
    file that is missing, unreadable, not a WAV this host reads, damaged or cut short (WavLayout.h),
    or has another channel count. */
std::unique_ptr<SignalSource> openWavSource (const juce::File&);

/** The demo signal, stereo. */
std::unique_ptr<SignalSource> makeDemoSource (double sampleRate, double seconds);

class WavOutput
{
public:
    /** Opens a temporary file beside the target; throws a HostError when that fails. */
    WavOutput (const NamedPath& target, double sampleRate, int numChannels);
    ~WavOutput();

    bool write (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** Completes the temporary file and reads its header back: it must hold every frame
        written. Throws a HostError when it does not (a full disk). */
    void close();

    /** Moves the closed file over the target; throws a HostError on failure. */
    void commit();

    static constexpr int bitsPerSample = 32; // IEEE float

private:
    ReplacingFile file;
    int numChannels;
    juce::int64 framesWritten = 0;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace BrisvaneHost
