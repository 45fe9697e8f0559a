// The help text and the manual page, both made from the table of commands (Main.cpp), so that
// they name the same subcommands and options as the parser accepts. packaging/brisvane-host.1
// is the output of `brisvane-host help --man`, and a test keeps it so.
#pragma once

#include "Args.h"

#include <iosfwd>

namespace BrisvaneHost
{
/** The options of `brisvane-host help`. */
const std::vector<OptionSpec>& helpOptions();

void printHelp (std::ostream&);

/** The manual page, in the man macros of roff. */
void printManPage (std::ostream&);
} // namespace BrisvaneHost
