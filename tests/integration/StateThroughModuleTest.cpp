// The state as a DAW stores it, across the VST3 boundary: IComponent::getState and setState on
// the module, the plug-in's own blob inside what the client writes, and the hosted instance's
// save and restore.
#include "RawVst3Module.h"
#include "StateSamples.h"
#include "TestEnvironment.h"
#include "hosting/HostedPlugin.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace Steinberg;

namespace
{
struct ParsedState
{
    // Stays empty when the attribute is absent, which keeps that case apart from a name that is
    // present but blank.
    std::optional<juce::String> presetName;
    std::map<juce::String, double> values; // by "id"
    // Tags in document order, one per child. Repeated ids collapse into one entry in the map, but
    // still show up here as an extra tag.
    juce::StringArray childTags;
    juce::MemoryBlock componentState; // the whole of what was read, when it came from a component
};

/** Checks the framing of the plug-in's blob inside a component state and reads its tree. */
std::optional<ParsedState> readPluginBlob (const juce::MemoryBlock& componentState)
{
    // Only a missing blob or unparsable XML ends the reading with nullopt, and both record a
    // failure first. The other framing checks record theirs and read on, so one run reports
    // several deviations at once.
    const auto blob = RawVst3::findStateBlob (componentState);

    if (! blob.has_value())
    {
        ADD_FAILURE() << "no 56 43 32 21 blob in the component state";
        return std::nullopt;
    }

    EXPECT_TRUE (blob->endsWithZero) << "the XML is followed by a zero byte";
    // The length field counts the UTF-8 bytes of the XML without the closing zero: for <STATE/> it
    // would be 8, with the zero as a ninth byte after it.
    EXPECT_EQ ((size_t) blob->xmlText.getNumBytesAsUTF8(), (size_t) blob->length);
    EXPECT_TRUE (blob->xmlText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS")) << blob->xmlText;
    EXPECT_FALSE (blob->xmlText.containsAnyOf ("\r\n")) << "single-line XML";

    const auto xml = juce::parseXML (blob->xmlText);

    if (xml == nullptr)
    {
        ADD_FAILURE() << "the blob's XML does not parse: " << blob->xmlText;
        return std::nullopt;
    }

    EXPECT_EQ (xml->getTagName(), "PARAMS");

    ParsedState parsed;

    if (xml->hasAttribute ("presetName"))
        parsed.presetName = xml->getStringAttribute ("presetName");

    for (auto* child : xml->getChildIterator())
    {
        parsed.childTags.add (child->getTagName());
        // A child without a "value" reads as 0.0, and of two children with the same id the later
        // one wins.
        parsed.values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    }

    return parsed;
}

struct StateCase
{
    const char* name;
    int factoryRow; // applied in-process first, sets "presetName"
    // Plain values as the saved state holds them, not normalised ones.
    double bypass, input, drive, output;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StateCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const StateCase& c, std::ostream* os) { *os << c.name; }

// The rows cover bypass on and off, two factory presets and no preset at all. The last row puts
// input and output at the ends of their ranges and drive just above zero.
const StateCase stateCases[] = {
    { "ConsoleWarmBypassed", 3, 1.0, 4.0, 0.25, -3.0 },
    { "FxDestroy", 46, 0.0, 22.0, 1.0, -14.0 },
    { "HandTurnedExtremes", -1, 0.0, 24.0, 0.001, -20.0 },
};

/** The blob a session saved by the plug-in itself would carry: the shared code's processor
    with the case's settings. */
juce::MemoryBlock makeInProcessState (const StateCase& test)
{
    BrisvaneProcessor processor;

    // The preset goes first so that the four values set below win over anything it writes. The
    // name it leaves must survive those later changes, as expectedName counts on it.
    if (test.factoryRow >= 0)
        processor.presetManager.applyFactoryPreset (test.factoryRow);

    const std::pair<const char*, double> values[] = {
        { "bypass", test.bypass },
        { "input", test.input },
        { "drive", test.drive },
        { "output", test.output }
    };

    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The setter takes a normalised value, so the plain one is converted first. The cast to
        // float is where a value such as 0.001 loses its last digits.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::String expectedName (const StateCase& test)
{
    // Without a preset the processor is expected to keep the name a fresh instance reports.
    return test.factoryRow >= 0 ? juce::String (PresetManager::factory()[(size_t) test.factoryRow].name) : juce::String ("Init (Bypass)");
}

void expectValues (const ParsedState& state, const StateCase& test)
{
    EXPECT_EQ (state.values.size(), 4u);
    // Checked on its own because at() throws on a missing key.
    EXPECT_EQ (state.values.count ("bypass"), 1u);
    // Bypass is exactly 0 or 1 and must match as such. The others have been through float, where
    // 0.001 is off by about 5e-11, so they get a small tolerance.
    EXPECT_DOUBLE_EQ (state.values.at ("bypass"), test.bypass);
    EXPECT_NEAR (state.values.at ("input"), test.input, 1.0e-6);
    EXPECT_NEAR (state.values.at ("drive"), test.drive, 1.0e-6);
    EXPECT_NEAR (state.values.at ("output"), test.output, 1.0e-6);
}

// Holds nothing: it only carries the parameter, and each test creates its own instances, so no
// state leaks between cases.
class ModuleStateRoundTrip : public ::testing::TestWithParam<StateCase>
{
};
} // namespace

//==============================================================================
TEST (ModuleState, FreshInstanceBlobHasTheExactFramingAndInitValues)
{
    RawVst3::Module module (TestEnvironment::builtBundle());
    ASSERT_TRUE (module.isOpen()) << module.getError();
    auto factory = module.getFactory();
    RawVst3::Effect effect (*factory, RawVst3::processorClassId);
    ASSERT_TRUE (effect.isValid());

    // Read before anything is set or processed, so the blob shows the defaults.
    const auto state = effect.getState();
    ASSERT_TRUE (state.has_value());

    const auto blob = RawVst3::findStateBlob (*state);
    ASSERT_TRUE (blob.has_value());
    EXPECT_EQ (blob->offset, 0u) << "the plug-in's blob leads the component state";

    const auto parsed = readPluginBlob (*state);
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->presetName.value_or ("<absent>"), "Init (Bypass)");
    // Exactly four children and no other element, which the map of values alone could not prove.
    EXPECT_EQ (parsed->childTags.joinIntoString (" "), "PARAM PARAM PARAM PARAM");
    // Only the four zeros matter here, since expectValues looks at neither the name nor the row.
    expectValues (*parsed, { "Init", -1, 0.0, 0.0, 0.0, 0.0 });
}

TEST_P (ModuleStateRoundTrip, CarriesEveryValueAndThePresetNameAcrossTheComponent)
{
    const auto& test = GetParam();
    const auto saved = makeInProcessState (test);

    // The project a DAW opens: the plug-in's blob handed to IComponent::setState.
    Hosting::HostedPlugin first (TestEnvironment::builtBundle());
    ASSERT_TRUE (first.isLoaded()) << first.getError();
    ASSERT_TRUE (RawVst3::setComponentState (first.getComponent(), saved));

    // What the DAW then saves again through IComponent::getState.
    const auto resaved = RawVst3::getComponentState (first.getComponent());
    ASSERT_TRUE (resaved.has_value());
    const auto firstParsed = readPluginBlob (*resaved);
    ASSERT_TRUE (firstParsed.has_value());
    EXPECT_EQ (firstParsed->presetName.value_or ("<absent>"), expectedName (test));
    expectValues (*firstParsed, test);

    // Into a fresh instance, and out once more: nothing is lost on the way.
    Hosting::HostedPlugin second (TestEnvironment::builtBundle());
    ASSERT_TRUE (second.isLoaded()) << second.getError();
    ASSERT_TRUE (RawVst3::setComponentState (second.getComponent(), *resaved));

    const auto again = RawVst3::getComponentState (second.getComponent());
    ASSERT_TRUE (again.has_value());
    const auto secondParsed = readPluginBlob (*again);
    ASSERT_TRUE (secondParsed.has_value());
    EXPECT_EQ (secondParsed->presetName.value_or ("<absent>"), expectedName (test));
    // Compared with the case itself, not with the first resave, so a drift that builds up over
    // both trips still counts against the original settings.
    expectValues (*secondParsed, test);
}

TEST_P (ModuleStateRoundTrip, HostedSaveAndRestoreSetsTheHostVisibleParameters)
{
    const auto& test = GetParam();

    Hosting::HostedPlugin source (TestEnvironment::builtBundle());
    ASSERT_TRUE (source.isLoaded()) << source.getError();
    ASSERT_TRUE (RawVst3::setComponentState (source.getComponent(), makeInProcessState (test)));

    // A JUCE-based DAW saves through the hosted instance, which also keeps the controller's state.
    juce::MemoryBlock hostState;
    source.getInstance().getStateInformation (hostState);
    // An empty block would leave the restore below with nothing to prove.
    ASSERT_GT (hostState.getSize(), 0u);

    Hosting::HostedPlugin restored (TestEnvironment::builtBundle());
    ASSERT_TRUE (restored.isLoaded()) << restored.getError();
    restored.getInstance().setStateInformation (hostState.getData(), (int) hostState.getSize());

    // These texts come from the hosted parameters, which a user sees in the DAW. For
    // ConsoleWarmBypassed they are "On", "4.0", "0.250" and "-3.0", so the number of decimals is
    // checked along with the value.
    EXPECT_EQ (restored.getValueText ("Bypass"), test.bypass >= 0.5 ? "On" : "Off");
    EXPECT_EQ (restored.getValueText ("Input"), juce::String (test.input, 1));
    EXPECT_EQ (restored.getValueText ("Drive"), juce::String (test.drive, 3));
    EXPECT_EQ (restored.getValueText ("Output"), juce::String (test.output, 1));

    // The host's view can be right while the processor's is not, so the component's own state is
    // read back as well.
    const auto component = RawVst3::getComponentState (restored.getComponent());
    ASSERT_TRUE (component.has_value());
    const auto parsed = readPluginBlob (*component);
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->presetName.value_or ("<absent>"), expectedName (test));
    expectValues (*parsed, test);
}

