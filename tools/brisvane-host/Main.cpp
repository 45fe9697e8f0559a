// brisvane-host: loads a VST3 bundle through JUCE's hosting, as a DAW does, and inspects it or
// renders audio through it from the command line.
#include "Commands.h"
#include "Help.h"
#include "HostError.h"
#include "hosting/XErrorTrap.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace BrisvaneHost
{
namespace
{
    /** The options that choose the module's setting, in the order they apply. */
    std::vector<OptionSpec> withSettings (std::vector<OptionSpec> before, const std::vector<OptionSpec>& after = {})
    {
        // The same entries are shared by render, analyze, state and screenshot, so an option added
        // here appears in all four. Only set may be given more than once.
        const OptionSpec settings[] = {
            { "state-in", "FILE", "first restore a state: the module's own, or one saved by state or --state-out" },
            { "preset", "NAME", "a factory preset, exact or the only match in any case (see presets)" },
            { "preset-file", "FILE.tvpre", "a user preset file, read by the plug-in's own rules" },
            { "set", "NAME=VALUE", "one parameter by ID or name, in its own units; repeatable", OptionSpec::repeatable },
        };

        // The command's own options come first, then the settings, then those in after. The vector
        // is taken by value, so the caller's list stays unchanged.
        before.insert (before.end(), std::begin (settings), std::end (settings));
        before.insert (before.end(), after.begin(), after.end());
        return before;
    }
} // namespace

const std::vector<Command>& getCommands()
{
    // Built on the first call and kept until the process ends, so main can hold a pointer to an
    // entry and pass its options on. The info and presets commands take no settings, since the one
    // reports the module as it loads and the other has no bundle argument.
    static const std::vector<Command> commands{
        { "info",
          "BUNDLE",
          "what a host sees: identity, buses, layouts, parameters",
          { { "json", nullptr, "the same as one JSON object" } },
          runInfo },
        { "render",
          "BUNDLE",
          "process a WAV file (or the built-in demo) through the module",
          withSettings ({ { "in", "FILE.wav", "a mono or stereo WAV (PCM 8/16/24/32-bit or 32-bit float) instead of the demo" },
                          { "out", "FILE.wav", "the 32-bit float WAV to write, in a folder that exists", OptionSpec::required },
                          { "rate", "HZ", "the demo's sample rate (default 48000); with --in it must be the file's" },
                          { "block", "N", "the block size, 1 to 65536 (default 512)" },
                          { "seconds", "S", "the demo's length (default 5), or how much of --in to render" } },
                        { { "state-out", "FILE", "save the module's state after the render" } }),
          runRender },
        { "analyze",
          "BUNDLE",
          "measure response, transfer curve and harmonics with steady sines; CSV and JSON into DIR",
          withSettings ({ { "out", "DIR", "the folder for the CSV files and summary.json; made if its parent exists", OptionSpec::required },
                          { "rate", "HZ", "the sample rate, 8000 to 768000 (default 48000)" } }),
          runAnalyze },
        { "state",
          "BUNDLE",
          "save the module's state, after the same settings as render",
          withSettings ({ { "out", "FILE", "the state file to write", OptionSpec::required } }),
          runState },
        { "presets", "", "list the factory presets that --preset takes", {}, runPresets },
        { "screenshot",
          "BUNDLE OUT.png",
          "open the module's editor in a window and save it as a PNG (needs an X display: xvfb-run -a)",
          withSettings ({}, { { "wait-ms", "N", "how long the editor shows before the capture, 0 to 60000 (default 500)" } }),
          runScreenshot },
    };

    return commands;
}
} // namespace BrisvaneHost

int main (int argc, char* argv[])
{
    using namespace BrisvaneHost;

    // Before anything can open a display: Xlib's default handler would end the process on the
    // first harmless error a plug-in window causes.
    Hosting::installXErrorTrap ("brisvane-host");

    juce::StringArray arguments;

    // Starts at 1 to skip the program name. The bytes are read as UTF-8 so that paths and preset
    // names with accented letters survive.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // A call without arguments is a usage error, so the help goes to standard error with a failing
    // exit code. Help that was asked for goes to standard output and succeeds.
    if (arguments.isEmpty())
    {
        printHelp (std::cerr);
        return exitUsage;
    }

    // With the command name taken off, the list holds only what Args has to parse.
    const auto name = arguments[0];
    arguments.remove (0);

    try
    {
        // Handled ahead of the command table because it has options of its own and runs without
        // starting JUCE's GUI side.
        if (name == "help" || name == "--help" || name == "-h")
        {
            const Args args (name, arguments, helpOptions());
            args.expectPositional (0, "no arguments");

            if (args.has ("man"))
                printManPage (std::cout);
            else
                printHelp (std::cout);

            return exitOk;
        }

        // Stays null when no name matches. The comparison is exact, so "Info" is not found.
        const Command* command = nullptr;

        for (const auto& c : getCommands())
            if (name == c.name)
                command = &c;

        // failUsage must not return, because command is dereferenced right after this.
        if (command == nullptr)
            failUsage ("unknown command " + name.quoted() + " (see brisvane-host help)");

        // Parsed against this command's options only, and before JUCE is initialised, so a
        // mistyped command line fails before any module is loaded.
        const Args args (command->name, arguments, command->options);

        // The hosted module's calls expect a JUCE message thread: this one.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        // The objects local to the command, such as a hosted plug-in, are destroyed before run
        // returns, and so before juceInitialiser shuts JUCE down.
        return command->run (args);
    }
    catch (const HostError& error)
    {
        // Standard output is buffered. Flushing it first keeps the results printed so far ahead of
        // the error message when both streams go to the same terminal or log.
        std::cout.flush();
        std::cerr << "brisvane-host: error: " << error.what() << "\n";
        // The error carries its own exit code, so a script can tell wrong usage from other
        // failures.
        return error.exitCode;
    }
}
