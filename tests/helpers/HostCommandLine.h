// Running brisvane-host as a child process, as the main job runs it, and writing the WAV files
// it reads. Shared by the tests of its subcommands.
#pragma once

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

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
} // namespace HostCommandLine
