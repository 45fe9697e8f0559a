# Run after JUCE's juce_lv2_helper has written the LV2 bundle's Turtle files:
#   cmake -DBUNDLE=<bundle folder> -P Lv2Turtle.cmake
# JUCE 7 writes an empty e-mail as `foaf:mbox <>`, a relative IRI that hosts resolve to the file
# itself, and gives the parameters no units: this drops the one and adds the unit the VST3 shows
# ("dB") to Input and Output. It also lists the plug-in's single host program, which has no name,
# as a preset; hosts would offer an unnamed preset that restores nothing, so it goes too. And the
# two atom ports become connection-optional: the module's entry point (source/plugin/Lv2Entry.cpp)
# stands in for a port the host leaves unconnected.
set(MANIFEST_TTL "${BUNDLE}/manifest.ttl")
file(READ "${MANIFEST_TTL}" manifest)
string(REGEX REPLACE "\n<[^>\n]*:preset1>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state [^\n]*\n"
       "" manifest "${manifest}")
file(WRITE "${MANIFEST_TTL}" "${manifest}")

set(DSP_TTL "${BUNDLE}/dsp.ttl")
file(READ "${DSP_TTL}" text)
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" text "${text}")

set(optional "\t\tlv2:portProperty lv2:connectionOptional ;\n")
string(FIND "${text}" "${optional}" found)
if (found EQUAL -1)
    string(REPLACE "\t\tatom:bufferType atom:Sequence ;\n" "\t\tatom:bufferType atom:Sequence ;\n${optional}" text "${text}")
endif()

set(units "\nplug:input units:unit units:db .\nplug:output units:unit units:db .\n")
string(FIND "${text}" "${units}" found)
if (found EQUAL -1)
    string(APPEND text "${units}")
endif()

file(WRITE "${DSP_TTL}" "${text}")
