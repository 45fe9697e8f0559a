/*
 * Checks that an X display can be used and reads a window's pixels back from its server.
 * captureOnScreen runs the message loop, converts the component's bounds to physical pixels inside
 * its native window and calls readXWindowPixels until two reads match. Each read opens its own
 * short-lived display connection and calls Xlib through pointers that xlib() resolves once per
 * process. Failures travel as text, from XPixels::error to the caller's error argument.
 */
#include "ScreenCapture.h"

#include <cstdlib>
#include <vector>

namespace Hosting
{
namespace
{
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

    bool isOneColour (const XPixels& pixels)
    {
        // An empty buffer counts as one colour: the loop body, and with it front(), is never
        // reached.
        for (const auto p : pixels.argb)
            if (p != pixels.argb.front())
                return false;

        return true;
    }

    juce::Image toImage (const XPixels& pixels)
    {
        // The image is created uncleared because the loops below write each of its pixels.
        juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.width + x)]));

        return image;
    }
} // namespace

//==============================================================================
juce::Image captureOnScreen (juce::Component& component, int minimumWaitMs, juce::String& error)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (0, minimumWaitMs));

    // The embedded editor paints on its own schedule: read until two reads agree and show more
    // than one colour (the black frame alone means it has not painted yet).
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) settleTimeoutMs;
    // Starts with width 0 and no pixels, so the first read cannot match and agreement takes at
    // least two.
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

        // Component bounds are logical while X counts physical pixels: at a scale factor of 2, a
        // 400 x 300 component at the window's origin is read as 800 x 600.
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

        // Equal pixel data alone would not prove equal shape, as 200 x 300 and 300 x 200 hold the
        // same number of words. With the widths equal too, the heights must agree.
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
        // Messages are dispatched between reads so that paint and resize events are still handled;
        // blocking here could keep the picture from ever settling.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (rereadIntervalMs);
    }
}
} // namespace Hosting

//==============================================================================
// Xlib from here on, opened at run time as JUCE itself opens it. Its macros break JUCE's headers,
// so no JUCE header may be included below.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

namespace Hosting
{
namespace
{
    struct Xlib
    {
        Xlib()
        {
            // The handle is never closed, which keeps the resolved pointers valid until the
            // process ends. If the library or one of the symbols is missing, the pointers
            // concerned stay null and isLoaded() returns false.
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
        // Built on the first call and shared afterwards, so a failed load is not tried again.
        static const Xlib instance;
        return instance;
    }

    /** A connection of our own: windows are server resources, readable from any client. */
    struct DisplayConnection
    {
        // The display is null both when libX11 is not loaded and when the connection fails.
        // Passing nullptr makes XOpenDisplay use the DISPLAY variable.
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

        // A mask of 0xff00 is shifted 8 times. Without the test for zero, an empty mask would loop
        // for ever.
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

        // An empty mask would make maximum 0 and the division below invalid.
        if (bits == 0)
            return 0;

        const unsigned long value = (pixel & mask) >> shiftOf (mask);
        const unsigned long maximum = (1ul << bits) - 1;
        // Adding half the maximum rounds to nearest: in a 5-bit channel, 16 of 31 gives (4080 +
        // 15) / 31 = 132. An 8-bit channel comes out unchanged.
        return (unsigned) ((value * 255 + maximum / 2) / maximum);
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

        // A destroyed window also raises an X error, which goes to the process's error handler
        // before the zero status arrives here. This branch is therefore reached only under a
        // handler that returns, such as the one installXErrorTrap sets.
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

        // XGetImage raises an X error for a rectangle that leaves the window, so it is tested
        // first. In a window 800 wide, x = 10 with width 790 still fits exactly.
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
                // The channel masks come from the image, so the pixel's own channel order does not
                // matter. Alpha is forced to opaque, and bits outside the three masks are dropped.
                const unsigned long pixel = XGetPixel (image, column, row);
                result.argb[(size_t) (row * width + column)] = 0xff000000u
                                                               | (channel (pixel, image->red_mask) << 16)
                                                               | (channel (pixel, image->green_mask) << 8)
                                                               | channel (pixel, image->blue_mask);
            }
        }

        // XGetPixel and XDestroyImage are macros that call through pointers stored in the image,
        // which is why Xlib has no entries for them.
        XDestroyImage (image);
        return result;
    }
} // namespace

juce::String checkXDisplay (int neededWidth, int neededHeight)
{
    // The checks build on each other: the variable, the library, the connection, then the screen's
    // properties. An empty DISPLAY is treated like an unset one.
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

    // readXWindowPixels takes colours apart by bit masks, which suits TrueColor; pixels of a
    // palette visual would be indices into a colour map.
    if (visual == nullptr || visual->c_class != TrueColor || DefaultDepthOfScreen (screen) < 24)
        return "the display " + juce::String (name).quoted() + " is not a TrueColor screen of 24 bits (run Xvfb with -screen 0 1280x1024x24)";

    if (WidthOfScreen (screen) < neededWidth || HeightOfScreen (screen) < neededHeight)
        return "the screen of " + juce::String (name).quoted() + " is " + juce::String (WidthOfScreen (screen)) + " x "
               + juce::String (HeightOfScreen (screen)) + ", smaller than the " + juce::String (neededWidth) + " x "
               + juce::String (neededHeight) + " editor (run Xvfb with -screen 0 1280x1024x24)";

    return {};
}
} // namespace Hosting
