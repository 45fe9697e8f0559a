// The built LV2 bundle through lilv, the library Linux hosts load LV2 plug-ins with (tests/lv2host),
// and through lilv's command-line tools (lv2ls, lv2info, lv2apply): what the bundle describes, audio against the VST3 module
// at the same settings, parameters set with patch:Set messages, and the state a host saves.
#include "Lv2Host.h"
#include "Lv2TestSupport.h"
#include "RawVst3Module.h"
#include "StateSamples.h"
#include "TestEnvironment.h"
#include "hosting/HostedPlugin.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <lv2/state/state.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace
{
constexpr double sampleRate = 48000.0;
const std::string pluginUri = BRISVANE_LV2_URI;
const std::string stateKey = pluginUri + ":StateString";
const std::string programKey = pluginUri + ":Program";
constexpr const char* atomString = "http://lv2plug.in/ns/ext/atom#String";
constexpr const char* atomInt = "http://lv2plug.in/ns/ext/atom#Int";

using Lv2TestSupport::stateTree;

juce::File lv2Bundle() { return Lv2TestSupport::bundle(); }

std::string parameterIri (const char* id) { return pluginUri + ":" + id; }

std::unique_ptr<Lv2Host::Plugin> loadLv2 (uint32_t maxBlock = 512)
{
    auto plugin = std::make_unique<Lv2Host::Plugin> (lv2Bundle().getFullPathName().toStdString(), pluginUri, sampleRate, maxBlock);
    EXPECT_TRUE (plugin->isLoaded()) << plugin->error();
    return plugin;
}

/** Runs a command with lilv's search path set to the folder holding the built bundle, and
    optionally to the system's LV2 folder too, where lv2core names the plug-in classes. */
std::string runWithLv2Path (const std::string& command, int& exitCode, bool withSystemFolder = false)
{
    const auto line = "LV2_PATH='" + lv2Bundle().getParentDirectory().getFullPathName().toStdString()
                      + (withSystemFolder ? ":/usr/lib/lv2" : "") + "' " + command + " 2>&1";
    std::string output;
    auto* pipe = popen (line.c_str(), "r");

    if (pipe == nullptr)
    {
        exitCode = -1;
        return {};
    }

    char buffer[4096];

    while (const auto n = fread (buffer, 1, sizeof (buffer), pipe))
        output.append (buffer, n);

    exitCode = pclose (pipe);
    return output;
}

/** One second of a loud low tone, a high one and noise, peaking above full scale; fixed seed. */
std::vector<float> makeSignal (int channel)
{
    std::vector<float> samples ((size_t) sampleRate);
    juce::Random random (0x1f2 + channel);

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / sampleRate;
        samples[i] = (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * (55.0 + 20.0 * channel) * t)
                              + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t)
                              + 0.2 * (random.nextDouble() * 2.0 - 1.0));
    }

    return samples;
}

struct Setting
{
    std::optional<float> input, drive, output;
};

void setOnLv2 (Lv2Host::Plugin& plugin, const Setting& s)
{
    if (s.input)
        plugin.setParameter (parameterIri ("input"), *s.input);
    if (s.drive)
        plugin.setParameter (parameterIri ("drive"), *s.drive);
    if (s.output)
        plugin.setParameter (parameterIri ("output"), *s.output);
}

/** The same setting rendered through the VST3 module, set the way the LV2 instance gets it:
    after the instance is prepared, just before the first block. */
std::pair<std::vector<float>, std::vector<float>> renderVst3 (const Setting& s, int blockSize)
{
    Hosting::HostedPlugin vst3 (TestEnvironment::builtBundle());
    EXPECT_TRUE (vst3.isLoaded()) << vst3.getError();
    auto& instance = vst3.getInstance();
    instance.prepareToPlay (sampleRate, blockSize);

    if (s.input)
        vst3.setPlainValue ("Input", *s.input);
    if (s.drive)
        vst3.setPlainValue ("Drive", *s.drive);
    if (s.output)
        vst3.setPlainValue ("Output", *s.output);

    auto left = makeSignal (0), right = makeSignal (1);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min<size_t> ((size_t) blockSize, left.size() - start);
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, n);
        instance.processBlock (block, midi);
    }

    instance.releaseResources();
    return { left, right };
}

