// brisvane-host analyze on each factory preset, as the plot script runs it: a child process that
// loads the built module, measures it and writes its files. It must take less than a second a
// preset on one core; run the program under `taskset -c N` to give it one (the children inherit
// the affinity, and the counter affinity_cores shows it).
//
// Counters: seconds (the whole analyze run), floor_seconds (`brisvane-host info` on the same
// module in the same loop: starting the program and loading the module, the least any hosted
// run costs), ratio_to_floor, and measuring_seconds (the difference: the tones themselves).
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <sched.h>

namespace
{
#ifdef BRISVANE_HOST_PATH
const juce::File hostProgram{ BRISVANE_HOST_PATH };
const juce::File bundle{ BRISVANE_VST3_BUNDLE_PATH };
#else
const juce::File hostProgram, bundle;
#endif

/** Runs the host to its end; the seconds it took, or a negative number when it failed. */
double runHost (const juce::StringArray& arguments)
{
    juce::StringArray command{ hostProgram.getFullPathName() };
    command.addArray (arguments);

    const auto start = std::chrono::steady_clock::now();
    juce::ChildProcess child;

    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1.0;

    child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return child.getExitCode() == 0 ? seconds : -1.0;
}

void AnalyzeFactoryPreset (benchmark::State& state)
{
    if (! hostProgram.existsAsFile())
    {
        state.SkipWithError ("brisvane-host was not built");
        return;
    }

    const auto& preset = PresetManager::factory()[(size_t) state.range (0)];
    state.SetLabel (preset.name);

    const juce::TemporaryFile folder;
    const juce::StringArray analyze{ "analyze", bundle.getFullPathName(), "--preset", preset.name, "--out", folder.getFile().getFullPathName() };
    double total = 0.0, floor = 0.0;

    for (auto _ : state)
    {
        const double floorSeconds = runHost ({ "info", bundle.getFullPathName() });
        const double seconds = runHost (analyze);

        if (floorSeconds < 0.0 || seconds < 0.0)
        {
            state.SkipWithError ("brisvane-host failed");
            break;
        }

        floor += floorSeconds;
        total += seconds;
        state.SetIterationTime (seconds);
    }

    folder.getFile().deleteRecursively();

    cpu_set_t cpus;
    CPU_ZERO (&cpus);
    const auto cores = ::sched_getaffinity (0, sizeof (cpus), &cpus) == 0 ? CPU_COUNT (&cpus) : 0;
    const auto n = (double) state.iterations();
    state.counters["seconds"] = total / n;
    state.counters["floor_seconds"] = floor / n;
    state.counters["ratio_to_floor"] = total / floor;
    state.counters["measuring_seconds"] = (total - floor) / n;
    state.counters["affinity_cores"] = cores;
}
} // namespace

BENCHMARK (AnalyzeFactoryPreset)
    ->DenseRange (0, (int) PresetManager::factory().size() - 1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
