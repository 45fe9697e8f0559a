# The plug-in: the shared-code target `Brisvane` (a static library that juce_add_plugin makes) and
# the VST3 module that wraps it. It carries only what the module uses: no plug-in hosting, no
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
    FORMATS VST3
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

# Our own warnings apply to our own files only, not to the JUCE module sources compiled beside them.
set_source_files_properties(${BRISVANE_SOURCES} PROPERTIES COMPILE_OPTIONS "${BRISVANE_WARNINGS}")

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

# The bundle folder (Brisvane.vst3) that holds the module; JUCE puts the .so into
# Contents/x86_64-linux inside it.
set(BRISVANE_VST3_BUNDLE_GENEX "$<TARGET_FILE_DIR:Brisvane_VST3>/../.." CACHE INTERNAL "")

# `cmake --install <build>` puts the bundle into the user's VST3 folder (override with
# -DBRISVANE_VST3_INSTALL_DIR=...).
set(BRISVANE_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where `cmake --install` puts Brisvane.vst3")
install(DIRECTORY "${BRISVANE_VST3_BUNDLE_GENEX}/"
        DESTINATION "${BRISVANE_VST3_INSTALL_DIR}/Brisvane.vst3"
        USE_SOURCE_PERMISSIONS)
