// What both fuzz programs share: a JUCE environment with a temporary HOME, two processors that
// live for the whole run, and the checks made after every input.
#pragma once

#include "plugin/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points, which each fuzz program defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace Fuzz
{
/** Sets HOME to a fresh temporary folder (removed at exit) and starts JUCE. Call once, from
    LLVMFuzzerInitialize. */
void initialise();

/** The processor under test and a second one for round trips, built on first use. */
BrisvaneProcessor& subject();
BrisvaneProcessor& witness();

/** Puts a processor back to the same known setting before each input (values away from the
    defaults, "presetName" "Fuzz Start"), so that every input runs from the same state. */
void reset (BrisvaneProcessor&);

/** Aborts unless every parameter is finite and inside its range. */
void checkParametersAreSane (BrisvaneProcessor&);

/** Aborts unless the two processors hold the same four values and "presetName". */
void checkSameSetting (BrisvaneProcessor&, BrisvaneProcessor&);

/** The state the subject writes, restored into the witness: the two must then agree. */
void checkStateRoundTrip();

/** True when the processor still holds exactly what reset() gave it. */
bool isUntouched (BrisvaneProcessor&);

/** Prints the message and aborts, which libFuzzer reports with the input. */
[[noreturn]] void fail (const char* message);
} // namespace Fuzz
