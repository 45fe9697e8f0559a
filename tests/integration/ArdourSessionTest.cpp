// The LV2 bundle in Ardour 7.3, the real host: one headless session (ardour7-lua on its "None
// (Dummy)" backend, ardour/brisvane-session.lua) that files the plug-in, lists its presets,
// bypasses it both ways a user can, sets it with Ardour's controls, loads a preset from Ardour's
// menu and reopens the session. Each step's state, as Ardour saved it, is checked here.
#include "Lv2TestSupport.h"
#include "TestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
juce::File lv2Bundle() { return Lv2TestSupport::bundle(); }

/** What the session printed: its lines by their first word. */
struct SessionRun
{
    int exitCode = -1;
    std::string output;
    std::multimap<std::string, std::string> facts;
    std::map<std::string, std::unique_ptr<juce::XmlElement>> states;
};

const SessionRun& runSession()
{
    static const SessionRun run = []
    {
        SessionRun r;
        const auto folder = TestEnvironment::home().getChildFile ("ardour-session");
        folder.deleteRecursively();
        folder.createDirectory();

        const auto script = juce::File (BRISVANE_SOURCE_DIR).getChildFile ("tests/integration/ardour/brisvane-session.lua");

        for (const auto* step : { "create", "reopen" })
        {
            const auto command = "LV2_PATH='" + lv2Bundle().getParentDirectory().getFullPathName().toStdString() + ":/usr/lib/lv2' "
                                 + "BRISVANE_SESSION_DIR='" + folder.getFullPathName().toStdString() + "' BRISVANE_SESSION_STEP=" + step
                                 + " timeout 120 ardour7-lua '" + script.getFullPathName().toStdString() + "' 2>&1 </dev/null";

            if (auto* pipe = popen (command.c_str(), "r"))
            {
                char buffer[4096];

                while (const auto n = fread (buffer, 1, sizeof (buffer), pipe))
                    r.output.append (buffer, n);

                r.exitCode = pclose (pipe);
            }

            if (r.exitCode != 0)
                break;
        }

        for (const auto& line : juce::StringArray::fromLines (juce::String (r.output)))
        {
            const auto word = line.upToFirstOccurrenceOf (" ", false, false).toStdString();
            const auto rest = line.fromFirstOccurrenceOf (" ", false, false);

            if (word == "STATE")
            {
                juce::MemoryBlock blob;
                blob.fromBase64Encoding (rest.fromFirstOccurrenceOf (" ", false, false));
                r.states[rest.upToFirstOccurrenceOf (" ", false, false).toStdString()] = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            }
            else if (! word.empty())
            {
                r.facts.emplace (word, rest.toStdString());
            }
        }

        return r;
    }();

    return run;
}

/** A step's state: the preset name and each parameter's value. */
std::map<juce::String, double> valuesAfter (const char* step)
{
    const auto& states = runSession().states;
    const auto it = states.find (step);

    if (it == states.end() || it->second == nullptr)
        return {};

    std::map<juce::String, double> values;

    for (const auto* child : it->second->getChildIterator())
        values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    return values;
}

juce::String presetNameAfter (const char* step)
{
    const auto it = runSession().states.find (step);
    return it != runSession().states.end() && it->second != nullptr ? it->second->getStringAttribute ("presetName") : "?";
}
} // namespace

// ctest runs each test in a process of its own: one test, so that Ardour starts once.
TEST (ArdourSession, FilesBypassesSetsLoadsAPresetAndReopensAsTheEditorWould)
{
    const auto& run = runSession();
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_EQ (run.states.size(), 8u) << run.output;

    // Filed as a simulator, with every factory preset in the menu.
    const auto& facts = run.facts;
    ASSERT_EQ (facts.count ("CATEGORY"), 1u) << run.output;
    EXPECT_EQ (facts.find ("CATEGORY")->second, "Simulator Plugin");

    std::set<std::string> presets, factory;

    for (auto [it, end] = facts.equal_range ("PRESET"); it != end; ++it)
        presets.insert (it->second);

    for (const auto& row : PresetManager::factory())
        factory.insert (row.name);

    EXPECT_EQ (presets, factory);

    // The host's Bypass control and its own bypass (deactivating the plug-in, which Ardour does
    // through the `enabled` port) each switch the plug-in's one bypass parameter, which the
    // editor and the saved session show.
    struct Step
    {
        const char* name;
        double bypass;
    };

    for (const auto& step : { Step{ "fresh", 0.0 }, Step{ "bypass-control-on", 1.0 }, Step{ "bypass-control-off", 0.0 }, Step{ "deactivated", 1.0 }, Step{ "activated", 0.0 } })
        EXPECT_EQ (valuesAfter (step.name)["bypass"], step.bypass) << step.name << "\n"
                                                                   << run.output;

    // Ardour's controls set the plug-in; a preset from Ardour's menu sets exactly what the
    // editor's preset box sets (the values and the name, the bypass left on); the reopened
    // session runs at the same state.
    EXPECT_EQ (valuesAfter ("set"), (std::map<juce::String, double>{ { "bypass", 0.0 }, { "input", 6.0 }, { "drive", 0.5 }, { "output", -3.0 } }));

    BrisvaneProcessor editor;
    editor.apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    editor.presetManager.applyFactoryPreset (3);
    std::map<juce::String, double> editorValues;

    for (const auto id : { "bypass", "input", "drive", "output" })
        editorValues[id] = editor.apvts.getRawParameterValue (id)->load();

    for (const auto* step : { "preset", "reopened" })
    {
        EXPECT_EQ (presetNameAfter (step), editor.presetManager.getActivePresetName()) << step;
        EXPECT_EQ (valuesAfter (step), editorValues) << step;
    }
}
