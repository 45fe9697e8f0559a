// Shared by every test program: the temporary HOME, the path of the built module, and small
// helpers to pump JUCE's message loop.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace TestEnvironment
{
/** The temporary folder this process uses as HOME (made fresh by the test main). */
juce::File home();

/** The user preset folder as the plug-in sees it under the temporary HOME. */
juce::File presetFolder();

/** The Brisvane.vst3 bundle the build produced, or the one BRISVANE_TEST_VST3_BUNDLE names (the
    package test runs the hosting tests on the unpacked package). */
juce::File builtBundle();

/** Runs the message loop for the given time. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the predicate holds or the time is up; returns the predicate. */
bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds);
} // namespace TestEnvironment
