// libFuzzer target: loadUserPreset on a preset file holding the input's bytes. After each input
// every parameter must be finite and in range; a file that was not applied (the name did not
// become the preset's) must have changed nothing; and the state then written must restore the
// same setting on another instance.
#include "FuzzSupport.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = Fuzz::subject();
    Fuzz::reset (processor);

    static const auto path = processor.presetManager.getUserPresetFile ("Fuzzed").getFullPathName().toStdString();

    // Plain stdio: one open, write and close per input, nothing of the code under test.
    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr || std::fwrite (data, 1, size, file) != size || std::fclose (file) != 0)
        Fuzz::fail ("cannot write the preset file");

    processor.presetManager.loadUserPreset ("Fuzzed");

    Fuzz::checkParametersAreSane (processor);

    if (processor.presetManager.getActivePresetName() != "Fuzzed" && ! Fuzz::isUntouched (processor))
        Fuzz::fail ("a file that was not applied changed the parameters or the name");

    Fuzz::checkStateRoundTrip();
    return 0;
}