// The case names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (Settings, ModuleStateRoundTrip, ::testing::ValuesIn (stateCases), [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

TEST (ModuleState, IgnoresABlobThatIsNotItsOwn)
{
    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    // A value away from the default of 0, so that a fall back to defaults would show as clearly as
    // a foreign value taken over.
    plugin.setPlainValue ("Input", 9.0);

    // Empty, too short, the right magic with a length past the end and a foreign tree, a wrong
    // magic, and another root element.
    const std::string garbage[] = { std::string(),
                                    std::string ("12345678"),
                                    std::string ("VC2!\xff\0\0\0<STATE/>", 16),
                                    std::string ("not a state at all"),
                                    std::string ("VC2!\x08\0\0\0<STATE/>\0", 17) };

    // One instance takes all the strings in turn, so a change that one of them causes fails the
    // later rounds too. The two entries built with a length contain zero bytes, at which the plain
    // constructor would stop: 4 magic, 4 length and 8 text bytes make 16, and a closing zero makes
    // 17.
    for (const auto& bytes : garbage)
    {
        // The bytes are partly unprintable, so hex identifies the failing entry.
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()));
        const juce::MemoryBlock data (bytes.data(), bytes.size());
        RawVst3::setComponentState (plugin.getComponent(), data); // the module may accept or refuse the call, but must not change

        EXPECT_EQ (plugin.getValueText ("Input"), "9.0");
        const auto state = RawVst3::getComponentState (plugin.getComponent());
        ASSERT_TRUE (state.has_value());
        const auto parsed = readPluginBlob (*state);
        ASSERT_TRUE (parsed.has_value());
        // The text above is the hosted parameter and this is the processor's saved value: neither
        // may move.
        EXPECT_NEAR (parsed->values.at ("input"), 9.0, 1.0e-6);
        EXPECT_EQ (parsed->presetName.value_or ("<absent>"), "Init (Bypass)");
    }
}