/** The text JUCE's LV2 client stores for a state blob. */
std::string lv2StateText (const juce::MemoryBlock& blob) { return blob.toBase64Encoding().toStdString(); }
} // namespace

//==============================================================================
TEST (Lv2Bundle, EveryTurtleFileParses)
{
    const auto files = lv2Bundle().findChildFiles (juce::File::findFiles, false, "*.ttl");
    ASSERT_EQ (files.size(), 4) << "manifest.ttl, dsp.ttl, ui.ttl and presets.ttl";

    for (const auto& file : files)
    {
        int statements = 0;
        EXPECT_EQ (Lv2Host::turtleErrors (file.getFullPathName().toStdString(), statements), "");
        EXPECT_GT (statements, 0) << file.getFileName();
    }

    // The single host program has no name; a host would list it as an empty preset. The
    // factory presets are listed instead (Lv2HostControlsTest.cpp).
    const auto manifest = lv2Bundle().getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_FALSE (manifest.contains ("rdfs:label \"\""));
    EXPECT_FALSE (manifest.contains (":preset1>"));
}

// lv2_validate (lv2-dev, with sord_validate) checks every statement against the LV2 schema.
TEST (Lv2Tools, Lv2validateFindsNoError)
{
    const auto files = lv2Bundle().findChildFiles (juce::File::findFiles, false, "*.ttl");
    std::string command = "lv2_validate";

    for (const auto& file : files)
        command += " '" + file.getFullPathName().toStdString() + "'";

    int exitCode = 0;
    const auto output = runWithLv2Path (command, exitCode);
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_NE (output.find ("Found 0 errors"), std::string::npos) << output;
}

TEST (Lv2Bundle, ParametersAreTheOnesTheVst3Shows)
{
    auto plugin = loadLv2();
    ASSERT_TRUE (plugin->isLoaded());
    EXPECT_EQ (plugin->name(), "Brisvane");
    EXPECT_EQ (plugin->authorName(), "Tovarin");

    BrisvaneProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto writable = plugin->writableParameters();
    ASSERT_EQ (writable.size(), (size_t) parameters.size());

    constexpr const char* rdfs = "http://www.w3.org/2000/01/rdf-schema#";
    constexpr const char* lv2 = "http://lv2plug.in/ns/lv2core#";
    constexpr const char* unitDb = "http://lv2plug.in/ns/extensions/units#db";

    for (auto* p : parameters)
    {
        const auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const auto iri = parameterIri (parameter.paramID.toRawUTF8());
        SCOPED_TRACE (iri);
        EXPECT_NE (std::find (writable.begin(), writable.end(), iri), writable.end());

        const auto number = [&] (const char* property)
        { return juce::String (plugin->parameterProperty (iri, std::string (lv2) + property)).getDoubleValue(); };

        EXPECT_EQ (plugin->parameterProperty (iri, std::string (rdfs) + "label"), parameter.getName (100).toStdString());
        EXPECT_DOUBLE_EQ (number ("minimum"), parameter.getNormalisableRange().start);
        EXPECT_DOUBLE_EQ (number ("maximum"), parameter.getNormalisableRange().end);
        EXPECT_NEAR (number ("default"), parameter.convertFrom0to1 (parameter.getDefaultValue()), 1e-6);
        EXPECT_EQ (plugin->parameterProperty (iri, "http://lv2plug.in/ns/extensions/units#unit"),
                   parameter.getLabel() == "dB" ? unitDb : "");
    }
}

TEST (Lv2Bundle, ModuleDefinesOnlyTheTwoLv2EntryPoints)
{
    const auto module = lv2Bundle().getChildFile ("libBrisvane.so");
    const auto symbols = RawVst3::readDefinedDynamicSymbols (module);
    ASSERT_TRUE (symbols.has_value()) << module.getFullPathName() << " is not an ELF64 shared library";

    auto sorted = *symbols;
    sorted.sort (false);
    EXPECT_EQ (sorted.joinIntoString (" "), "lv2_descriptor lv2ui_descriptor");
}

TEST (Lv2Tools, Lv2lsListsTheUri)
{
    int exitCode = 0;
    const auto output = runWithLv2Path ("lv2ls", exitCode);
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_EQ (output, pluginUri + "\n");
}

