// brisvane-host screenshot: the module's editor, opened through JUCE's VST3 hosting in a window of
// its own as a DAW shows it, and saved as a PNG of the pixels the X server holds for that window.
//
// The hosted editor draws with the module's own copy of JUCE, into a native X window embedded in
// ours, so a snapshot of our component tree would show only the black host frame behind it. The
// pixels are therefore read back from the X server, through libX11 opened at run time.
#include "Args.h"
#include "Commands.h"
#include "HostedPlugin.h"
#include "Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace BrisvaneHost
{
namespace
{
    constexpr int defaultWaitMs = 500;
    constexpr int settleTimeoutMs = 5000; // beyond the wait, for the window to stop changing
    constexpr int rereadIntervalMs = 50;

    /** One X window's pixels as 0xAARRGGBB words, read by the Xlib code at the end of this file
        (kept apart from every JUCE name: Xlib's macros clash with them). */
    struct XPixels
    {
        int width = 0, height = 0;
        std::vector<juce::uint32> argb;
        juce::String error;
    };

    XPixels readXWindowPixels (unsigned long window, int x, int y, int width, int height);

    /** Why no X display can be used, or nothing when one can: the display must open, be
        TrueColor of 24 bits or more and be large enough for a window of the given size. */
    juce::String checkXDisplay (int neededWidth, int neededHeight);

    /** A plain top-level window around the hosted editor, always the editor's size, black
        where the editor leaves anything uncovered. */
    class EditorWindow final : public juce::Component
    {
    public:
        explicit EditorWindow (juce::Component& editorToShow)
            : editor (editorToShow)
        {
            setOpaque (true);
            addAndMakeVisible (editor);
            editor.setTopLeftPosition (0, 0);
            setBounds (0, 0, editor.getWidth(), editor.getHeight());
            addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            setVisible (true);
            toFront (false);
        }

        ~EditorWindow() override
        {
            removeChildComponent (&editor);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
        }

        void childBoundsChanged (juce::Component*) override
        {
            setSize (editor.getWidth(), editor.getHeight());
        }

    private:
        juce::Component& editor;
    };

    bool isOneColour (const XPixels& pixels)
    {
        for (const auto p : pixels.argb)
            if (p != pixels.argb.front())
                return false;

        return true;
    }

    juce::Image toImage (const XPixels& pixels)
    {
        juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.width + x)]));

        return image;
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        if (! file.getParentDirectory().createDirectory())
            failRuntime ("cannot create the folder " + file.getParentDirectory().getFullPathName());

        // The PNG appears only when it is complete.
        juce::TemporaryFile temporary (file);

        {
            juce::FileOutputStream out (temporary.getFile());
            juce::PNGImageFormat png;

            if (! out.openedOk() || ! png.writeImageToStream (image, out))
                failRuntime ("cannot write " + file.getFullPathName());

            out.flush();

            if (out.getStatus().failed())
                failRuntime ("cannot write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage());
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            failRuntime ("cannot write " + file.getFullPathName());
    }
} // namespace

//==============================================================================
juce::Image captureOnScreen (juce::Component& component, int minimumWaitMs, juce::String& error)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (0, minimumWaitMs));

    // The embedded editor paints on its own schedule: read until two reads agree and show more
    // than one colour (the black frame alone means it has not painted yet).
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) settleTimeoutMs;
    XPixels previous;

    for (;;)
    {
        // Looked up on every read: the window may have been resized or re-created meanwhile.
        auto* peer = component.getPeer();

        if (peer == nullptr || ! component.isShowing())
        {
            error = "the window is not on screen";
            return {};
        }

        const auto area = component.getTopLevelComponent()->getLocalArea (&component, component.getLocalBounds())
                          * peer->getPlatformScaleFactor();
        const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
        auto pixels = readXWindowPixels (window, area.getX(), area.getY(), area.getWidth(), area.getHeight());

        if (pixels.error.isNotEmpty())
        {
            error = pixels.error;
            return {};
        }

        const bool painted = ! isOneColour (pixels);

        if (painted && pixels.width == previous.width && pixels.argb == previous.argb)
            return toImage (pixels);

        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            if (! painted)
            {
                error = "the editor window stayed one colour: it never painted";
                return {};
            }

            return toImage (pixels); // still changing (an animation): take the latest
        }

        previous = std::move (pixels);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (rereadIntervalMs);
    }
}

