// The layout of a WAV file, read from its RIFF chunks and checked against the file's real size
// before any sample is read: its format, where its samples start and how many whole frames it
// holds. No size in the header is trusted that the file does not back up, so a header that
// claims more than the file holds, or a damaged chunk, is found here and named.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace BrisvaneHost
{
struct WavLayout
{
    bool isFloat = false; // IEEE float, else integer PCM
    int numChannels = 0;
    juce::uint32 sampleRate = 0;
    int bitsPerSample = 0;
    int bytesPerFrame = 0;
    juce::int64 dataStart = 0; // where the first frame starts in the file
    juce::int64 numFrames = 0;

    /** "16-bit", "32-bit float". */
    juce::String describeEncoding() const;
};

struct WavCheck
{
    std::optional<WavLayout> layout;
    juce::String problem; // why there is none, to follow the file's name: "is cut short: ..."
};

/** Reads the chunk headers and the fmt chunk of a whole file, from the start of the stream to
    its total length. Takes RIFF and RF64 files of PCM 8/16/24/32-bit or 32-bit float, also in
    WAVE_FORMAT_EXTENSIBLE. */
WavCheck checkWav (juce::InputStream& file);
} // namespace BrisvaneHost
