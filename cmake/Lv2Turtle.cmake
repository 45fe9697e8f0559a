# Run after JUCE's juce_lv2_helper has written the LV2 bundle's Turtle files:
#   cmake -DBUNDLE=<bundle folder> -P Lv2Turtle.cmake
# What JUCE 7 writes, made what LV2's schema (lv2_validate) and hosts expect:
#   - manifest.ttl lists the plug-in's single host program, which has no name, as a preset;
#     hosts would offer an unnamed preset that restores nothing, so it goes. (The factory presets
#     are listed beside it by the module itself, source/plugin/Lv2Presets.cpp.)
#   - dsp.ttl: an empty e-mail is written as `foaf:mbox <>`, a relative IRI that hosts resolve to
#     the file itself: dropped. The plug-in is a bare lv2:Plugin: it becomes a
#     lv2:SimulatorPlugin (an emulation of analogue equipment), and a doap:Project, which is
#     what doap:maintainer and doap:release describe, with its licence. Ranges written as
#     integers ("lv2:maximum 24") become the floats LV2 reads them as. The bypass parameter's
#     lv2:enumeration and lv2:toggled are port properties, and it is no port: its "Off"/"On"
#     scale points stay. Input and Output get the unit the VST3 shows ("dB").
#   - dsp.ttl: the two atom ports become connection-optional: the module's entry point
#     (source/plugin/Lv2Entry.cpp) stands in for a port the host leaves unconnected.
#   - ui.ttl: ui:noUserResize is a feature and not extension data, opts:interface extension
#     data and not a feature, and ui:resize is deprecated; each stays only where it belongs.
set(MANIFEST_TTL "${BUNDLE}/manifest.ttl")
file(READ "${MANIFEST_TTL}" manifest)
string(REGEX REPLACE "\n<[^>\n]*:preset1>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state [^\n]*\n"
       "" manifest "${manifest}")
file(WRITE "${MANIFEST_TTL}" "${manifest}")

set(DSP_TTL "${BUNDLE}/dsp.ttl")
file(READ "${DSP_TTL}" text)
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" text "${text}")

string(REPLACE "\ta lv2:Plugin ;\n\tdoap:name"
       "\ta lv2:Plugin , lv2:SimulatorPlugin , doap:Project ;\n\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n\tdoap:name"
       text "${text}")
string(REGEX REPLACE "((lv2:default|lv2:minimum|lv2:maximum|rdf:value) -?[0-9]+)[ \t]*([;.]\n)" "\\1.0 \\3" text "${text}")
string(REPLACE "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "" text "${text}")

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

set(UI_TTL "${BUNDLE}/ui.ttl")
file(READ "${UI_TTL}" text)
string(REPLACE "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n" "\t\topts:interface ;\n" text "${text}")
string(REPLACE "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;\n" "\t\tui:noUserResize ,\n\t\topts:options ;\n" text "${text}")
file(WRITE "${UI_TTL}" "${text}")