TEST (Lv2Tools, Lv2infoShowsNameVendorPortsAndUi)
{
    int exitCode = 0;
    const auto output = runWithLv2Path ("lv2info '" + pluginUri + "'", exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    for (const auto* expected : { "Name:              Brisvane",
                                  "Author:            Tovarin",
                                  "Author Homepage:   https://www.tovarin.audio",
                                  "Class:  http://lv2plug.in/ns/extensions/ui#X11UI",
                                  "Symbol:      audio_in_1",
                                  "Symbol:      audio_in_2",
                                  "Symbol:      audio_out_1",
                                  "Symbol:      audio_out_2",
                                  "Symbol:      in",
                                  "Symbol:      out" })
        EXPECT_NE (output.find (expected), std::string::npos) << expected << "\n"
                                                              << output;

    // JUCE leaves the e-mail empty; no file path may stand in for it.
    EXPECT_EQ (output.find ("Author Email"), std::string::npos) << output;

    // The module's entry point stands in for the notification port when a host leaves it
    // unconnected, and knows it as port 5.
    const auto port5 = output.find ("Port 5:");
    ASSERT_NE (port5, std::string::npos) << output;
    EXPECT_EQ (output.find ("Symbol:      out", port5), output.find ("Symbol:", port5)) << output;
}

// The class hosts file it under ("Simulator" in Ardour's plug-in selector), as lilv names it
// with lv2core from the system's LV2 folder, and the 47 factory presets.
TEST (Lv2Tools, Lv2infoShowsTheClassAndTheFactoryPresets)
{
    int exitCode = 0;
    const auto output = runWithLv2Path ("lv2info '" + pluginUri + "'", exitCode, true);
    ASSERT_EQ (exitCode, 0) << output;
    EXPECT_NE (output.find ("Class:             Simulator Plugin"), std::string::npos) << output;

    const auto presets = output.find ("Presets:");
    ASSERT_NE (presets, std::string::npos) << output;

    for (const auto& row : PresetManager::factory())
        EXPECT_NE (output.find ("\t         " + std::string (row.name) + "\n", presets), std::string::npos) << row.name;
}

namespace
{
/** The samples of a WAV file, all channels interleaved. */
std::vector<float> samplesOf (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    std::vector<float> samples;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            samples.push_back (audio.getSample (c, i));

    return samples;
}
} // namespace

#ifdef BRISVANE_HOST_PATH
// lv2apply connects only audio and control ports, gives the plug-in no features and runs it one
// frame at a time; brisvane-host renders through the VST3 module in blocks of 512.
TEST (Lv2Tools, Lv2applyRendersTheStartingSettingAsTheVst3Does)
{
    const auto folder = TestEnvironment::home().getChildFile ("lv2apply");
    ASSERT_TRUE (folder.createDirectory());
    const auto dry = folder.getChildFile ("dry.wav"), lv2 = folder.getChildFile ("lv2.wav"), vst3 = folder.getChildFile ("vst3.wav");
    const auto host = std::string (BRISVANE_HOST_PATH) + " render '" + TestEnvironment::builtBundle().getFullPathName().toStdString() + "'";

    // The demo, untouched: bypass passes it through.
    int exitCode = 0;
    auto output = runWithLv2Path (host + " --seconds 1 --set bypass=1 --out '" + dry.getFullPathName().toStdString() + "'", exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    output = runWithLv2Path ("lv2apply -i '" + dry.getFullPathName().toStdString() + "' -o '" + lv2.getFullPathName().toStdString() + "' '" + pluginUri + "'", exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    output = runWithLv2Path (host + " --in '" + dry.getFullPathName().toStdString() + "' --out '" + vst3.getFullPathName().toStdString() + "'", exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    const auto lv2Samples = samplesOf (lv2), vst3Samples = samplesOf (vst3);
    ASSERT_EQ (lv2Samples.size(), (size_t) 2 * 48000);
    EXPECT_TRUE (lv2Samples == vst3Samples);
    EXPECT_FALSE (lv2Samples == samplesOf (dry)) << "the chain did nothing";
}
#endif

//==============================================================================
struct AudioCase
{
    const char* name;
    Setting setting;
    uint32_t blockSize;
};

void PrintTo (const AudioCase& c, std::ostream* os) { *os << c.name; }

class Lv2AgainstVst3 : public testing::TestWithParam<AudioCase>
{
};

// Both modules run the same processor behind JUCE's two clients, and each parameter reaches it as
// the same plain value, so the samples must be identical.
TEST_P (Lv2AgainstVst3, SameSettingSameSamples)
{
    const auto& test = GetParam();
    auto lv2 = loadLv2 (test.blockSize);
    ASSERT_TRUE (lv2->isLoaded());
    setOnLv2 (*lv2, test.setting);

    auto left = makeSignal (0), right = makeSignal (1);
    lv2->process (left, right, test.blockSize);

    const auto [vst3Left, vst3Right] = renderVst3 (test.setting, (int) test.blockSize);
    ASSERT_EQ (left.size(), vst3Left.size());

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], vst3Left[i]) << "left, frame " << i;
        ASSERT_EQ (right[i], vst3Right[i]) << "right, frame " << i;
    }

    EXPECT_NE (left, makeSignal (0)) << "the chain did nothing";
}

INSTANTIATE_TEST_SUITE_P (Settings,
                          Lv2AgainstVst3,
                          testing::Values (AudioCase{ "StartingSetting", {}, 512 },
                                           AudioCase{ "ConsoleWarm", { 4.0f, 0.25f, -3.0f }, 256 },
                                           AudioCase{ "EveryMaximum", { 24.0f, 1.0f, 12.0f }, 64 },
                                           AudioCase{ "EveryMinimum", { 0.0f, 0.0f, -20.0f }, 1000 },
                                           AudioCase{ "OutOfRangeIsLimited", { 99.0f, -5.0f, 1e9f }, 37 }),
                          [] (const auto& item)
                          { return std::string (item.param.name); });

//==============================================================================
// A state saved through lilv, as a host saves its session, and restored into a fresh instance.
TEST (Lv2State, RoundTripIntoFreshInstanceKeepsValuesAndPresetName)
{
    // A named preset reaches the instance the way only a state can carry its name.
    BrisvaneProcessor processor;
    processor.presetManager.applyFactoryPreset (3);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    auto first = loadLv2();
    ASSERT_EQ (first->restoreValue (stateKey, lv2StateText (blob), atomString), 0);
    first->setParameter (parameterIri ("drive"), 0.6f); // and a change from the host after it
    std::vector<float> left (64), right (64);
    first->process (left, right, 64);

    const auto session = first->saveState();
    ASSERT_NE (session.find (stateKey), std::string::npos) << session;

    auto second = loadLv2();
    ASSERT_TRUE (second->restoreState (session));

    const auto saved = stateTree (*first);
    const auto restored = stateTree (*second);
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("presetName"), "Console Warm");
    EXPECT_TRUE (restored->isEquivalentTo (saved.get(), false))
        << restored->toString().toStdString() << "\n"
        << saved->toString().toStdString();

    for (const auto& [id, value] : { std::pair{ "input", 4.0 }, { "drive", 0.6 }, { "output", -3.0 }, { "bypass", 0.0 } })
        EXPECT_NEAR (restored->getChildByAttribute ("id", id)->getDoubleAttribute ("value"), value, 1e-6) << id;
}

