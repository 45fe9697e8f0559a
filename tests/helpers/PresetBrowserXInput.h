// Real X input for windows that live outside this process's JUCE: the X server's XTEST extension
// moves the pointer and presses its buttons, and the server delivers the events to whatever X
// window is under the pointer (a hosted plug-in's own editor window, for example).
#pragma once

namespace XInput
{
/** True when libX11 and libXtst load, a display opens and it has the XTEST extension. */
bool isAvailable();

/** The pointer to a point on the screen. False when XTEST is not available. */
bool moveTo (int screenX, int screenY);

/** The left button pressed or released where the pointer is. */
bool pressLeft();
bool releaseLeft();
} // namespace XInput
