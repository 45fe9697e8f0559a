// brisvane-host: loads a VST3 bundle through JUCE's hosting, as a DAW does, and inspects it or
// renders audio through it from the command line.
#include "Commands.h"
#include "HostError.h"
#include "hosting/XErrorTrap.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace BrisvaneHost
{
const std::vector<Command>& getCommands()
{
    static const std::vector<Command> commands{
        { "info", "info BUNDLE [--json]", "what a host sees: identity, buses, layouts, parameters", runInfo },
        { "render",
          "render BUNDLE [--in IN.wav] --out OUT.wav [--rate HZ] [--block N] [--seconds S]\n"
          "              [--state-in FILE] [--preset NAME] [--preset-file FILE.tvpre] [--set NAME=VALUE]...\n"
          "              [--state-out FILE]",
          "process a WAV file (or the built-in demo) through the module",
          runRender },
        { "analyze",
          "analyze BUNDLE --out DIR [--rate HZ] [--state-in FILE] [--preset NAME] [--preset-file FILE.tvpre]\n"
          "              [--set NAME=VALUE]...",
          "measure response, transfer curve and harmonics with steady sines; CSV and JSON into DIR",
          runAnalyze },
        { "state",
          "state BUNDLE --out FILE [--state-in FILE] [--preset NAME] [--preset-file FILE] [--set NAME=VALUE]...",
          "save the module's state, after the same settings as render",
          runState },
        { "presets", "presets", "list the factory presets that --preset takes", runPresets },
        { "screenshot",
          "screenshot BUNDLE OUT.png [--state-in FILE] [--preset NAME] [--preset-file FILE] [--set NAME=VALUE]...\n"
          "              [--wait-ms N]",
          "open the module's editor in a window and save it as a PNG (needs an X display: xvfb-run -a)",
          runScreenshot },
    };

    return commands;
}

static void printHelp (std::ostream& out)
{
    out << "usage: brisvane-host COMMAND ...\n\n";

    for (const auto& command : getCommands())
        out << "  " << command.summary << ":\n    brisvane-host " << command.usage << "\n\n";

    out << "Settings apply in the order --state-in, --preset, --preset-file, --set. --set takes the\n"
           "parameter's ID or name and a value in its own units (dB, 0..1, 0/1 or on/off).\n"
           "Exit codes: 0 done, 1 a file or module that cannot be used, 2 a command line that cannot be\n"
           "carried out (unknown option, parameter or preset; malformed or out-of-range value).\n";
}
} // namespace BrisvaneHost

int main (int argc, char* argv[])
{
    using namespace BrisvaneHost;

    // Before anything can open a display: Xlib's default handler would end the process on the
    // first harmless error a plug-in window causes.
    Hosting::installXErrorTrap ("brisvane-host");

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    if (arguments.isEmpty())
    {
        printHelp (std::cerr);
        return exitUsage;
    }

    const auto name = arguments[0];
    arguments.remove (0);

    if (name == "help" || name == "--help" || name == "-h")
    {
        printHelp (std::cout);
        return exitOk;
    }

    const Command* command = nullptr;

    for (const auto& c : getCommands())
        if (name == c.name)
            command = &c;

    if (command == nullptr)
    {
        std::cerr << "brisvane-host: error: unknown command " << name.quoted() << " (see brisvane-host help)\n";
        return exitUsage;
    }

    // The hosted module's calls expect a JUCE message thread: this one.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        return command->run (arguments);
    }
    catch (const HostError& error)
    {
        std::cout.flush();
        std::cerr << "brisvane-host: error: " << error.what() << "\n";
        return error.exitCode;
    }
}