struct CorruptCase
{
    const char* name;
    std::string bytes;
    const char* type;
};

void PrintTo (const CorruptCase& c, std::ostream* os) { *os << c.name; }

class Lv2CorruptState : public testing::TestWithParam<CorruptCase>
{
};

// Whatever a damaged session hands the plug-in, the state and the sound stay as they were.
TEST_P (Lv2CorruptState, ChangesNothing)
{
    auto plugin = loadLv2();
    ASSERT_TRUE (plugin->isLoaded());
    plugin->setParameter (parameterIri ("input"), 9.0f);
    std::vector<float> left (64), right (64);
    plugin->process (left, right, 64);
    const auto before = stateTree (*plugin);
    ASSERT_NE (before, nullptr);

    plugin->restoreValue (stateKey, GetParam().bytes, GetParam().type);

    const auto after = stateTree (*plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << after->toString().toStdString();
}

std::string textOf (const char* xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
    return lv2StateText (blob);
}

INSTANTIATE_TEST_SUITE_P (
    Values,
    Lv2CorruptState,
    testing::Values (
        // JUCE would allocate (size_t) -1 bytes and throw through the host.
        CorruptCase{ "NegativeSize", std::string ("-1.AAAA", 8), atomString },
        CorruptCase{ "HugeSize", std::string ("2000000000.", 12), atomString },
        CorruptCase{ "SizeDisagreesWithText", "40.AAAA", atomString },
        CorruptCase{ "NotJucesAlphabet", "3.A=?B", atomString },
        CorruptCase{ "NoDot", "12345", atomString },
        CorruptCase{ "Empty", "", atomString },
        CorruptCase{ "BinaryProgramNumber", std::string ("\x05\x00\x00\x00", 4), atomInt },
        CorruptCase{ "WellFormedTextOfGarbage", lv2StateText (juce::MemoryBlock ("garbage!garbage!", 16)), atomString },
        CorruptCase{ "OtherRootElement", textOf ("<STATE presetName=\"X\"><PARAM id=\"input\" value=\"3\"/></STATE>"), atomString },
        CorruptCase{ "RightTextWrongType", textOf ("<PARAMS presetName=\"X\"><PARAM id=\"input\" value=\"3\"/></PARAMS>"), atomInt }),
    [] (const auto& item)
    { return std::string (item.param.name); });

TEST (Lv2State, SessionTextLilvCannotReadIsRefused)
{
    auto plugin = loadLv2();
    ASSERT_TRUE (plugin->isLoaded());
    const auto before = stateTree (*plugin);
    EXPECT_FALSE (plugin->restoreState ("@prefix broken <"));
    EXPECT_TRUE (stateTree (*plugin)->isEquivalentTo (before.get(), false));
}

// The session a host saves after restoring a state, opened again in a fresh instance.
TEST (Lv2State, WhatItAcceptsItRestoresOnTheNextLoad)
{
    for (const auto& sample : StateSamples::acceptedOnceLostOnTheNextLoad())
    {
        SCOPED_TRACE (sample.name);

        auto first = loadLv2();
        ASSERT_EQ (first->restoreValue (stateKey, lv2StateText (StateSamples::blobOf (sample.xml)), atomString), 0);
        const auto saved = stateTree (*first);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("presetName"), sample.expectedName);
        EXPECT_EQ (saved->getChildByAttribute ("id", "input")->getDoubleAttribute ("value"), 3.0);

        auto second = loadLv2();
        ASSERT_TRUE (second->restoreState (first->saveState()));
        const auto restored = stateTree (*second);
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->isEquivalentTo (saved.get(), false))
            << restored->toString().toStdString().substr (0, 2000) << "\n"
            << saved->toString().toStdString().substr (0, 2000);
    }
}

