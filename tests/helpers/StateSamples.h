// State blobs that the module accepts, built the way a damaged or hand-made session holds them,
// for the tests that restore them in-process, through the VST3 module and through the LV2
// bundle. Each once made the module write a state that it then refused on the next load.
#pragma once

#include "state/HostState.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace StateSamples
{
/** A blob in JUCE's framing around the text: magic, length, the text, a zero byte. */
inline juce::MemoryBlock blobOf (const std::string& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.size());
    out.write (xmlText.data(), xmlText.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline std::string repeated (const std::string& part, int times)
{
    std::string s;

    for (int i = 0; i < times; ++i)
        s += part;

    return s;
}

/** The four children with the values every sample that has them gives. */
inline const std::string allFour = R"(<PARAM id="bypass" value="0"/><PARAM id="input" value="3"/>)"
                                   R"(<PARAM id="drive" value="0.25"/><PARAM id="output" value="-2"/>)";

struct Sample
{
    const char* name;
    std::string xml;
    juce::String expectedName; // as the module then holds it
    bool hasAllFour;           // or only "bypass" 0 and "input" 3, the others keeping their values
};

/** The three ways in: a name that grows past the size limit when written (JUCE writes each '>'
    as "&gt;"), children under the tag limit that the PARAMs a restore adds take over it, and a
    nesting cut short at "</" that JUCE's reader closes and its writer writes with twice the
    tags. Each is accepted. */
inline std::vector<Sample> acceptedOnceLostOnTheNextLoad()
{
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";
    return {
        { "NameThatGrowsWhenEscaped",
          declaration + R"(<PARAMS presetName=")" + std::string (70000, '>') + R"(">)" + allFour + "</PARAMS>",
          juce::String::repeatedString (">", HostState::maxPresetNameLength),
          true },
        { "ChildrenAddedByTheRestore",
          declaration + R"(<PARAMS presetName="Children">)" + repeated ("<x/>", 1018)
              + R"(<PARAM id="bypass" value="0"/><PARAM id="input" value="3"/></PARAMS>)",
          "Children",
          false },
        { "NestingCutShort",
          declaration + R"(<PARAMS presetName="Cut">)" + allFour + repeated ("<a>", 600) + "</",
          "Cut",
          true },
    };
}
} // namespace StateSamples