int runScreenshot (const juce::StringArray& arguments)
{
    const Args args ("screenshot",
                     arguments,
                     { { "preset", true }, { "preset-file", true }, { "set", true, true }, { "state-in", true }, { "wait-ms", true } });

    args.expectPositional (2, "a bundle and a PNG file: brisvane-host screenshot BUNDLE OUT.png");

    const auto outFile = resolvePath (args.getPositional()[1]);

    if (! outFile.hasFileExtension (".png"))
        failUsage ("the screenshot is written as PNG: give a file name ending in .png, not "
                   + args.getPositional()[1].quoted());

    const auto waitText = args.get ("wait-ms");
    const int waitMs = waitText.has_value() ? parseIntOption ("wait-ms", *waitText, 0, 60000) : defaultWaitMs;
    const auto settings = Settings::fromArgs (args);

    // Before the module is loaded, so the message says what to do.
    if (const auto problem = checkXDisplay (0, 0); problem.isNotEmpty())
        failRuntime ("screenshot needs an X display: " + problem
                     + "; without a desktop, run it under Xvfb: xvfb-run -a brisvane-host screenshot ...");

    HostedPlugin plugin (resolvePath (args.getPositional()[0]));
    settings.applyTo (plugin, std::cout);

    auto& instance = plugin.getInstance();

    if (! instance.hasEditor())
        failRuntime ("the module has no editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
        failRuntime ("the module did not create its editor");

    juce::Image image;
    juce::String error;

    if (const auto problem = checkXDisplay (editor->getWidth(), editor->getHeight()); problem.isNotEmpty())
        error = problem;
    else
    {
        EditorWindow window (*editor);
        image = captureOnScreen (window, waitMs, error);
    }

    const auto editorSize = juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());
    editor.reset();

    if (! image.isValid())
        failRuntime ("no screenshot of the " + editorSize + " editor: " + error);

    writePng (image, outFile);

    std::cout << "settings   " << plugin.describeSettings() << "\n"
              << "editor     " << editorSize << "\n"
              << "screenshot saved to " << outFile.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << " px)\n";
    return exitOk;
}
} // namespace BrisvaneHost

//==============================================================================
// Xlib from here on, opened at run time as JUCE itself does; no JUCE code may follow.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

