# Run after JUCE's juce_lv2_helper has written the LV2 bundle's Turtle files:
#   cmake -DDSP_TTL=<bundle>/dsp.ttl -P Lv2Turtle.cmake
# JUCE 7 writes an empty e-mail as `foaf:mbox <>`, a relative IRI that hosts resolve to the file
# itself, and gives the parameters no units. This drops the one and adds the unit the VST3 shows
# ("dB") to Input and Output.
file(READ "${DSP_TTL}" text)
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" text "${text}")

set(units "\nplug:input units:unit units:db .\nplug:output units:unit units:db .\n")
string(FIND "${text}" "${units}" found)
if (found EQUAL -1)
    string(APPEND text "${units}")
endif()

file(WRITE "${DSP_TTL}" "${text}")
