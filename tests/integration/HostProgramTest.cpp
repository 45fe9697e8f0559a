// The command-line host, run as a child process on the built module, as the main job runs it:
// info, renders checked sample for sample against the processor in-process, the state and preset
// file options, and the manual page. What it refuses is in HostProgramBadInputTest.cpp.
#include "HostCommandLine.h"
#include "ProcessInBlocks.h"
#include "RawVst3Module.h"
#include "TestEnvironment.h"
#include "hosting/HostedPlugin.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace
{
// Worked out once, while the globals are initialised and before a test runs. An empty File here
// means there is no program to start, which SetUp turns into a skip.
const juce::File hostProgram = HostCommandLine::program();
using HostCommandLine::RunResult;
using HostCommandLine::writeWav;

RunResult runHost (const juce::StringArray& arguments)
{
    return HostCommandLine::run (arguments);
}

// The format facts sit beside the samples so that a test can check rate, bit depth and sample type
// as well as the audio itself.
struct WavContents
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

// Loads a whole WAV into a float buffer. It gives nullopt when JUCE can make no reader for the
// file, so callers assert has_value() before they look inside.
std::optional<WavContents> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The true hands the stream over to JUCE: it is deleted if no reader can be made, and
    // otherwise belongs to the reader. Nothing here may delete it a second time.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return std::nullopt;

    WavContents contents;
    contents.rate = reader->sampleRate;
    contents.bits = (int) reader->bitsPerSample;
    contents.isFloat = reader->usesFloatingPointData;
    contents.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return contents;
}

// Compares the bytes of the samples, not their values, so 0.0 and -0.0 count as different, and a
// single rounding difference is enough to fail. There is no tolerance on purpose: the tests claim
// the same arithmetic, not a similar sound.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The shapes have to match first, because the memcmp below reads a's sample count from b's
    // channels as well.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

/** The number in brackets on the output line: "output     peak   -0.46 dBFS (0.948698) ...". */
std::optional<double> printedOutputPeak (const juce::String& output)
{
    // Takes the first line that starts with "output " and mentions a peak, then the text between
    // the first pair of brackets. For the example above that gives 0.948698, the linear peak and
    // not the dBFS figure. No such line gives nullopt, while brackets without a number would read
    // as 0.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("output ") && line.contains ("peak"))
            return line.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false).getDoubleValue();

    return std::nullopt;
}

// Returns what follows the word "settings" on its line, without the padding. When there is no such
// line the result is an empty string, so a comparison with the expected settings fails and shows
// that nothing was printed.
juce::String settingsLine (const juce::String& output)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("settings "))
            return line.fromFirstOccurrenceOf ("settings", false, false).trim();

    return {};
}

// Sets a parameter from its plain value, such as 6 for 6 dB. setValueNotifyingHost expects 0 to 1,
// so the parameter's own range does the conversion first. The id must be one the processor has,
// spelt exactly, since the pointer is used at once.
void setInProcess (BrisvaneProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Gives each test its own empty folder, named after the test, so file names such as "out.wav" can
// be used again from one test to the next. The files are left in place afterwards and cleared when
// the same test next starts.
class HostProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a build without the host
        // reports skipped tests instead of failed launches.
        if (hostProgram == juce::File() || ! hostProgram.existsAsFile())
            GTEST_SKIP() << "brisvane-host was not built";

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A slash in a test name, as googletest puts in parameterised ones, would make a nested
        // folder, so "Name/0" becomes "Name_0".
        folder = TestEnvironment::home().getChildFile ("host-program").getChildFile (juce::String (info->name()).replaceCharacter ('/', '_'));
        // Clears what an earlier run left behind. Otherwise an old output file could pass for one
        // the host has just written.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    const juce::String bundle = TestEnvironment::builtBundle().getFullPathName();
    juce::File folder;
};
} // namespace

