// Kept apart from JUCE's headers: Xlib's macros (None, Bool, Status ...) clash with JUCE's names.
#include "XErrorTrap.h"

#include <X11/Xlib.h>

#include <atomic>
#include <dlfcn.h>

namespace TestEnvironment
{
namespace
{
    std::atomic<int> errorCount{ 0 };

    int ignoreXError (Display*, XErrorEvent*)
    {
        ++errorCount;
        return 0;
    }
} // namespace

void installXErrorTrap() noexcept
{
    // JUCE opens libX11 at run time under this name; dlopen hands back the same library, so
    // this becomes the process's handler.
    void* library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

    if (library == nullptr)
        return;

    using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

    if (auto setHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler")))
        setHandler (ignoreXError);
}

int ignoredXErrorCount() noexcept
{
    return errorCount.load();
}
} // namespace TestEnvironment
