// What a full user preset folder costs on the message thread: opening the editor with 5,000
// presets in the folder, next to opening it with an empty folder in the same loop, and listing
// the folder alone. The folder lives in a temporary HOME made for the run, never in ~/.config.
//
// Counters: open_ms (the editor with the presets), empty_open_ms (the same editor with the folder
// empty), extra_ms (their difference: what the presets add), ratio_to_empty (open / empty), and
// list_ms (getUserPresetNames alone: listing and natural sort).
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** A temporary HOME for the benchmark's lifetime, with the given number of presets in the
    plug-in's folder; the real HOME is restored afterwards. */
class TemporaryHome
{
public:
    explicit TemporaryHome (int numPresets)
        : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        char pattern[] = "/tmp/brisvane-bench-home-XXXXXX";

        if (::mkdtemp (pattern) != nullptr)
            home = juce::File (pattern);

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tovarin/Brisvane/Presets");
        folder.createDirectory();

        for (int i = 1; i <= numPresets; ++i)
            folder.getChildFile ("Take " + juce::String (i) + ".tvpre")
                .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS>\r\n"
                                  "  <PARAM id=\"bypass\" value=\"0.0\"/>\r\n  <PARAM id=\"input\" value=\"6.0\"/>\r\n"
                                  "  <PARAM id=\"drive\" value=\"0.35\"/>\r\n  <PARAM id=\"output\" value=\"-5.0\"/>\r\n</PARAMS>\r\n");
    }

    ~TemporaryHome()
    {
        home.deleteRecursively();

        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
    }

    /** Moves the presets out of the folder (and back): one rename each way. */
    void hidePresets (bool hide)
    {
        const auto aside = folder.getSiblingFile ("Presets.aside");

        if (hide)
        {
            folder.moveFileTo (aside);
            folder.createDirectory();
        }
        else
        {
            folder.deleteRecursively();
            aside.moveFileTo (folder);
        }
    }

private:
    juce::String previous;
    juce::File home, folder;
};

double openAndCloseEditor (BrisvaneProcessor& processor)
{
    const auto start = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    benchmark::DoNotOptimize (editor.get());
    editor.reset();
    return millisecondsSince (start);
}

void EditorOpenWithPresetFolder (benchmark::State& state)
{
    const int numPresets = (int) state.range (0);
    TemporaryHome home (numPresets);
    BrisvaneProcessor processor;
    double openMs = 0.0, emptyMs = 0.0;

    for (auto _ : state)
    {
        home.hidePresets (true);
        emptyMs += openAndCloseEditor (processor);
        home.hidePresets (false);

        const double ms = openAndCloseEditor (processor);
        openMs += ms;
        state.SetIterationTime (ms / 1000.0);
    }

    const auto n = (double) state.iterations();
    state.counters["open_ms"] = openMs / n;
    state.counters["empty_open_ms"] = emptyMs / n;
    state.counters["extra_ms"] = (openMs - emptyMs) / n;
    state.counters["ratio_to_empty"] = openMs / emptyMs;
}

void PresetFolderListing (benchmark::State& state)
{
    TemporaryHome home ((int) state.range (0));
    BrisvaneProcessor processor;
    double listMs = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        const auto names = processor.presetManager.getUserPresetNames();
        benchmark::DoNotOptimize (names.size());
        listMs += millisecondsSince (start);
    }

    state.counters["list_ms"] = listMs / (double) state.iterations();
}
} // namespace

BENCHMARK (EditorOpenWithPresetFolder)->Arg (0)->Arg (5000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (PresetFolderListing)->Arg (5000)->Unit (benchmark::kMillisecond);
