// Keeps harmless X errors from ending a test process that shows JUCE windows.
#pragma once

namespace TestEnvironment
{
/** Installs an X error handler that ignores errors. Xlib's default handler exits the process,
    and on an Xvfb without a window manager JUCE's windows meet errors that do no harm (an
    atom that no window manager has made, a window already gone). Does nothing without
    libX11. Call before the first window is shown. */
void installXErrorTrap() noexcept;

/** How many X errors the handler has swallowed so far. */
int ignoredXErrorCount() noexcept;
} // namespace TestEnvironment
