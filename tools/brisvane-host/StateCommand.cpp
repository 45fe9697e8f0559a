// brisvane-host state: the module's state as a host saves it, after optional settings.
#include "Args.h"
#include "Commands.h"
#include "PlainParameters.h"
#include "Settings.h"

#include <iostream>

namespace BrisvaneHost
{
// The options are checked before the plug-in is loaded, so a bad one fails without starting it.
int runState (const Args& args)
{
    args.expectPositional (1, "a bundle: brisvane-host state BUNDLE --out FILE");

    const auto outText = args.get ("out");

    if (! outText.has_value() || outText->isEmpty())
        failUsage ("state needs --out FILE");

    const NamedPath out{ "--out", resolvePath (*outText) };
    const auto settings = Settings::fromArgs (args, { out });

    Hosting::HostedPlugin plugin (resolvePath (args.getPositional()[0]));
    // Built from the plug-in, so it is declared after it and destroyed before it.
    const PlainParameters parameters (plugin);
    settings.applyTo (plugin, parameters, std::cout);

    // Taken after applyTo so that the saved state includes the settings. The output is opened only
    // now, once loading and applying have succeeded.
    const auto state = plugin.getState();
    ReplacingFile file (out);
    file.write (state.getData(), state.getSize());
    file.commit();

    std::cout << "settings   " << parameters.describeSettings() << "\n"
              << "state      saved to " << out.file.getFullPathName() << " (" << (juce::int64) state.getSize() << " bytes)\n";
    return exitOk;
}
} // namespace BrisvaneHost
