// libFuzzer target: setStateInformation on any bytes. An input whose first byte is odd is the
// rest wrapped in a correct header (so that mutations reach the XML); an even one goes in as it
// is (so that the header itself is fuzzed). After each input every parameter must be finite and
// in range, and the state then written must restore the same setting on another instance.
#include "FuzzSupport.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = Fuzz::subject();
    Fuzz::startInput();

    if (size > 0 && (data[0] & 1) != 0)
    {
        const auto blob = Fuzz::framedBlob (data + 1, size - 1);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }
    else
    {
        processor.setStateInformation (data, (int) juce::jmin (size, (size_t) INT_MAX));
    }

    Fuzz::checkParametersAreSane (processor);
    Fuzz::checkStateRoundTrip();
    return 0;
}