//==============================================================================
namespace
{
/** What a DAW saves after handing the module a state through IComponent::setState. */
std::optional<ParsedState> resavedAfter (const juce::MemoryBlock& state)
{
    // A new instance for every call, so the result can only come from the state passed in.
    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());

    if (! plugin.isLoaded())
    {
        ADD_FAILURE() << plugin.getError();
        return std::nullopt;
    }

    // A refusal is recorded but does not stop the function, so the caller still sees what the
    // module saves afterwards.
    EXPECT_TRUE (RawVst3::setComponentState (plugin.getComponent(), state));
    const auto saved = RawVst3::getComponentState (plugin.getComponent());

    // Leaves without recording a failure, so callers have to assert that the result has a value.
    if (! saved.has_value())
        return std::nullopt;

    auto parsed = readPluginBlob (*saved);

    // The component state itself, to hand on as the next session's.
    if (parsed.has_value())
        parsed->componentState = *saved;

    return parsed;
}
} // namespace

TEST (ModuleState, WhatItAcceptsItRestoresOnTheNextLoad)
{
    for (const auto& sample : StateSamples::acceptedOnceLostOnTheNextLoad())
    {
        SCOPED_TRACE (sample.name);

        const auto first = resavedAfter (StateSamples::blobOf (sample.xml));
        ASSERT_TRUE (first.has_value());
        EXPECT_EQ (first->presetName.value_or ("<absent>"), sample.expectedName);
        // An exact comparison works because 3.0, like the 0.25 below, is represented without error
        // in binary floating point.
        EXPECT_EQ (first->values.at ("input"), 3.0);

        // Drive is checked only for samples marked as carrying all four parameters.
        if (sample.hasAllFour)
        {
            EXPECT_EQ (first->values.at ("drive"), 0.25);
        }

        // The session saved now, opened again: nothing is lost.
        const auto next = resavedAfter (first->componentState);
        ASSERT_TRUE (next.has_value());
        // The second load is held against the first save, not the sample, and must give identical
        // numbers: whatever was made of the odd input once has to be stable from then on.
        EXPECT_EQ (next->presetName, first->presetName);
        EXPECT_EQ (next->values, first->values);
        // Holds for samples without all four parameters too, so the module must have filled in the
        // rest.
        EXPECT_EQ (next->childTags.joinIntoString (" "), "PARAM PARAM PARAM PARAM");
    }
}

TEST (ModuleState, SavesTheBypassAsZeroOrOne)
{
    // The values lie on both sides of the middle: 0.4 is saved as 0 and 0.6 as 1. The tiny 1e-30
    // must become a true zero.
    for (const auto& [text, expected] : { std::pair{ "1e-30", 0.0 }, { "0.4", 0.0 }, { "0.6", 1.0 } })
    {
        SCOPED_TRACE (text);
        // The tree names only the bypass, and nothing is claimed about the other three.
        const auto saved = resavedAfter (StateSamples::blobOf (std::string (R"(<PARAMS presetName="B"><PARAM id="bypass" value=")") + text + R"("/></PARAMS>)"));
        ASSERT_TRUE (saved.has_value());
        // Needs the exact comparison, since a tolerance would let a saved 1e-30 pass as 0.
        EXPECT_EQ (saved->values.at ("bypass"), expected);
    }
}
