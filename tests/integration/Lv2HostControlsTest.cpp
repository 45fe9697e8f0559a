// The LV2 bundle's side of a host's own controls, through lilv (tests/lv2host): the host's two
// bypasses and the plug-in's, the messages the plug-in sends the host, and the factory presets
// in the host's preset menu.
#include "Lv2Host.h"
#include "Lv2TestSupport.h"
#include "TestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 256;
const std::string pluginUri = BRISVANE_LV2_URI;
const std::string stateKey = pluginUri + ":StateString";
constexpr const char* patchSet = "http://lv2plug.in/ns/ext/patch#Set";

std::string parameterIri (const char* id) { return pluginUri + ":" + id; }

juce::File lv2Bundle() { return Lv2TestSupport::bundle(); }

/** A loud tone with noise, different on each channel; fixed seed. */
std::vector<float> makeSignal (int channel, size_t frames = 4096)
{
    std::vector<float> samples (frames);
    juce::Random random (0x51 + channel);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (0.8 * std::sin (0.01 * (double) (i * (size_t) (channel + 3))) + 0.3 * (random.nextDouble() * 2.0 - 1.0));

    return samples;
}

using Lv2TestSupport::stateTree;

/** The tree's preset name and each parameter's value, whatever the children's order. */
std::map<juce::String, juce::String> contentOf (const juce::XmlElement& tree)
{
    std::map<juce::String, juce::String> content{ { "presetName", tree.getStringAttribute ("presetName") } };

    for (const auto* child : tree.getChildIterator())
        content[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

    return content;
}

double valueIn (const juce::XmlElement& tree, const char* id)
{
    const auto* child = tree.getChildByAttribute ("id", id);
    return child != nullptr ? child->getDoubleAttribute ("value") : std::nan ("");
}

/** The patch:Set messages among the notifications, as property to value; any other message
    type is kept under its type. */
std::multimap<std::string, float> patchSets (const std::vector<Lv2Host::Plugin::Notification>& notifications)
{
    std::multimap<std::string, float> result;

    for (const auto& n : notifications)
        result.emplace (n.type == patchSet ? n.property : n.type, n.value);

    return result;
}

/** A loaded instance with a signal to run through it. */
class Lv2Instance : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (plugin.isLoaded()) << plugin.error(); }

    /** Runs blocks of silence: what a host does between changes. */
    void runIdle (int blocks = 8)
    {
        std::vector<float> left (blockSize * (size_t) blocks), right (left.size());
        plugin.process (left, right, blockSize);
    }

    /** Lets the plug-in's message thread take what the audio thread noted (it looks 25 times a
        second, and more slowly on a busy machine), then runs a block so that it can tell the host. */
    void letMessageThreadRun()
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        runIdle (1);
    }

    std::pair<std::vector<float>, std::vector<float>> render()
    {
        auto left = makeSignal (0), right = makeSignal (1);
        plugin.process (left, right, blockSize);
        return { left, right };
    }

    Lv2Host::Plugin plugin{ lv2Bundle().getFullPathName().toStdString(), pluginUri, sampleRate, blockSize };
};
} // namespace

//==============================================================================
struct BypassCase
{
    const char* name;
    const char* how; // "property": the host's Bypass control; "enabled": the host's own port
};

void PrintTo (const BypassCase& c, std::ostream* os) { *os << c.name; }

class Lv2Bypass : public Lv2Instance, public testing::WithParamInterface<BypassCase>
{
protected:
    void bypass (bool on)
    {
        if (std::string (GetParam().how) == "property")
            plugin.setParameter (parameterIri ("bypass"), on ? 1.0f : 0.0f);
        else
            plugin.setControl ("enabled", on ? 0.0f : 1.0f);
    }
};

// Under a setting that changes every sample, either way of bypassing gives back the input, bit
// for bit, from the first block on; the plug-in's own bypass parameter then says so, as the
// editor's emblem and the host's Bypass control show it; and switching back processes again.
TEST_P (Lv2Bypass, PassesTheInputThroughBitForBitAndTheParameterShowsIt)
{
    plugin.setParameter (parameterIri ("input"), 12.0f);
    plugin.setParameter (parameterIri ("drive"), 0.8f);
    runIdle();

    bypass (true);
    const auto [left, right] = render();
    EXPECT_TRUE (left == makeSignal (0) && right == makeSignal (1)) << "the bypassed output differs from the input";

    letMessageThreadRun();
    const auto tree = stateTree (plugin);
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (valueIn (*tree, "bypass"), 1.0);

    bypass (false);
    runIdle();
    letMessageThreadRun();
    EXPECT_EQ (valueIn (*stateTree (plugin), "bypass"), 0.0);
    EXPECT_NE (render().first, makeSignal (0)) << "switched back on, the chain did nothing";
}

