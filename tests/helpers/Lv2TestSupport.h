// What the tests of the LV2 bundle share: the bundle under test, and the processor's state as the
// plug-in stores it through its state interface (tests/lv2host).
#pragma once

#include "Lv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace Lv2TestSupport
{
/** The bundle the build made, or the one BRISVANE_TEST_LV2_BUNDLE names (the package test runs
    the tests on the unpacked package). */
inline juce::File bundle()
{
    const auto* other = std::getenv ("BRISVANE_TEST_LV2_BUNDLE");
    return juce::File (other != nullptr ? other : BRISVANE_LV2_BUNDLE_PATH);
}

/** The state key of JUCE's LV2 client, under which it stores the processor's state blob as text. */
inline std::string stateKey() { return std::string (BRISVANE_LV2_URI) + ":StateString"; }

/** The processor's state tree, decoded from the text the plug-in stores; null when there is none. */
inline std::unique_ptr<juce::XmlElement> stateTree (Lv2Host::Plugin& plugin)
{
    const auto stored = plugin.storedValues();
    const auto it = stored.find (stateKey());
    juce::MemoryBlock blob;

    if (it == stored.end() || ! blob.fromBase64Encoding (juce::String::fromUTF8 (it->second.c_str())))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}
} // namespace Lv2TestSupport
