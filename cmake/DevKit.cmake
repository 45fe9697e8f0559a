# brisvane_devkit: the plug-in's code once more, with JUCE's modules compiled for the programs that
# are not the plug-in: the tests, the command-line host, the benchmarks and the fuzzers. They need
# what the shipped module must not carry: JUCE's VST3 hosting (to load the built module as a host
# does), the audio-file formats (to read and write WAV files) and modal loops (to pump the message
# loop while a test waits). The sources are the module's, so these programs run the code that
# ships; only JUCE around it has more in it.

add_library(brisvane_devkit STATIC)
brisvane_add_plugin_code(brisvane_devkit)
# juce_add_plugin links the system's image libraries (Debian's JUCE decodes PNG with them); a plain
# library has to ask for them.
target_link_libraries(brisvane_devkit PRIVATE juce::juce_audio_formats juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# What juce_add_plugin gives the plug-in's own code, so both builds see the same identity
# (JucePlugin_Name and the rest) and the same module settings.
target_compile_definitions(brisvane_devkit PUBLIC
    "$<FILTER:$<TARGET_PROPERTY:Brisvane,INTERFACE_COMPILE_DEFINITIONS>,INCLUDE,^JucePlugin_|^JUCE_STANDALONE_APPLICATION=|^JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=|DEBUG=1$>"
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    JUCE_MODULE_AVAILABLE_juce_gui_extra=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1)

# The settings only these programs need. (Debian's JUCE has no LADSPA header and no FLAC or Ogg
# sources, so those stay off.)
target_compile_definitions(brisvane_devkit PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_MODAL_LOOPS_PERMITTED=1)

# Links a test or tool program with the devkit. The JUCE headers come through the devkit's
# include directories; its modules are not compiled a third time.
function(brisvane_link_devkit target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:brisvane_devkit,INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE brisvane_devkit)
endfunction()
