// Running brisvane-host as a child process, as the main job runs it, and writing the WAV files
// it reads: through JUCE's writer, or chunk by chunk so that any field can be made to lie.
// Shared by the tests of its subcommands.
#pragma once

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace HostCommandLine
{
/** The brisvane-host the build made; empty when the tree was configured without the tools. */
inline juce::File program()
{
#ifdef BRISVANE_HOST_PATH
    return juce::File{ BRISVANE_HOST_PATH };
#else
    return {};
#endif
}

struct RunResult
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

/** Runs a whole command line (its first item the program) and waits up to a minute. */
inline RunResult runCommand (const juce::StringArray& command)
{
    juce::ChildProcess child;
    RunResult result;

    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = "could not start " + command.joinIntoString (" ");
        return result;
    }

    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    result.exitCode = (int) child.getExitCode();
    return result;
}

/** Runs brisvane-host with these arguments. */
inline RunResult run (const juce::StringArray& arguments)
{
    juce::StringArray command{ program().getFullPathName() };
    command.addArray (arguments);
    return runCommand (command);
}

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

//==============================================================================
/** One chunk of a RIFF file: its ID, its body, and the size its header claims when that is
    not the body's size. */
struct RiffChunk
{
    const char* id;
    juce::MemoryBlock body;
    std::optional<juce::uint32> claimedSize = {};
    bool padded = true; // the pad byte after an odd-sized body
};

/** "RIFF" (or form), the size that follows it (the real one unless claimedSize), "WAVE" and the
    chunks, each with its pad byte after an odd body. */
inline juce::MemoryBlock riffFile (const std::vector<RiffChunk>& chunks, std::optional<juce::uint32> claimedSize = {}, const char* form = "RIFF")
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out (body, false);
    out.write ("WAVE", 4);

    for (const auto& chunk : chunks)
    {
        out.write (chunk.id, 4);
        out.writeInt ((int) chunk.claimedSize.value_or ((juce::uint32) chunk.body.getSize()));
        out.write (chunk.body.getData(), chunk.body.getSize());

        if (chunk.padded && (chunk.body.getSize() & 1) != 0)
            out.writeByte (0);
    }

    out.flush();

    juce::MemoryBlock file;
    juce::MemoryOutputStream whole (file, false);
    whole.write (form, 4);
    whole.writeInt ((int) claimedSize.value_or ((juce::uint32) body.getSize()));
    whole.write (body.getData(), body.getSize());
    whole.flush();
    return file;
}

/** The 16 bytes of a plain fmt chunk; blockAlign is the right one unless given. */
inline juce::MemoryBlock fmtBody (int formatTag, int channels, juce::uint32 rate, int bits, std::optional<int> blockAlign = {})
{
    const int align = blockAlign.value_or (channels * bits / 8);
    juce::MemoryBlock body;
    juce::MemoryOutputStream out (body, false);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * align);
    out.writeShort ((short) align);
    out.writeShort ((short) bits);
    out.flush();
    return body;
}

/** The 40 bytes of a WAVE_FORMAT_EXTENSIBLE fmt chunk, its sub-format GUID made from a plain
    format tag (1 PCM, 3 float) as the standard GUIDs are. */
inline juce::MemoryBlock extensibleFmtBody (int subFormat, int channels, juce::uint32 rate, int bits, int validBits)
{
    auto body = fmtBody (0xfffe, channels, rate, bits);
    juce::MemoryOutputStream out (body, true);
    out.writeShort (22);
    out.writeShort ((short) validBits);
    out.writeInt (channels == 1 ? 0x4 : 0x3);
    out.writeInt (subFormat);
    const juce::uint8 tail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    out.write (tail, sizeof (tail));
    out.flush();
    return body;
}

/** The 28 bytes of an RF64 file's ds64 chunk: the sizes of the RIFF chunk and the data, and the
    number of frames, with no table of other chunks' sizes. */
inline juce::MemoryBlock ds64Body (juce::int64 riffSize, juce::int64 dataSize, juce::int64 frames)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out (body, false);
    out.writeInt64 (riffSize);
    out.writeInt64 (dataSize);
    out.writeInt64 (frames);
    out.writeInt (0);
    out.flush();
    return body;
}

/** Interleaved integer samples as a WAV stores them: 8-bit unsigned, wider ones signed and
    little-endian. */
inline juce::MemoryBlock pcmBody (const std::vector<int>& samples, int bits)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out (body, false);

    for (const auto v : samples)
    {
        if (bits == 8)
            out.writeByte ((char) (v + 128));
        else
            for (int b = 0; b < bits / 8; ++b)
                out.writeByte ((char) ((juce::uint32) v >> (8 * b)));
    }

    out.flush();
    return body;
}

/** Interleaved float samples as a WAV stores them. */
inline juce::MemoryBlock floatBody (const std::vector<float>& samples)
{
    juce::MemoryBlock body;
    juce::MemoryOutputStream out (body, false);

    for (const auto v : samples)
        out.writeFloat (v);

    out.flush();
    return body;
}

/** n signed samples of that many bits over the whole range, the same on every run. */
inline std::vector<int> pcmSamples (int n, int bits, int seed = 1)
{
    juce::Random random (seed);
    std::vector<int> samples ((size_t) n);

    for (auto& v : samples)
        v = random.nextInt() >> (32 - bits);

    return samples;
}
} // namespace HostCommandLine
