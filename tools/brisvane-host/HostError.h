// The one way a subcommand reports failure: an exception carrying the message for stderr and
// the process exit code. Thrown only while setting up; the render loop itself never throws.
#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace BrisvaneHost
{
/** Exit codes of the program. */
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1, // a file or module that cannot be used, a failed write
    exitUsage = 2    // a malformed command line, an unknown name, a refused value
};

class HostError : public std::runtime_error
{
public:
    HostError (const juce::String& message, int code)
        : std::runtime_error (message.toStdString())
        , exitCode (code)
    {
    }

    const int exitCode;
};

/** A command line the program cannot act on (exit code 2). */
[[noreturn]] inline void failUsage (const juce::String& message)
{
    throw HostError (message, exitUsage);
}

/** A file, module or write that failed (exit code 1). */
[[noreturn]] inline void failRuntime (const juce::String& message)
{
    throw HostError (message, exitFailure);
}
} // namespace BrisvaneHost
