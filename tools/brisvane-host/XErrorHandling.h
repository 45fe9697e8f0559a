// Keeps X errors from ending the process. Xlib's default handler exits on any error, and a
// plug-in window that goes away under the host (or a display that is only half there) raises
// harmless ones; install this before anything can open a display.
#pragma once

namespace BrisvaneHost
{
/** Installs an Xlib error handler that ignores the errors a vanished window or drawable
    causes and reports the others on stderr without exiting. Does nothing when libX11 is
    not present. Safe to call more than once. */
void installXErrorHandler() noexcept;

/** How many X errors the handler has seen (and ignored) so far. */
int getIgnoredXErrorCount() noexcept;
} // namespace BrisvaneHost