//==============================================================================
TEST_F (HostProgram, InfoShowsIdentityLayoutsAndParametersInOrder)
{
    const auto result = runHost ({ "info", bundle });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // These are matched as plain substrings, so the column spacing inside them is part of what is
    // checked.
    for (const char* line : { "Plug-in     Brisvane",
                              "Vendor      Tovarin",
                              "Version     1.2.0",
                              "Category    Fx",
                              "stereo -> stereo  accepted",
                              "mono   -> mono    accepted",
                              "mono   -> stereo  refused",
                              "stereo -> mono    refused",
                              "MIDI        input no, output no" })
        EXPECT_TRUE (result.output.contains (line)) << line << "\n"
                                                    << result.output;

    // indexOf gives -1 for a missing row, and -1 is not greater than -1, so starting here makes
    // even a missing first row fail. After that, a row has to begin later in the text than the one
    // before it.
    int previous = -1;

    for (const char* row : { "0  Bypass  bypass", "1  Input   input", "2  Drive   drive", "3  Output  output" })
    {
        const int at = result.output.indexOf (row);
        EXPECT_GT (at, previous) << row << "\n"
                                 << result.output;
        previous = at;
    }

    EXPECT_TRUE (result.output.contains ("host bypass"));
}

TEST_F (HostProgram, InfoJsonGivesRangesDefaultsAndCurrentValues)
{
    const auto result = runHost ({ "info", bundle, "--json" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto json = juce::JSON::parse (result.output);
    // parse gives a void value when the text is not valid JSON, so this stops the test before the
    // lookups below, and shows the raw output.
    ASSERT_TRUE (json.isObject()) << result.output;
    EXPECT_EQ (json["name"].toString(), "Brisvane");
    EXPECT_EQ (json["vendor"].toString(), "Tovarin");
    EXPECT_EQ (json["version"].toString(), "1.2.0");
    EXPECT_EQ (json["category"].toString(), "Fx");
    EXPECT_FALSE ((bool) json["acceptsMidi"]);

    struct Expected
    {
        const char* name;
        const char* id;
        const char* label;
        double minimum, maximum, defaultValue, value;
        bool hostBypass;
    };

    // The rows are in the plug-in's parameter order, since they are compared by index. Default and
    // current value are separate columns because they can differ: Drive has a default of 0.15 but
    // stands at 0.0 in a freshly loaded plug-in.
    const Expected expected[] = {
        { "Bypass", "bypass", "", 0.0, 1.0, 0.0, 0.0, true },
        { "Input", "input", "dB", 0.0, 24.0, 0.0, 0.0, false },
        { "Drive", "drive", "", 0.0, 1.0, 0.15, 0.0, false },
        { "Output", "output", "dB", -20.0, 12.0, 0.0, 0.0, false },
    };

    const auto* parameters = json["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    // Has to stop the test on a mismatch, because the loop uses the same index for the expected
    // table.
    ASSERT_EQ (parameters->size(), (int) std::size (expected));

    for (int i = 0; i < parameters->size(); ++i)
    {
        const auto& p = parameters->getReference (i);
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);

        EXPECT_EQ (p["name"].toString(), e.name);
        EXPECT_EQ (p["id"].toString(), e.id);
        EXPECT_EQ (p["label"].toString(), e.label);
        EXPECT_DOUBLE_EQ ((double) p["min"], e.minimum);
        EXPECT_DOUBLE_EQ ((double) p["max"], e.maximum);
        // The tolerance is tighter than float precision: 0.15f widened to double is about
        // 0.150000006, some 6e-9 out, and would fail. The printed number must therefore come out
        // as 0.15.
        EXPECT_NEAR ((double) p["default"], e.defaultValue, 1.0e-9);
        EXPECT_NEAR ((double) p["value"], e.value, 1.0e-9);
        EXPECT_EQ ((bool) p["hostBypass"], e.hostBypass);
    }

    const auto* layouts = json["layouts"].getArray();
    ASSERT_NE (layouts, nullptr);
    // Gathers the accepted pairs in the order the host lists them, so the single comparison below
    // catches an extra layout, a missing one and a changed order.
    juce::StringArray accepted;

    for (const auto& layout : *layouts)
        if ((bool) layout["accepted"])
            accepted.add (layout["input"].toString() + ">" + layout["output"].toString());

    EXPECT_EQ (accepted.joinIntoString (" "), "stereo>stereo mono>mono");
}

TEST_F (HostProgram, RendersTheDemoWithAFactoryPresetExactlyAsTheProcessorDoes)
{
    // Bypassed, the module hands back the demo signal itself: that is the reference input.
    const auto dry = runHost ({ "render", bundle, "--set", "bypass=1", "--out", path ("dry.wav") });
    ASSERT_EQ (dry.exitCode, 0) << dry.output;

    ASSERT_TRUE (file ("out").createDirectory()); // the host makes no folders
    // The host is given the preset by name and the reference below by index 3. Both must mean the
    // same preset, so reordering the factory presets breaks this test.
    const auto warm = runHost ({ "render", bundle, "--preset", "Console Warm", "--out", path ("out/demo-console-warm.wav") });
    ASSERT_EQ (warm.exitCode, 0) << warm.output;
    EXPECT_EQ (settingsLine (warm.output), "Bypass Off | Input 4.0 dB | Drive 0.250 | Output -3.0 dB");
    EXPECT_TRUE (warm.output.contains ("non-finite output samples: 0")) << warm.output;
    EXPECT_TRUE (warm.output.contains ("input      peak")) << warm.output;

    const auto input = readWav (file ("dry.wav"));
    const auto rendered = readWav (file ("out/demo-console-warm.wav"));
    ASSERT_TRUE (input.has_value());
    ASSERT_TRUE (rendered.has_value());

    EXPECT_EQ (rendered->rate, 48000.0);
    EXPECT_EQ (rendered->bits, 32);
    EXPECT_TRUE (rendered->isFloat);
    EXPECT_EQ (rendered->audio.getNumChannels(), 2);
    // With neither --in nor --seconds the demo runs for five seconds, 240000 frames at 48 kHz.
    EXPECT_EQ (rendered->audio.getNumSamples(), 5 * 48000);
    // Guards the comparison further down: if the demo were silent, two silent renders could match
    // and prove nothing.
    EXPECT_GT (input->audio.getMagnitude (0, input->audio.getNumSamples()), 0.1f) << "the demo is not silent";

    // The reference gets its settings before prepareToPlay and keeps them, so no parameter changes
    // once blocks start. The rate and block size stand for a host run without --block.
    BrisvaneProcessor reference;
    reference.presetManager.applyFactoryPreset (3);
    reference.prepareToPlay (48000.0, 512);
    // A copy, because processInBlocks works in place and leaves the processed audio in the buffer
    // it is given.
    auto expected = input->audio;
    processInBlocks (reference, expected, 512);

    EXPECT_TRUE (bitIdentical (rendered->audio, expected)) << "the host's render differs from the processor in-process";

    const auto peak = printedOutputPeak (warm.output);
    ASSERT_TRUE (peak.has_value()) << warm.output;
    // The printed peak has six decimals, so rounding alone can move it by 0.0000005, which is
    // within this tolerance.
    EXPECT_NEAR (*peak, rendered->audio.getMagnitude (0, rendered->audio.getNumSamples()), 1.0e-6);
}

TEST_F (HostProgram, DemoIsTheSameForAnyBlockSizeAndRun)
{
    // Small against large tests the block size, and large against again tests two runs with the
    // same arguments. At 48 kHz, 1.5 seconds is 72000 frames: exactly 1125 blocks of 64, but 17
    // blocks of 4096 with 2368 frames left over, so a short last block is covered too.
    const std::pair<const char*, const char*> runs[] = { { "64", "small.wav" }, { "4096", "large.wav" }, { "4096", "again.wav" } };

    for (const auto& [block, name] : runs)
    {
        const auto result = runHost ({ "render", bundle, "--set", "bypass=on", "--seconds", "1.5", "--block", block, "--out", path (name) });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("rendered   72000 frames in blocks of " + juce::String (block))) << result.output;
    }

    const auto small = readWav (file ("small.wav"));
    const auto large = readWav (file ("large.wav"));
    const auto again = readWav (file ("again.wav"));
    ASSERT_TRUE (small.has_value() && large.has_value() && again.has_value());
    EXPECT_EQ (small->audio.getNumSamples(), 72000);
    EXPECT_TRUE (bitIdentical (small->audio, large->audio));
    EXPECT_TRUE (bitIdentical (large->audio, again->audio));
}

TEST_F (HostProgram, RendersAMonoWavAtItsOwnRateAndBlockSize)
{
    // A second of 44.1 kHz mono, 24-bit: a tone with a little noise.
    juce::AudioBuffer<float> source (1, 44100);
    // The fixed seed makes the noise the same on each run, so a failure can be repeated.
    juce::Random random (7);

    // The tone peaks at 0.6 and the noise adds at most 0.025, so the source stays below full scale
    // and is not clipped when written as 24-bit.
    for (int i = 0; i < source.getNumSamples(); ++i)
        source.setSample (0, i, 0.6f * std::sin ((float) i * 0.031f) + 0.05f * (random.nextFloat() - 0.5f));

    writeWav (file ("mono.wav"), source, 44100.0, 24);

    // The parameter names are in mixed case on purpose: --set takes "Drive" and "OUTPUT" as well
    // as "input". A block of 333 does not divide 44100 either; 132 blocks leave 144 frames for the
    // last one.
    const auto result = runHost ({ "render", bundle, "--in", path ("mono.wav"), "--out", path ("mono-out.wav"), "--block", "333", "--set", "input=6", "--set", "Drive=0.35", "--set", "OUTPUT=-5" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (settingsLine (result.output), "Bypass Off | Input 6.0 dB | Drive 0.350 | Output -5.0 dB");

    const auto input = readWav (file ("mono.wav")); // the samples exactly as the host read them
    const auto rendered = readWav (file ("mono-out.wav"));
    ASSERT_TRUE (input.has_value());
    ASSERT_TRUE (rendered.has_value());
    EXPECT_EQ (rendered->rate, 44100.0);
    EXPECT_EQ (rendered->audio.getNumChannels(), 1);

    BrisvaneProcessor reference;
    // The layout is chosen before prepareToPlay, so that the reference is prepared for one channel
    // in and one out, like the file the host renders.
    ASSERT_TRUE (reference.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    setInProcess (reference, "input", 6.0f);
    setInProcess (reference, "drive", 0.35f);
    setInProcess (reference, "output", -5.0f);
    reference.prepareToPlay (44100.0, 333);
    // Starts from the samples read back and not from source, whose floats were rounded to 24 bits
    // when the file was written. Starting from source would give small differences that are not
    // the host's doing.
    auto expected = input->audio;
    processInBlocks (reference, expected, 333);

    EXPECT_TRUE (bitIdentical (rendered->audio, expected));
}

TEST_F (HostProgram, StateOutThenStateInRestoresEverySetting)
{
    // The four values differ from those of a freshly loaded plug-in, so a state that restored
    // nothing could not pass by chance.
    const auto first = runHost ({ "render", bundle, "--seconds", "0.5", "--out", path ("a.wav"), "--state-out", path ("state.bin"), "--set", "input=6", "--set", "drive=0.35", "--set", "output=-5", "--set", "bypass=1" });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    ASSERT_TRUE (file ("state.bin").existsAsFile());

    const auto second = runHost ({ "state", bundle, "--state-in", path ("state.bin"), "--out", path ("again.bin") });
    ASSERT_EQ (second.exitCode, 0) << second.output;
    EXPECT_EQ (settingsLine (second.output), "Bypass On | Input 6.0 dB | Drive 0.350 | Output -5.0 dB");

    juce::MemoryBlock saved, resaved;
    ASSERT_TRUE (file ("state.bin").loadFileAsData (saved));
    ASSERT_TRUE (file ("again.bin").loadFileAsData (resaved));
    // The settings line shows rounded values, so the saved bytes are compared as well. They would
    // show a difference too small to be printed.
    EXPECT_TRUE (saved == resaved) << "a restored state saves back unchanged";
}

TEST_F (HostProgram, StateInTakesTheModulesOwnStateAsADawOrTheModuleStoresIt)
{
    juce::MemoryBlock componentState;
    {
        // The inner scope unloads this copy of the module before the host is started. The state
        // has to be copied to the variable outside, which outlives the plug-in.
        Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
        plugin.setPlainValue ("Input", 12.5);
        plugin.setPlainValue ("Drive", 0.6);
        plugin.setPlainValue ("Output", -8.0);
        const auto state = RawVst3::getComponentState (plugin.getComponent());
        ASSERT_TRUE (state.has_value());
        componentState = *state;
    }

    // The blob alone, as the processor's getStateInformation writes it, and the same with its
    // root element in lower case, which the module reads too.
    juce::MemoryBlock blob, lowerCaseBlob;
    {
        BrisvaneProcessor processor;
        setInProcess (processor, "input", 12.5f);
        setInProcess (processor, "drive", 0.6f);
        setInProcess (processor, "output", -8.0f);
        processor.getStateInformation (blob);

        // getStateInformation's blob is XML inside JUCE's binary wrapper, which records the length
        // of the text. Unwrapping it, renaming the root and wrapping it again keeps that header
        // right.
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setTagName ("params");
        juce::AudioProcessor::copyXmlToBinary (*xml, lowerCaseBlob);
    }

    // Shows that the first form really is more than the bare blob. If the two were the same size,
    // the loop below might test one form twice.
    ASSERT_GT (componentState.getSize(), blob.getSize()) << "a DAW's copy carries the VST3 client's trailer";

    // The three forms hold the same settings, so one expected line serves for the whole loop.
    const std::pair<const char*, const juce::MemoryBlock*> forms[] = {
        { "component.bin", &componentState },
        { "blob.bin", &blob },
        { "lower-case.bin", &lowerCaseBlob },
    };

    for (const auto& [name, state] : forms)
    {
        ASSERT_TRUE (file (name).replaceWithData (state->getData(), state->getSize()));

        const auto result = runHost ({ "state", bundle, "--state-in", path (name), "--out", path ("host.bin") });
        ASSERT_EQ (result.exitCode, 0) << name << "\n"
                                       << result.output;
        EXPECT_TRUE (result.output.contains ("raw component state")) << result.output;
        EXPECT_EQ (settingsLine (result.output), "Bypass Off | Input 12.5 dB | Drive 0.600 | Output -8.0 dB") << name;
    }
}

TEST_F (HostProgram, RendersEveryFormOfWavItTakesSampleForSample)
{
    using namespace HostCommandLine;

    /** A data chunk's body and the samples it reads as (v / 2^(bits - 1) for integers). */
    struct Samples
    {
        juce::MemoryBlock body;
        juce::AudioBuffer<float> expected;
    };

    const auto integers = [] (int channels, int frames, int bits)
    {
        const auto values = pcmSamples (channels * frames, bits, bits);
        Samples samples{ pcmBody (values, bits), juce::AudioBuffer<float> (channels, frames) };

        // WAV samples are interleaved: in stereo, sample 5 belongs to channel 1, frame 2. ldexp
        // scales by 2^(1 - bits), so a 16-bit -32768 becomes -1.0. Working in double keeps all 32
        // bits of the widest format and leaves a single rounding, in the cast to float.
        for (size_t i = 0; i < values.size(); ++i)
            samples.expected.setSample ((int) i % channels, (int) i / channels, (float) std::ldexp ((double) values[i], 1 - bits));

        return samples;
    };

    const auto floats = [] (int channels, int frames)
    {
        std::vector<float> values ((size_t) (channels * frames));
        juce::Random random (9);

        // nextFloat gives 0 up to but not including 1, so these run from -1 up to but not
        // including 1.
        for (auto& v : values)
            v = 2.0f * random.nextFloat() - 1.0f;

        Samples samples{ floatBody (values), juce::AudioBuffer<float> (channels, frames) };

        for (size_t i = 0; i < values.size(); ++i)
            samples.expected.setSample ((int) i % channels, (int) i / channels, values[i]);

        return samples;
    };

    struct Form
    {
        const char* name;
        Samples samples;
        juce::uint32 rate;
        juce::MemoryBlock file;
    };

    std::vector<Form> forms;

    {
        // An odd number of 8-bit frames, the pad byte after them left out, though the RIFF size counts it.
        auto s = integers (1, 999, 8);
        // The size passed in is 4 for "WAVE", 24 for the fmt chunk with its header, 8 for the data
        // header, 999 for the samples and 1 for the absent pad byte, 1036 in all. The file ends
        // one byte before that.
        auto file = riffFile ({ { "fmt ", fmtBody (1, 1, 48000, 8) }, { "data", s.body, {}, false } }, 4 + 24 + 8 + 999 + 1);
        // The body must already have been copied into the file by now, because the move empties s.
        // The blocks below keep the same order.
        forms.push_back ({ "8-bit mono without its last pad byte", std::move (s), 48000, std::move (file) });
    }
    {
        // Metadata before and after the samples, and bytes after the RIFF chunk (as an appended tag).
        auto s = integers (2, 1200, 16);
        auto file = riffFile ({ { "LIST", pcmBody (pcmSamples (13, 16), 16) },
                                { "bext", pcmBody (pcmSamples (301, 16), 16) },
                                { "fmt ", fmtBody (1, 2, 44100, 16) },
                                { "data", s.body },
                                { "junk", juce::MemoryBlock ("odd", 3) } });
        // Appended once riffFile has worked out its size, so the RIFF header does not count these
        // seven bytes.
        file.append ("TAG1234", 7);
        forms.push_back ({ "16-bit stereo among other chunks", std::move (s), 44100, std::move (file) });
    }
    {
        auto s = integers (2, 700, 24);
        // The fmt body is given both 24 and 20, and the expected samples are scaled by the 24.
        auto file = riffFile ({ { "fmt ", extensibleFmtBody (1, 2, 96000, 24, 20) }, { "data", s.body } });
        forms.push_back ({ "24-bit stereo, WAVE_FORMAT_EXTENSIBLE", std::move (s), 96000, std::move (file) });
    }
    {
        // A float has 24 significant bits, so most 32-bit samples cannot be held exactly. The host
        // has to round them to the same float as the expected buffer does.
        auto s = integers (1, 800, 32);
        auto file = riffFile ({ { "fmt ", fmtBody (1, 1, 48000, 32) }, { "data", s.body } });
        forms.push_back ({ "32-bit mono", std::move (s), 48000, std::move (file) });
    }
    {
        auto s = floats (2, 900);
        // Format code 3 is IEEE float and 1 is integer PCM, so here the samples are to be taken as
        // they are, without scaling.
        auto file = riffFile ({ { "fmt ", extensibleFmtBody (3, 2, 48000, 32, 32) }, { "data", s.body } });
        forms.push_back ({ "32-bit float stereo, WAVE_FORMAT_EXTENSIBLE", std::move (s), 48000, std::move (file) });
    }
    {
        // The fmt chunk after the samples.
        auto s = floats (1, 500);
        auto file = riffFile ({ { "data", s.body }, { "fmt ", fmtBody (3, 1, 22050, 32) } });
        forms.push_back ({ "32-bit float mono, fmt last", std::move (s), 22050, std::move (file) });
    }
    {
        auto s = integers (2, 600, 16);
        // The 64-bit sizes RF64 keeps outside the RIFF header. The first is 4 for "WAVE", 36 for
        // the ds64 chunk, 24 for fmt, 8 for the data header and 2400 for the samples; then come
        // the 2400 data bytes and the 600 frames, at 4 bytes a frame.
        const auto ds64 = ds64Body (4 + 36 + 24 + 8 + 2400, 2400, 600);
        // 0xffffffff in the 32-bit size fields is RF64's mark that the real size is in ds64, which
        // has to be the first chunk.
        auto file = riffFile ({ { "ds64", ds64 }, { "fmt ", fmtBody (1, 2, 48000, 16) }, { "data", s.body, 0xffffffffu } }, 0xffffffffu, "RF64");
        forms.push_back ({ "RF64, 16-bit stereo", std::move (s), 48000, std::move (file) });
    }

    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.name);
        ASSERT_TRUE (file ("in.wav").replaceWithData (form.file.getData(), form.file.getSize()));

        // Bypassed, the module hands back what it was given: the samples as the host read them.
        // --seconds asks for far more than the file holds, which never lengthens it.
        const auto result = runHost ({ "render", bundle, "--set", "bypass=1", "--in", path ("in.wav"), "--out", path ("out.wav"), "--block", "256", "--seconds", "60" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto frames = form.samples.expected.getNumSamples();
        // The spaces before the number and the word after it pin it down, so 500 cannot be found
        // inside 1500.
        EXPECT_TRUE (result.output.contains ("rendered   " + juce::String (frames) + " frames")) << result.output;

        const auto rendered = readWav (file ("out.wav"));
        ASSERT_TRUE (rendered.has_value());
        EXPECT_EQ (rendered->rate, (double) form.rate);
        EXPECT_TRUE (bitIdentical (rendered->audio, form.samples.expected));
    }
}

TEST_F (HostProgram, ManualPageIsTheOneTheHelpTableMakes)
{
    // The help and the manual page come from the same table of commands and options, and the
    // package ships the manual page committed in packaging/.
    const auto result = runHost ({ "help", "--man" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto committed = juce::File (BRISVANE_SOURCE_DIR).getChildFile ("packaging/brisvane-host.1");
    // The whole text is compared, so the host may print nothing besides the page. A missing file
    // loads as an empty string and shows up here as a difference.
    EXPECT_EQ (result.output, committed.loadFileAsString())
        << "regenerate it: build/tools/brisvane-host/brisvane-host help --man > packaging/brisvane-host.1";

    const auto help = runHost ({ "help" });
    ASSERT_EQ (help.exitCode, 0);

    for (const char* name : { "info", "render", "analyze", "state", "presets", "screenshot" })
    {
        EXPECT_TRUE (help.output.contains (juce::String ("brisvane-host ") + name)) << name;
        EXPECT_TRUE (result.output.contains (juce::String (".B ") + name)) << name;
    }
}

TEST_F (HostProgram, PresetFileFollowsThePluginsLoaderRules)
{
    // Root in lower case; input beyond its range; a drive that is no number, then a valid one;
    // an output that is not finite; an id the plug-in does not have.
    const juce::String preset ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<params>\r\n"
                               "  <PARAM id=\"bypass\" value=\"1\"/>\r\n"
                               "  <PARAM id=\"input\" value=\"40\"/>\r\n"
                               "  <PARAM id=\"drive\" value=\"lots\"/>\r\n"
                               "  <PARAM id=\"drive\" value=\"0.35\"/>\r\n"
                               "  <PARAM id=\"output\" value=\"nan\"/>\r\n"
                               "  <PARAM id=\"mix\" value=\"0.5\"/>\r\n"
                               "  <PARAM id=\"Output\" value=\"-3\"/>\r\n"
                               "</params>\r\n");
    ASSERT_TRUE (file ("Test.tvpre").replaceWithText (preset));

    const auto result = runHost ({ "state", bundle, "--preset-file", path ("Test.tvpre"), "--out", path ("s.bin") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (settingsLine (result.output), "Bypass On | Input 24.0 dB | Drive 0.350 | Output 0.0 dB");
    // Applied are bypass, input, held to its maximum of 24, and the second drive. Skipped are
    // "lots", "nan", "mix" and "Output": ids in a preset file must match in case, unlike the names
    // given to --set.
    EXPECT_TRUE (result.output.contains ("3 values applied, 4 skipped")) << result.output;
}

TEST_F (HostProgram, AppliesStateThenPresetThenPresetFileThenSet)
{
    const auto saved = runHost ({ "state", bundle, "--set", "input=2", "--set", "bypass=on", "--out", path ("start.bin") });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    ASSERT_TRUE (file ("Input10.tvpre").replaceWithText ("<PARAMS><PARAM id=\"input\" value=\"10\"/></PARAMS>"));

    // The options are given in exactly the reverse of the order they take effect, so a host that
    // applied them as typed would fail. Input goes from 2 to the preset's 4 and then to the file's
    // 10; output goes to the preset's -3 and then to -7. The preset name is in lower case, so its
    // case does not matter.
    const auto result = runHost ({ "state", bundle, "--set", "output=-7", "--preset-file", path ("Input10.tvpre"), "--preset", "console warm", "--state-in", path ("start.bin"), "--out", path ("end.bin") });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Bypass from the state (presets leave it alone), drive from the preset, input from the file,
    // output from --set.
    EXPECT_EQ (settingsLine (result.output), "Bypass On | Input 10.0 dB | Drive 0.250 | Output -7.0 dB");
}