INSTANTIATE_TEST_SUITE_P (Ways,
                          Lv2Bypass,
                          testing::Values (BypassCase{ "HostBypassControl", "property" }, BypassCase{ "HostEnabledPort", "enabled" }),
                          [] (const auto& item)
                          { return std::string (item.param.name); });

// The two host-side bypasses combine: the output is bypassed while either says so. A change of
// the enabled port is taken into the parameter once, when it happens, and reported once.
TEST_F (Lv2Instance, EnabledPortChangeIsTakenIntoTheParameterOnceAndReportedOnce)
{
    runIdle();
    plugin.takeNotifications();

    plugin.setControl ("enabled", 0.0f);
    runIdle();
    letMessageThreadRun();
    runIdle (20);
    EXPECT_EQ (patchSets (plugin.takeNotifications()), (std::multimap<std::string, float>{ { parameterIri ("bypass"), 1.0f } }));

    // The host's Bypass control turned off while the host still holds the port at "disabled":
    // still bypassed.
    plugin.setParameter (parameterIri ("bypass"), 0.0f);
    const auto [left, right] = render();
    EXPECT_TRUE (left == makeSignal (0) && right == makeSignal (1));
    runIdle (20);
    EXPECT_TRUE (plugin.takeNotifications().empty()) << "a value the host set is not echoed";
}

//==============================================================================
// Nothing changes, nothing is sent: however many blocks run, after the first (which tells the
// host the new instance's values, the starting preset's and not the Turtle's defaults) and
// after a value the host set itself.
TEST_F (Lv2Instance, IdleSendsTheHostNothing)
{
    runIdle (1);
    EXPECT_EQ (patchSets (plugin.takeNotifications()), (std::multimap<std::string, float>{ { parameterIri ("bypass"), 0.0f }, { parameterIri ("input"), 0.0f }, { parameterIri ("drive"), 0.0f }, { parameterIri ("output"), 0.0f } }));

    runIdle (200);
    EXPECT_TRUE (plugin.takeNotifications().empty());

    plugin.setParameter (parameterIri ("output"), -6.0f);
    runIdle (200);
    EXPECT_TRUE (plugin.takeNotifications().empty());
}

// A host's controls may stand anywhere when it restores a state (a reopened session, an undo, a
// preset over a changed setting): every parameter's restored value is sent once, even one the
// restore did not change, and a patch:Get is answered the same way.
TEST_F (Lv2Instance, StateRestoreAndPatchGetReportEveryValueOnce)
{
    BrisvaneProcessor processor;
    processor.presetManager.applyFactoryPreset (3); // "Console Warm": input 4, drive 0.25, output -3
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    runIdle();
    plugin.takeNotifications();

    const std::multimap<std::string, float> consoleWarm{ { parameterIri ("bypass"), 0.0f },
                                                         { parameterIri ("input"), 4.0f },
                                                         { parameterIri ("drive"), 0.25f },
                                                         { parameterIri ("output"), -3.0f } };

    ASSERT_EQ (plugin.restoreValue (stateKey, blob.toBase64Encoding().toStdString(), "http://lv2plug.in/ns/ext/atom#String"), 0);
    runIdle (20);
    EXPECT_EQ (patchSets (plugin.takeNotifications()), consoleWarm);

    plugin.requestParameters();
    runIdle (1);
    letMessageThreadRun();
    runIdle (20);
    EXPECT_EQ (patchSets (plugin.takeNotifications()), consoleWarm);
}

//==============================================================================
// The host's preset menu lists the 47 factory presets by name, numbered in table order.
TEST_F (Lv2Instance, PresetMenuListsEveryFactoryPresetInTableOrder)
{
    auto presets = plugin.presets();
    std::sort (presets.begin(), presets.end());
    const auto& table = PresetManager::factory();
    ASSERT_EQ (presets.size(), table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (presets[i].first, pluginUri + ":preset-" + juce::String ((int) i + 1).paddedLeft ('0', 2).toStdString());
        EXPECT_EQ (presets[i].second, table[i].name);
    }
}

// Each preset, chosen from the host's menu one after another as a user steps through it, leaves
// exactly the state that choosing it in the editor's preset box leaves: the three values and
// the name the box shows, with the bypass as it was (here on, which no preset changes).
TEST_F (Lv2Instance, EachPresetLoadsAsTheEditorsPresetBoxDoes)
{
    BrisvaneProcessor editor;
    editor.apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    plugin.setParameter (parameterIri ("bypass"), 1.0f);
    runIdle (1);

    auto presets = plugin.presets();
    std::sort (presets.begin(), presets.end());
    ASSERT_EQ (presets.size(), PresetManager::factory().size());

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].second);
        ASSERT_TRUE (plugin.loadPreset (presets[i].first));
        runIdle (1);

        editor.presetManager.applyFactoryPreset ((int) i);
        juce::MemoryBlock blob;
        editor.getStateInformation (blob);
        const auto expected = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        const auto loaded = stateTree (plugin);
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (contentOf (*loaded), contentOf (*expected));
    }
}
