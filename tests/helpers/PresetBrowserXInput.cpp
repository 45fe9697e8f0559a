// Kept apart from JUCE's headers: Xlib's macros (None, Bool, Status ...) clash with JUCE's names.
// The libraries are opened at run time, as JUCE opens libX11, so that a program without the XTEST
// library still links and runs (the test that needs it then skips).
#include "PresetBrowserXInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>

namespace XInput
{
namespace
{
    struct Connection
    {
        Connection()
        {
            x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
            xtst = ::dlopen ("libXtst.so.6", RTLD_NOW);

            if (x11 == nullptr || xtst == nullptr)
                return;

            openDisplay = reinterpret_cast<decltype (&XOpenDisplay)> (::dlsym (x11, "XOpenDisplay"));
            flush = reinterpret_cast<decltype (&XFlush)> (::dlsym (x11, "XFlush"));
            sync = reinterpret_cast<decltype (&XSync)> (::dlsym (x11, "XSync"));
            defaultScreen = reinterpret_cast<decltype (&XDefaultScreen)> (::dlsym (x11, "XDefaultScreen"));
            queryExtension = reinterpret_cast<decltype (&XTestQueryExtension)> (::dlsym (xtst, "XTestQueryExtension"));
            fakeMotion = reinterpret_cast<decltype (&XTestFakeMotionEvent)> (::dlsym (xtst, "XTestFakeMotionEvent"));
            fakeButton = reinterpret_cast<decltype (&XTestFakeButtonEvent)> (::dlsym (xtst, "XTestFakeButtonEvent"));

            if (openDisplay == nullptr || flush == nullptr || sync == nullptr || defaultScreen == nullptr
                || queryExtension == nullptr || fakeMotion == nullptr || fakeButton == nullptr)
                return;

            // A connection of our own: JUCE's stays JUCE's.
            display = openDisplay (nullptr);

            int eventBase = 0, errorBase = 0, major = 0, minor = 0;

            if (display != nullptr && queryExtension (display, &eventBase, &errorBase, &major, &minor))
                usable = true;
        }

        /** Sends what is queued and waits until the server has handled it. */
        bool done()
        {
            flush (display);
            sync (display, False);
            return true;
        }

        void* x11 = nullptr;
        void* xtst = nullptr;
        Display* display = nullptr;
        bool usable = false;

        decltype (&XOpenDisplay) openDisplay = nullptr;
        decltype (&XFlush) flush = nullptr;
        decltype (&XSync) sync = nullptr;
        decltype (&XDefaultScreen) defaultScreen = nullptr;
        decltype (&XTestQueryExtension) queryExtension = nullptr;
        decltype (&XTestFakeMotionEvent) fakeMotion = nullptr;
        decltype (&XTestFakeButtonEvent) fakeButton = nullptr;
    };

    // Opened once and kept for the process: closing a display that another library's
    // callbacks still know is not worth the risk in a test program.
    Connection& connection()
    {
        static Connection c;
        return c;
    }
} // namespace

bool isAvailable()
{
    return connection().usable;
}

bool moveTo (int screenX, int screenY)
{
    auto& c = connection();
    return c.usable && c.fakeMotion (c.display, c.defaultScreen (c.display), screenX, screenY, CurrentTime) && c.done();
}

bool pressLeft()
{
    auto& c = connection();
    return c.usable && c.fakeButton (c.display, Button1, True, CurrentTime) && c.done();
}

bool releaseLeft()
{
    auto& c = connection();
    return c.usable && c.fakeButton (c.display, Button1, False, CurrentTime) && c.done();
}
} // namespace XInput
