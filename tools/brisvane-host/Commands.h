// The subcommands of brisvane-host. Each lives in its own file as one function that takes its
// parsed arguments and returns the exit code, throwing a HostError on failure. Main.cpp lists
// them with the options each accepts: the parser, the help text and the manual page all read
// that one table. A new subcommand is a new file, a declaration here and a row in that table.
#pragma once

#include "Args.h"

#include <vector>

namespace BrisvaneHost
{
struct Command
{
    const char* name;
    const char* operands; // the positional arguments in the synopsis: "BUNDLE", or "" for none
    const char* summary;  // one line for the help text and the manual page
    std::vector<OptionSpec> options;
    int (*run) (const Args& arguments);
};

/** Every subcommand, in the order the help lists them. */
const std::vector<Command>& getCommands();

int runInfo (const Args& arguments);
int runRender (const Args& arguments);
int runAnalyze (const Args& arguments);
int runState (const Args& arguments);
int runPresets (const Args& arguments);
int runScreenshot (const Args& arguments);
} // namespace BrisvaneHost
