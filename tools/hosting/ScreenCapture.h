// What is on screen, read back from the X server: the pixels of a component's window, embedded
// windows of other toolkits included (a hosted editor draws with the module's own copy of JUCE
// into a native window inside ours, so a snapshot of our component tree shows only the frame
// behind it). libX11 is opened at run time, as JUCE itself opens it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Hosting
{
/** Why no X display can be used, or nothing when one can: DISPLAY must name a display that
    opens, is TrueColor of 24 bits or more and is large enough for a window of the given size. */
juce::String checkXDisplay (int neededWidth, int neededHeight);

/** Waits at least minimumWaitMs for a component on screen to paint, then reads its pixels back
    from the X server until two reads agree (or a few seconds have passed). An invalid image,
    and the reason in error, when that cannot be done. */
juce::Image captureOnScreen (juce::Component&, int minimumWaitMs, juce::String& error);
} // namespace Hosting
