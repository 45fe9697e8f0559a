// The command-line host, run as a child process on the built module, as the main job runs it:
// info, renders checked sample for sample against the processor in-process, the state and preset
// file options, and a clear message with a non-zero exit for each kind of bad input.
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
const juce::File hostProgram = HostCommandLine::program();
using HostCommandLine::RunResult;
using HostCommandLine::writeWav;

RunResult runHost (const juce::StringArray& arguments)
{
    return HostCommandLine::run (arguments);
}

struct WavContents
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

std::optional<WavContents> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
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

bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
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
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("output ") && line.contains ("peak"))
            return line.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false).getDoubleValue();

    return std::nullopt;
}

juce::String settingsLine (const juce::String& output)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("settings "))
            return line.fromFirstOccurrenceOf ("settings", false, false).trim();

    return {};
}

void setInProcess (BrisvaneProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

class HostProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (hostProgram == juce::File() || ! hostProgram.existsAsFile())
            GTEST_SKIP() << "brisvane-host was not built";

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = TestEnvironment::home().getChildFile ("host-program").getChildFile (juce::String (info->name()).replaceCharacter ('/', '_'));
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

    const Expected expected[] = {
        { "Bypass", "bypass", "", 0.0, 1.0, 0.0, 0.0, true },
        { "Input", "input", "dB", 0.0, 24.0, 0.0, 0.0, false },
        { "Drive", "drive", "", 0.0, 1.0, 0.15, 0.0, false },
        { "Output", "output", "dB", -20.0, 12.0, 0.0, 0.0, false },
    };

    const auto* parameters = json["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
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
        EXPECT_NEAR ((double) p["default"], e.defaultValue, 1.0e-9);
        EXPECT_NEAR ((double) p["value"], e.value, 1.0e-9);
        EXPECT_EQ ((bool) p["hostBypass"], e.hostBypass);
    }

    const auto* layouts = json["layouts"].getArray();
    ASSERT_NE (layouts, nullptr);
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
    EXPECT_EQ (rendered->audio.getNumSamples(), 5 * 48000);
    EXPECT_GT (input->audio.getMagnitude (0, input->audio.getNumSamples()), 0.1f) << "the demo is not silent";

    BrisvaneProcessor reference;
    reference.presetManager.applyFactoryPreset (3);
    reference.prepareToPlay (48000.0, 512);
    auto expected = input->audio;
    processInBlocks (reference, expected, 512);

    EXPECT_TRUE (bitIdentical (rendered->audio, expected)) << "the host's render differs from the processor in-process";

    const auto peak = printedOutputPeak (warm.output);
    ASSERT_TRUE (peak.has_value()) << warm.output;
    EXPECT_NEAR (*peak, rendered->audio.getMagnitude (0, rendered->audio.getNumSamples()), 1.0e-6);
}