TEST (Lv2State, SavesTheBypassAsZeroOrOne)
{
    for (const auto& [text, expected] : { std::pair{ "1e-30", 0.0 }, { "0.4", 0.0 }, { "0.6", 1.0 } })
    {
        SCOPED_TRACE (text);
        auto plugin = loadLv2();
        const auto xml = std::string (R"(<PARAMS presetName="B"><PARAM id="bypass" value=")") + text + R"("/></PARAMS>)";
        ASSERT_EQ (plugin->restoreValue (stateKey, lv2StateText (StateSamples::blobOf (xml)), atomString), 0);

        const auto saved = stateTree (*plugin);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getChildByAttribute ("id", "bypass")->getStringAttribute ("value").getDoubleValue(), expected);
    }
}

// JUCE's client hands any 4-byte atom:Int under its program key to setCurrentProgram and reports
// success; the module has one program, and the filter hands none on, whatever its bytes.
TEST (Lv2State, NeverHandsAProgramNumberToJuce)
{
    const std::string numbers[] = { std::string ("1.AB", 4), std::string ("\0\0\0\0", 4), std::string ("\x05\0\0\0", 4) };

    for (const auto& bytes : numbers)
    {
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()));
        auto plugin = loadLv2();
        const auto before = stateTree (*plugin);

        EXPECT_EQ (plugin->restoreValue (programKey, bytes, atomInt), LV2_STATE_ERR_NO_PROPERTY);
        EXPECT_TRUE (stateTree (*plugin)->isEquivalentTo (before.get(), false));
    }
}
