// Kept apart from every JUCE header: Xlib's macros (None, Bool, Status ...) clash with JUCE's names.
#include "XErrorTrap.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>

namespace Hosting
{
namespace
{
    std::atomic<const char*> reporterName{ nullptr };

    int handleXError (Display*, XErrorEvent* event)
    {
        const char* reporter = reporterName.load();

        if (event == nullptr || reporter == nullptr)
            return 0;

        switch (event->error_code)
        {
            // A window, pixmap or property of a window that is already gone, or a request
            // that raced its destruction: nothing to do about it.
            case BadWindow:
            case BadDrawable:
            case BadMatch:
            case BadAtom:
            case BadPixmap:
                return 0;

            default:
                std::fprintf (stderr,
                              "%s: ignored X error %d (request %d.%d)\n",
                              reporter,
                              (int) event->error_code,
                              (int) event->request_code,
                              (int) event->minor_code);
                return 0;
        }
    }
} // namespace

void installXErrorTrap (const char* reporter) noexcept
{
    reporterName = reporter;

    // JUCE opens libX11 at run time under this name; dlopen hands back the same library, so the
    // handler installed here is the process's handler. The library stays loaded.
    void* library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

    if (library == nullptr)
        return;

    using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

    if (auto setHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler")))
        setHandler (handleXError);
}
} // namespace Hosting
