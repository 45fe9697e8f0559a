# The plug-in: the shared-code target `Brisvane` (a static library that juce_add_plugin makes) and
# the two modules that wrap it, VST3 and LV2. It carries only what the module uses: no plug-in hosting, no
# audio-file formats, no modal loops. The tests and tools link the same sources built a second
# time with the settings they need (cmake/DevKit.cmake).

juce_add_plugin(Brisvane
    PRODUCT_NAME "Brisvane"
    COMPANY_NAME "Tovarin"
    COMPANY_WEBSITE "https://www.tovarin.audio"
    COMPANY_EMAIL ""
    BUNDLE_ID "audio.tovarin.brisvane"
    PLUGIN_MANUFACTURER_CODE TOVR
    PLUGIN_CODE Brsv
    VERSION ${PROJECT_VERSION}
    FORMATS VST3 LV2
    # The LV2 plug-in's identity: hosts save it in their sessions, so it never changes.
    LV2URI "https://www.tovarin.audio/plugins/brisvane"
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The plug-in's own code: every room but the engine, which is a library of its own.
file(GLOB_RECURSE BRISVANE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/source/state/*.cpp" "${PROJECT_SOURCE_DIR}/source/state/*.h"
    "${PROJECT_SOURCE_DIR}/source/presets/*.cpp" "${PROJECT_SOURCE_DIR}/source/presets/*.h"
    "${PROJECT_SOURCE_DIR}/source/editor/*.cpp" "${PROJECT_SOURCE_DIR}/source/editor/*.h"
    "${PROJECT_SOURCE_DIR}/source/plugin/*.cpp" "${PROJECT_SOURCE_DIR}/source/plugin/*.h")
# The LV2 module's entry point, its state filter and the factory presets it writes into its
# bundle belong to that module alone (below), and to the LV2 state fuzzer (cmake/Fuzzing.cmake).
set(BRISVANE_LV2_ENTRY "${PROJECT_SOURCE_DIR}/source/plugin/Lv2Entry.cpp"
                       "${PROJECT_SOURCE_DIR}/source/plugin/Lv2StateFilter.cpp"
                       "${PROJECT_SOURCE_DIR}/source/plugin/Lv2StateFilter.h"
                       "${PROJECT_SOURCE_DIR}/source/plugin/Lv2Presets.cpp"
                       "${PROJECT_SOURCE_DIR}/source/plugin/Lv2Presets.h")
list(REMOVE_ITEM BRISVANE_SOURCES ${BRISVANE_LV2_ENTRY})

# Our own warnings apply to our own files only, not to the JUCE module sources compiled beside them.
set_source_files_properties(${BRISVANE_SOURCES} ${BRISVANE_LV2_ENTRY} PROPERTIES COMPILE_OPTIONS "${BRISVANE_WARNINGS}")

# The five editor images, embedded as BinaryData in the order the editor's resource table lists
# them (emblem, wordmark, panel, knob strip, meter strip). They are made by tools/asset-gen and
# committed; nothing is generated at build time.
set(BRISVANE_RESOURCE_FILES "")
foreach (name IN ITEMS logo_tvj.png logo_tovarin.png panel_metal.png knob_strip.png vu_meter.png)
    list(APPEND BRISVANE_RESOURCE_FILES "${PROJECT_SOURCE_DIR}/resources/${name}")
endforeach()
juce_add_binary_data(BrisvaneAssets
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${BRISVANE_RESOURCE_FILES})

# The JUCE settings the plug-in's code is written for, wherever it is compiled.
set(BRISVANE_JUCE_SETTINGS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    # Keep the VST3 class IDs independent of any VST2 identity.
    JUCE_VST3_CAN_REPLACE_VST2=0
    # GPL-3.0-or-later lets the product drop JUCE's splash screen.
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Adds the plug-in's code, its images and the engine to a target that compiles JUCE's modules.
function(brisvane_add_plugin_code target)
    target_sources(${target} PRIVATE ${BRISVANE_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/source")
    target_compile_definitions(${target} PUBLIC ${BRISVANE_JUCE_SETTINGS} BRISVANE_VERSION="${PROJECT_VERSION}")
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
            juce::juce_gui_extra
        PUBLIC
            brisvane_engine
            BrisvaneAssets
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)
    brisvane_precompile_headers(${target})
endfunction()

brisvane_add_plugin_code(Brisvane)

# The module's C-level contract is its three VST3 entry points; everything else stays local, so
# nothing in it can clash with a host's own symbols.
target_link_options(Brisvane_VST3 PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map")
set_property(TARGET Brisvane_VST3 APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/vst3-exports.map")
brisvane_allow_sanitizer_runtime_from_host(Brisvane_VST3)

# The LV2 module (Brisvane.lv2, with the Turtle files JUCE's juce_lv2_helper writes after the
# link). Its C-level contract is LV2's two descriptor functions, and nothing else is exported.
# Both are our own (source/plugin/Lv2Entry.cpp): JUCE's are renamed where its client is compiled,
# and ours hand them on with the saved state's text checked (Lv2StateFilter.cpp), and with what
# JUCE needs filled in for hosts that do not give it.
get_target_property(_juce_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set_property(SOURCE "${_juce_module_path}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
             APPEND PROPERTY COMPILE_DEFINITIONS lv2_descriptor=juceLv2Descriptor lv2ui_descriptor=juceLv2UiDescriptor)
target_sources(Brisvane_LV2 PRIVATE ${BRISVANE_LV2_ENTRY})
# Debian's JUCE defines JucePlugin_LV2URI as the plug-in's name (a relative URI) before the
# generated JuceLV2Defines.h can give it LV2URI's value, so the value is given on the command line.
get_target_property(BRISVANE_LV2_URI Brisvane JUCE_LV2URI)
target_compile_definitions(Brisvane_LV2 PRIVATE "JucePlugin_LV2URI=\"${BRISVANE_LV2_URI}\"")
target_link_options(Brisvane_LV2 PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/lv2-exports.map")
set_property(TARGET Brisvane_LV2 APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/lv2-exports.map")
brisvane_allow_sanitizer_runtime_from_host(Brisvane_LV2)
# After JUCE's own step, which writes the Turtle files (and again whenever the script changes).
set_property(TARGET Brisvane_LV2 APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/Lv2Turtle.cmake")
add_custom_command(TARGET Brisvane_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_FILE_DIR:Brisvane_LV2>"
            -P "${PROJECT_SOURCE_DIR}/cmake/Lv2Turtle.cmake"
    VERBATIM)

# The bundle folder (Brisvane.vst3) that holds the module; JUCE puts the .so into
# Contents/x86_64-linux inside it.
set(BRISVANE_VST3_BUNDLE_GENEX "$<TARGET_FILE_DIR:Brisvane_VST3>/../.." CACHE INTERNAL "")
