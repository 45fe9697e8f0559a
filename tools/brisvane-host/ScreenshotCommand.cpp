// brisvane-host screenshot: the module's editor, opened through JUCE's VST3 hosting in a window of
// its own as a DAW shows it, and saved as a PNG of the pixels the X server holds for that window
// (tools/hosting/ScreenCapture.h says why the pixels come from the server).
#include "Args.h"
#include "Commands.h"
#include "PlainParameters.h"
#include "Settings.h"
#include "hosting/EditorWindow.h"
#include "hosting/ScreenCapture.h"

#include <iostream>
#include <memory>

namespace BrisvaneHost
{
namespace
{
    constexpr int defaultWaitMs = 500;

    /** The PNG appears only when it is complete. */
    void writePng (const juce::Image& image, const NamedPath& target)
    {
        juce::MemoryOutputStream png;

        if (! juce::PNGImageFormat().writeImageToStream (image, png))
            failRuntime ("cannot encode the screenshot as PNG");

        ReplacingFile file (target);
        file.write (png.getData(), png.getDataSize());
        file.commit();
    }
} // namespace

int runScreenshot (const Args& args)
{
    args.expectPositional (2, "a bundle and a PNG file: brisvane-host screenshot BUNDLE OUT.png");

    const NamedPath out{ "OUT.png", resolvePath (args.getPositional()[1]) };

    if (! out.file.hasFileExtension (".png"))
        failUsage ("the screenshot is written as PNG: give a file name ending in .png, not "
                   + args.getPositional()[1].quoted());

    const auto waitText = args.get ("wait-ms");
    const int waitMs = waitText.has_value() ? parseIntOption ("wait-ms", *waitText, 0, 60000) : defaultWaitMs;
    const auto settings = Settings::fromArgs (args, { out });

    // Before the module is loaded, so the message says what to do.
    if (const auto problem = Hosting::checkXDisplay (0, 0); problem.isNotEmpty())
        failRuntime ("screenshot needs an X display: " + problem
                     + "; without a desktop, run it under Xvfb: xvfb-run -a brisvane-host screenshot ...");

    Hosting::HostedPlugin plugin (resolvePath (args.getPositional()[0]));
    const PlainParameters parameters (plugin);
    settings.applyTo (plugin, parameters, std::cout);

    auto& instance = plugin.getInstance();

    if (! instance.hasEditor())
        failRuntime ("the module has no editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
        failRuntime ("the module did not create its editor");

    juce::Image image;
    juce::String error;

    if (const auto problem = Hosting::checkXDisplay (editor->getWidth(), editor->getHeight()); problem.isNotEmpty())
        error = problem;
    else
    {
        Hosting::EditorWindow window (*editor);
        image = Hosting::captureOnScreen (window, waitMs, error);
    }

    const auto editorSize = juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());
    editor.reset();

    if (! image.isValid())
        failRuntime ("no screenshot of the " + editorSize + " editor: " + error);

    writePng (image, out);

    std::cout << "settings   " << parameters.describeSettings() << "\n"
              << "editor     " << editorSize << "\n"
              << "screenshot saved to " << out.file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << " px)\n";
    return exitOk;
}
} // namespace BrisvaneHost
