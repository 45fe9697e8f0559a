// What the fuzz programs share: libFuzzer's set-up (a JUCE environment with a temporary HOME),
// two processors that live for the whole run, and the checks made after every input.
#pragma once

#include "plugin/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points: FuzzSupport.cpp defines the set-up, each fuzz program its input.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace Fuzz
{
/** The processor under test and a second one for round trips, built on first use. */
BrisvaneProcessor& subject();
BrisvaneProcessor& witness();

/** The known setting every input starts from (values away from the defaults, "presetName"
    "Fuzz Start"), as a blob this build wrote itself. */
const juce::MemoryBlock& startBlob();

/** The bytes framed as JUCE frames a state blob: its magic number, their length, the bytes and
    a zero byte. The state fuzzers frame the rest of an input whose first byte is odd, so that
    mutations reach the XML past a header that JUCE would refuse. */
juce::MemoryBlock framedBlob (const uint8_t* data, size_t size);

/** Puts a processor back to that setting: its parameter tree replaced by the one the start
    blob gave, without parsing the blob again. */
void reset (BrisvaneProcessor&);

/** Puts the subject back to the start setting before an input, unless the state it last saved
    (in checkStateRoundTrip) was the start blob itself: then it still holds it, as after every
    input it refused. */
void startInput();

/** True when the processor still holds exactly the start setting. */
bool isUntouched (BrisvaneProcessor&);

/** Aborts unless every parameter is finite and inside its range. */
void checkParametersAreSane (BrisvaneProcessor&);

/** Aborts unless the two processors hold the same four values and "presetName". */
void checkSameSetting (BrisvaneProcessor&, BrisvaneProcessor&);

/** Restores a blob the module itself wrote, and aborts unless it is accepted. Accepted, it sets
    every value and the name, so the processor's earlier state does not matter. */
void restoreOwnState (BrisvaneProcessor&, const juce::MemoryBlock& blob);

/** Aborts unless the tree the processor last saved holds one child per parameter, the switch
    as 0 or 1, and a name no longer than a kept one may be. */
void checkSavedTree (BrisvaneProcessor&);

/** The state the subject writes, checked as above and restored into the witness: it must be
    accepted, and the two must then agree. The start blob's own round trip is checked once, at
    the start, and not again. */
void checkStateRoundTrip();

/** Prints the message and aborts, which libFuzzer reports with the input. */
[[noreturn]] void fail (const char* message);
} // namespace Fuzz
