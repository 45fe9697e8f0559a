// The subcommands of brisvane-host. Each lives in its own file as one function that takes the
// arguments after its name and returns the exit code, throwing a HostError on failure; Main.cpp
// lists them. A new subcommand is a new file, a declaration here and a row in that table.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace BrisvaneHost
{
struct Command
{
    const char* name;
    const char* usage;   // the synopsis after "brisvane-host "
    const char* summary; // one line for the help text
    int (*run) (const juce::StringArray& arguments);
};

/** Every subcommand, in the order the help lists them. */
const std::vector<Command>& getCommands();

int runInfo (const juce::StringArray& arguments);
int runRender (const juce::StringArray& arguments);
int runAnalyze (const juce::StringArray& arguments);
int runState (const juce::StringArray& arguments);
int runPresets (const juce::StringArray& arguments);
int runScreenshot (const juce::StringArray& arguments);
} // namespace BrisvaneHost
