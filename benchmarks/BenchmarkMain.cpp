// The benchmark runner's main: a temporary HOME for the whole run (every processor makes its user
// preset folder there, never in the real ~/.config), JUCE's GUI and message-loop singletons (the
// processor's parameter tree expects them), then Google Benchmark runs every registered case.
#include "hosting/XErrorTrap.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/brisvane-bench-home-XXXXXX";

    if (::mkdtemp (homeTemplate) == nullptr)
    {
        std::perror ("mkdtemp");
        return 2;
    }

    ::setenv ("HOME", homeTemplate, 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    Hosting::installXErrorTrap();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
        {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
