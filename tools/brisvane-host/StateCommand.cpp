// brisvane-host state: the module's state as a host saves it, after optional settings.
#include "Args.h"
#include "Commands.h"
#include "PlainParameters.h"
#include "Settings.h"

#include <iostream>

namespace BrisvaneHost
{
int runState (const juce::StringArray& arguments)
{
    const Args args ("state",
                     arguments,
                     { { "out", true }, { "preset", true }, { "preset-file", true }, { "set", true, true }, { "state-in", true } });

    args.expectPositional (1, "a bundle: brisvane-host state BUNDLE --out FILE");

    const auto outText = args.get ("out");

    if (! outText.has_value() || outText->isEmpty())
        failUsage ("state needs --out FILE");

    const auto outFile = resolvePath (*outText);
    const auto settings = Settings::fromArgs (args);

    Hosting::HostedPlugin plugin (resolvePath (args.getPositional()[0]));
    const PlainParameters parameters (plugin);
    settings.applyTo (plugin, parameters, std::cout);

    const auto state = plugin.getState();

    if (! outFile.getParentDirectory().createDirectory() || ! outFile.replaceWithData (state.getData(), state.getSize()))
        failRuntime ("--out: cannot write " + outFile.getFullPathName());

    std::cout << "settings   " << parameters.describeSettings() << "\n"
              << "state      saved to " << outFile.getFullPathName() << " (" << (juce::int64) state.getSize() << " bytes)\n";
    return exitOk;
}
} // namespace BrisvaneHost
