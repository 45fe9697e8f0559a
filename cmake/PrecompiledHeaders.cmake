# Precompiled JUCE headers for the project's own targets. Nearly every source of the plug-in and
# of the tests includes juce_audio_processors (and with it the GUI modules), which takes a few
# seconds to parse each time; parsed once per target instead, a clean build takes about a third
# less. (Pass CMAKE_DISABLE_PRECOMPILE_HEADERS=ON to build without them.)

set(BRISVANE_PRECOMPILED_JUCE_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_extra/juce_gui_extra.h>)

# JUCE's module sources set up their own macros before they include their headers, so they must
# not see the precompiled ones first. They are compiled into the plug-in's targets beside our
# sources, so they are marked once here.
file(GLOB_RECURSE _juce_module_sources "${JUCE_MODULES_DIR}/*.cpp")
set_source_files_properties(${_juce_module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

# brisvane_precompile_headers(<target> [<more headers>...]): the JUCE headers, and the ones named,
# precompiled for every C++ source of the target. Worth it for targets of many sources: making
# the precompiled header costs about as much as parsing it four times.
function(brisvane_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${BRISVANE_PRECOMPILED_JUCE_HEADERS} ${ARGN})
endfunction()

# brisvane_reuse_precompiled_headers(<target> <from>): the other target's precompiled headers, for
# a target compiled with the same flags (the test programs share the test helpers' one).
function(brisvane_reuse_precompiled_headers target from)
    target_precompile_headers(${target} REUSE_FROM ${from})
endfunction()
