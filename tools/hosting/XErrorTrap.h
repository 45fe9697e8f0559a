// Keeps X errors from ending a process that shows windows: Xlib's default handler exits on the
// first error, and a plug-in window that goes away under its host, or an Xvfb without a window
// manager, raises harmless ones. Install it before anything can open a display.
#pragma once

namespace Hosting
{
/** Installs an Xlib error handler that never exits. The errors a vanished window or drawable
    causes are ignored; any other is ignored too, and reported on stderr as
    "<reporter>: ignored X error ..." when a reporter's name is given. Does nothing when libX11
    is not present. Safe to call more than once; the last call's reporter counts. */
void installXErrorTrap (const char* reporter = nullptr) noexcept;
} // namespace Hosting