namespace BrisvaneHost
{
namespace
{
    struct Xlib
    {
        Xlib()
        {
            library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

            if (library == nullptr)
                return;

            openDisplay = reinterpret_cast<decltype (openDisplay)> (::dlsym (library, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<decltype (closeDisplay)> (::dlsym (library, "XCloseDisplay"));
            getWindowAttributes = reinterpret_cast<decltype (getWindowAttributes)> (::dlsym (library, "XGetWindowAttributes"));
            getImage = reinterpret_cast<decltype (getImage)> (::dlsym (library, "XGetImage"));
            sync = reinterpret_cast<decltype (sync)> (::dlsym (library, "XSync"));
        }

        bool isLoaded() const noexcept
        {
            return openDisplay != nullptr && closeDisplay != nullptr && getWindowAttributes != nullptr
                   && getImage != nullptr && sync != nullptr;
        }

        void* library = nullptr;
        Display* (*openDisplay) (const char*) = nullptr;
        int (*closeDisplay) (Display*) = nullptr;
        Status (*getWindowAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
        XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
        int (*sync) (Display*, Bool) = nullptr;
    };

    const Xlib& xlib()
    {
        static const Xlib instance;
        return instance;
    }

    /** A connection of our own: windows are server resources, readable from any client. */
    struct DisplayConnection
    {
        DisplayConnection()
            : display (xlib().isLoaded() ? xlib().openDisplay (nullptr) : nullptr)
        {
        }

        ~DisplayConnection()
        {
            if (display != nullptr)
                xlib().closeDisplay (display);
        }

        Display* display;
    };

    int shiftOf (unsigned long mask) noexcept
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    int bitsOf (unsigned long mask) noexcept
    {
        int bits = 0;

        for (; mask != 0; mask >>= 1)
            bits += (int) (mask & 1);

        return bits;
    }

    /** A colour channel scaled to 8 bits, whatever its width in the visual. */
    unsigned channel (unsigned long pixel, unsigned long mask) noexcept
    {
        const int bits = bitsOf (mask);

        if (bits == 0)
            return 0;

        const unsigned long value = (pixel & mask) >> shiftOf (mask);
        const unsigned long maximum = (1ul << bits) - 1;
        return (unsigned) ((value * 255 + maximum / 2) / maximum);
    }

    juce::String checkXDisplay (int neededWidth, int neededHeight)
    {
        const char* name = std::getenv ("DISPLAY");

        if (name == nullptr || *name == 0)
            return "DISPLAY is not set";

        if (! xlib().isLoaded())
            return "libX11.so.6 cannot be loaded";

        DisplayConnection connection;

        if (connection.display == nullptr)
            return "cannot open the display " + juce::String (name).quoted();

        Screen* screen = DefaultScreenOfDisplay (connection.display);
        Visual* visual = DefaultVisualOfScreen (screen);

        if (visual == nullptr || visual->c_class != TrueColor || DefaultDepthOfScreen (screen) < 24)
            return "the display " + juce::String (name).quoted() + " is not a TrueColor screen of 24 bits (run Xvfb with -screen 0 1280x1024x24)";

        if (WidthOfScreen (screen) < neededWidth || HeightOfScreen (screen) < neededHeight)
            return "the screen of " + juce::String (name).quoted() + " is " + juce::String (WidthOfScreen (screen)) + " x "
                   + juce::String (HeightOfScreen (screen)) + ", smaller than the " + juce::String (neededWidth) + " x "
                   + juce::String (neededHeight) + " editor (run Xvfb with -screen 0 1280x1024x24)";

        return {};
    }

    XPixels readXWindowPixels (unsigned long window, int x, int y, int width, int height)
    {
        XPixels result;
        DisplayConnection connection;

        if (connection.display == nullptr)
        {
            result.error = "cannot open the X display";
            return result;
        }

        XWindowAttributes attributes{};

        if (xlib().getWindowAttributes (connection.display, (Window) window, &attributes) == 0)
        {
            result.error = "the X window is gone";
            return result;
        }

        if (attributes.map_state != IsViewable)
        {
            result.error = "the X window is not mapped";
            return result;
        }

        if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > attributes.width || y + height > attributes.height)
        {
            result.error = "the area to read lies outside the X window";
            return result;
        }

        // Everything drawn before now, by any client, has reached the screen once the server
        // has answered our own requests.
        xlib().sync (connection.display, False);

        XImage* image = xlib().getImage (connection.display, (Window) window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

        if (image == nullptr)
        {
            result.error = "the X server would not give the window's pixels (is it partly off screen?)";
            return result;
        }

        result.width = width;
        result.height = height;
        result.argb.resize ((size_t) width * (size_t) height);

        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const unsigned long pixel = XGetPixel (image, column, row);
                result.argb[(size_t) (row * width + column)] = 0xff000000u
                                                               | (channel (pixel, image->red_mask) << 16)
                                                               | (channel (pixel, image->green_mask) << 8)
                                                               | channel (pixel, image->blue_mask);
            }
        }

        XDestroyImage (image);
        return result;
    }
} // namespace
} // namespace BrisvaneHost
