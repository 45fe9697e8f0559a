# The plug-in: one shared-code target (`Brisvane`, a static library that juce_add_plugin makes)
# holding all of the system's code, and the VST3 module that wraps it. The tests, the benchmarks
# and the command-line host link the same shared-code target, so they run exactly the code that
# ships.

juce_add_plugin(Brisvane
    PRODUCT_NAME "Brisvane"
    COMPANY_NAME "Tovarin"
    COMPANY_WEBSITE "https://www.tovarin.audio"
    COMPANY_EMAIL ""
    BUNDLE_ID "audio.tovarin.brisvane"
    PLUGIN_MANUFACTURER_CODE TOVR
    PLUGIN_CODE Brsv
    VERSION 1.2.0
    FORMATS VST3
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE BRISVANE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.h")
# The engine is a library of its own (source/engine/CMakeLists.txt), compiled without JUCE.
list(FILTER BRISVANE_SOURCES EXCLUDE REGEX "/source/engine/")
target_sources(Brisvane PRIVATE ${BRISVANE_SOURCES})
target_link_libraries(Brisvane PUBLIC brisvane_engine)

target_include_directories(Brisvane PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
# Our own warnings apply to our own files only, not to the JUCE module sources compiled here.
set_source_files_properties(${BRISVANE_SOURCES} PROPERTIES COMPILE_OPTIONS "${BRISVANE_WARNINGS}")

# The five editor images, embedded as BinaryData in the order the editor's resource table lists
# them (emblem, wordmark, panel, knob strip, meter strip). They are made by tools/asset-gen and
# committed; nothing is generated at build time.
set(BRISVANE_RESOURCE_FILES "")
foreach (name IN ITEMS logo_tvj.png logo_tovarin.png panel_metal.png knob_strip.png vu_meter.png)
    list(APPEND BRISVANE_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/${name}")
endforeach()
juce_add_binary_data(BrisvaneAssets
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${BRISVANE_RESOURCE_FILES})
target_link_libraries(Brisvane PUBLIC BrisvaneAssets)

# Module configuration. These are PUBLIC so that every consumer of the shared code (the VST3
# wrapper, tests, benchmarks, host) sees the same JUCE configuration it was compiled with.
target_compile_definitions(Brisvane PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    # Keep the VST3 class IDs independent of any VST2 identity.
    JUCE_VST3_CAN_REPLACE_VST2=0
    # GPL-3.0-or-later lets the product drop JUCE's splash screen.
    JUCE_DISPLAY_SPLASH_SCREEN=0
    # The tests and the command-line host load the built module through JUCE's VST3 hosting,
    # and they link this same shared code, so the hosting code is compiled in here. The plug-in
    # never uses it.
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    # Test programs pump the message loop (runDispatchLoopUntil); the plug-in itself runs no
    # modal loop.
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(Brisvane
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The module's C-level contract is its three VST3 entry points; everything else stays local, so
# nothing in it can clash with a host's own symbols.
target_link_options(Brisvane_VST3 PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/vst3-exports.map")
set_property(TARGET Brisvane_VST3 APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/vst3-exports.map")

# The consumers of the shared code need the module headers without compiling the modules again
# (that would duplicate every JUCE symbol). This is the same trick JUCE uses for its wrappers.
function(brisvane_link_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Brisvane,INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE Brisvane)
endfunction()

# The bundle folder (Brisvane.vst3) that holds the module; JUCE puts the .so into
# Contents/x86_64-linux inside it.
set(BRISVANE_VST3_BUNDLE_GENEX "$<TARGET_FILE_DIR:Brisvane_VST3>/../.." CACHE INTERNAL "")

# `cmake --install <build>` puts the bundle into the user's VST3 folder (override with
# -DBRISVANE_VST3_INSTALL_DIR=...).
set(BRISVANE_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where `cmake --install` puts Brisvane.vst3")
install(DIRECTORY "${BRISVANE_VST3_BUNDLE_GENEX}/"
        DESTINATION "${BRISVANE_VST3_INSTALL_DIR}/Brisvane.vst3"
        USE_SOURCE_PERMISSIONS)