TEST_F (HostProgram, DemoIsTheSameForAnyBlockSizeAndRun)
{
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
    juce::Random random (7);

    for (int i = 0; i < source.getNumSamples(); ++i)
        source.setSample (0, i, 0.6f * std::sin ((float) i * 0.031f) + 0.05f * (random.nextFloat() - 0.5f));

    writeWav (file ("mono.wav"), source, 44100.0, 24);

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
    ASSERT_TRUE (reference.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    setInProcess (reference, "input", 6.0f);
    setInProcess (reference, "drive", 0.35f);
    setInProcess (reference, "output", -5.0f);
    reference.prepareToPlay (44100.0, 333);
    auto expected = input->audio;
    processInBlocks (reference, expected, 333);

    EXPECT_TRUE (bitIdentical (rendered->audio, expected));
}

TEST_F (HostProgram, StateOutThenStateInRestoresEverySetting)
{
    const auto first = runHost ({ "render", bundle, "--seconds", "0.5", "--out", path ("a.wav"), "--state-out", path ("state.bin"), "--set", "input=6", "--set", "drive=0.35", "--set", "output=-5", "--set", "bypass=1" });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    ASSERT_TRUE (file ("state.bin").existsAsFile());

    const auto second = runHost ({ "state", bundle, "--state-in", path ("state.bin"), "--out", path ("again.bin") });
    ASSERT_EQ (second.exitCode, 0) << second.output;
    EXPECT_EQ (settingsLine (second.output), "Bypass On | Input 6.0 dB | Drive 0.350 | Output -5.0 dB");

    juce::MemoryBlock saved, resaved;
    ASSERT_TRUE (file ("state.bin").loadFileAsData (saved));
    ASSERT_TRUE (file ("again.bin").loadFileAsData (resaved));
    EXPECT_TRUE (saved == resaved) << "a restored state saves back unchanged";
}

TEST_F (HostProgram, StateInTakesAComponentStateAsADawStoresIt)
{
    juce::MemoryBlock componentState;
    {
        Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
        plugin.setPlainValue ("Input", 12.5);
        plugin.setPlainValue ("Drive", 0.6);
        plugin.setPlainValue ("Output", -8.0);
        const auto state = RawVst3::getComponentState (plugin.getComponent());
        ASSERT_TRUE (state.has_value());
        componentState = *state;
    }

    ASSERT_TRUE (file ("component.bin").replaceWithData (componentState.getData(), componentState.getSize()));

    const auto result = runHost ({ "state", bundle, "--state-in", path ("component.bin"), "--out", path ("host.bin") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("raw component state")) << result.output;
    EXPECT_EQ (settingsLine (result.output), "Bypass Off | Input 12.5 dB | Drive 0.600 | Output -8.0 dB");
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
    EXPECT_TRUE (result.output.contains ("3 values applied, 4 skipped")) << result.output;
}

TEST_F (HostProgram, AppliesStateThenPresetThenPresetFileThenSet)
{
    const auto saved = runHost ({ "state", bundle, "--set", "input=2", "--set", "bypass=on", "--out", path ("start.bin") });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    ASSERT_TRUE (file ("Input10.tvpre").replaceWithText ("<PARAMS><PARAM id=\"input\" value=\"10\"/></PARAMS>"));

    const auto result = runHost ({ "state", bundle, "--set", "output=-7", "--preset-file", path ("Input10.tvpre"), "--preset", "console warm", "--state-in", path ("start.bin"), "--out", path ("end.bin") });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Bypass from the state (presets leave it alone), drive from the preset, input from the file,
    // output from --set.
    EXPECT_EQ (settingsLine (result.output), "Bypass On | Input 10.0 dB | Drive 0.250 | Output -7.0 dB");
}

//==============================================================================
namespace
{
struct ErrorCase
{
    const char* name;
    std::vector<const char*> arguments; // {bundle}, {broken}, {dir} are filled in
    int exitCode;
    const char* message;
};

void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

const ErrorCase errorCases[] = {
    { "MissingBundle", { "info", "{dir}/Nowhere.vst3" }, 1, "no such bundle" },
    { "BundleWithGarbageModule", { "info", "{broken}" }, 1, "is not a shared library" },
    { "BundleWithoutModule", { "info", "{dir}/Empty.vst3" }, 1, "has no module for this machine" },
    { "FileThatIsNoBundle", { "info", "{dir}/notes.txt" }, 1, "not a VST3 bundle" },
    { "MissingWav", { "render", "{bundle}", "--in", "{dir}/missing.wav", "--out", "{dir}/out.wav" }, 1, "no such file" },
    { "WavThatIsNoWav", { "render", "{bundle}", "--in", "{dir}/garbage.wav", "--out", "{dir}/out.wav" }, 1, "is not a WAV file" },
    { "WavWithThreeChannels", { "render", "{bundle}", "--in", "{dir}/three.wav", "--out", "{dir}/out.wav" }, 1, "has 3 channels" },
    { "RateOtherThanTheWavs", { "render", "{bundle}", "--in", "{dir}/mono.wav", "--rate", "48000", "--out", "{dir}/out.wav" }, 2, "does not resample" },
    { "UnknownParameter", { "render", "{bundle}", "--set", "mix=0.5", "--out", "{dir}/out.wav" }, 2, "unknown parameter \"mix\"" },
    { "UnknownPreset", { "render", "{bundle}", "--preset", "Console Lukewarm", "--out", "{dir}/out.wav" }, 2, "unknown factory preset" },
    { "ValueAboveRange", { "render", "{bundle}", "--set", "input=24.5", "--out", "{dir}/out.wav" }, 2, "value 24.5 for Input is out of range (0 to 24 dB)" },
    { "ValueBelowRange", { "render", "{bundle}", "--set", "output=-20.5", "--out", "{dir}/out.wav" }, 2, "out of range (-20 to 12 dB)" },
    { "SwitchBetweenSteps", { "render", "{bundle}", "--set", "bypass=0.5", "--out", "{dir}/out.wav" }, 2, "takes a whole step" },
    { "OnOffForANumber", { "render", "{bundle}", "--set", "drive=on", "--out", "{dir}/out.wav" }, 2, "takes a number" },
    { "SetWithoutValue", { "render", "{bundle}", "--set", "input", "--out", "{dir}/out.wav" }, 2, "malformed --set \"input\"" },
    { "SetWithWords", { "render", "{bundle}", "--set", "drive=lots", "--out", "{dir}/out.wav" }, 2, "malformed --set" },
    { "SetNotFinite", { "render", "{bundle}", "--set", "drive=nan", "--out", "{dir}/out.wav" }, 2, "malformed --set" },
    { "MissingOut", { "render", "{bundle}" }, 2, "render needs --out" },
    { "UnknownOption", { "render", "{bundle}", "--gain", "3", "--out", "{dir}/out.wav" }, 2, "unknown option --gain" },
    { "BlockSizeZero", { "render", "{bundle}", "--block", "0", "--out", "{dir}/out.wav" }, 2, "--block 0 is out of range" },
    { "MissingStateFile", { "render", "{bundle}", "--state-in", "{dir}/none.bin", "--out", "{dir}/out.wav" }, 1, "--state-in: no such file" },
    { "PresetFileThatIsNoXml", { "render", "{bundle}", "--preset-file", "{dir}/notes.txt", "--out", "{dir}/out.wav" }, 1, "is not an XML preset file" },
    { "UnknownCommand", { "frobnicate" }, 2, "unknown command" },
};

class HostProgramErrors : public HostProgram, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    void SetUp() override
    {
        HostProgram::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        // A bundle folder whose module is random bytes, and one with no module at all.
        const auto brokenModule = file ("Broken.vst3/Contents/x86_64-linux/Broken.so");
        ASSERT_TRUE (brokenModule.getParentDirectory().createDirectory());
        juce::MemoryBlock junk;
        juce::Random random (3);

        for (int i = 0; i < 4096; ++i)
        {
            const auto byte = (char) random.nextInt (256);
            junk.append (&byte, 1);
        }

        ASSERT_TRUE (brokenModule.replaceWithData (junk.getData(), junk.getSize()));
        ASSERT_TRUE (file ("Empty.vst3/Contents").createDirectory());

        ASSERT_TRUE (file ("notes.txt").replaceWithText ("not a plug-in, not a preset"));
        ASSERT_TRUE (file ("garbage.wav").replaceWithText ("RIFF? no, just text pretending to be audio"));

        juce::AudioBuffer<float> three (3, 1000), mono (1, 1000);
        three.clear();
        mono.clear();
        writeWav (file ("three.wav"), three, 48000.0, 16);
        writeWav (file ("mono.wav"), mono, 44100.0, 16);
    }
};
} // namespace

TEST_P (HostProgramErrors, ExitNonZeroWithAClearMessageAndWriteNothing)
{
    const auto& test = GetParam();

    juce::StringArray arguments;

    for (const char* argument : test.arguments)
        arguments.add (juce::String (argument)
                           .replace ("{bundle}", bundle)
                           .replace ("{broken}", path ("Broken.vst3"))
                           .replace ("{dir}", folder.getFullPathName()));

    const auto result = runHost (arguments);

    EXPECT_EQ (result.exitCode, test.exitCode) << result.output;
    EXPECT_TRUE (result.output.contains ("brisvane-host: error: ")) << result.output;
    EXPECT_TRUE (result.output.contains (test.message)) << "expected \"" << test.message << "\" in:\n"
                                                        << result.output;
    EXPECT_FALSE (file ("out.wav").exists()) << "a failed render leaves no output file";
}

INSTANTIATE_TEST_SUITE_P (BadInput, HostProgramErrors, ::testing::ValuesIn (errorCases), [] (const auto& testCase)
                          { return std::string (testCase.param.name); });
