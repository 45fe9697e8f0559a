# libFuzzer programs for the inputs that come from outside: the host's state blob, user preset
# files, and the LV2 module's state as an LV2 host restores it. Clang only, in an AddressSanitizer tree (which the tests share):
#   CC=clang CXX=clang++ cmake -S . -B build-asan -DBRISVANE_SANITIZERS=address,undefined -DBRISVANE_FUZZ=ON
# Everything in that tree, JUCE included, is also compiled with -fsanitize=fuzzer-no-link, so the
# fuzzers see into the parser and the parameter code; the fuzz programs alone link libFuzzer.
# Each is also a ctest test (label "fuzz") that runs a bounded number of inputs from its seed
# corpus in tests/fuzz/corpus/<target>. docs/fuzzing.md has the longer runs.

option(BRISVANE_FUZZ "Build the libFuzzer programs (needs clang)" OFF)
set(BRISVANE_FUZZ_RUNS 20000 CACHE STRING "Inputs the state and preset fuzz tests run under ctest")
set(BRISVANE_FUZZ_RUNS_LV2 10000 CACHE STRING "Inputs the LV2 state fuzz test runs under ctest")

if (NOT BRISVANE_FUZZ)
    return()
endif()

if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BRISVANE_FUZZ needs clang: configure a fresh tree with CC=clang CXX=clang++")
endif()

if (NOT BRISVANE_SANITIZERS STREQUAL "address,undefined")
    message(FATAL_ERROR "BRISVANE_FUZZ goes with -DBRISVANE_SANITIZERS=address,undefined")
endif()

add_compile_options(-fsanitize=fuzzer-no-link)
message(STATUS "Brisvane: with the fuzzers (libFuzzer)")

enable_testing()

# The targets need the devkit, which the top-level file defines after this include; so they
# are added once that file has been read.
function(brisvane_add_fuzz_targets)
    set(fuzz_dir "${PROJECT_SOURCE_DIR}/tests/fuzz")

    # What the programs share: libFuzzer's set-up, the processors and the checks.
    add_library(brisvane_fuzz_support STATIC "${fuzz_dir}/FuzzSupport.cpp" "${fuzz_dir}/FuzzSupport.h")
    target_include_directories(brisvane_fuzz_support PUBLIC "${fuzz_dir}")
    brisvane_link_devkit(brisvane_fuzz_support)
    target_compile_options(brisvane_fuzz_support PRIVATE ${BRISVANE_WARNINGS})

    foreach (target state preset lv2-state)
        set(runs ${BRISVANE_FUZZ_RUNS})
        set(seeds "${fuzz_dir}/corpus/${target}")
        if (target STREQUAL "state")
            set(source "${fuzz_dir}/StateFuzzer.cpp")
        elseif (target STREQUAL "preset")
            set(source "${fuzz_dir}/PresetFileFuzzer.cpp")
        else()
            # The state seeds whose first byte is odd mean the same XML to this program.
            set(source "${fuzz_dir}/Lv2StateFuzzer.cpp")
            set(runs ${BRISVANE_FUZZ_RUNS_LV2})
            list(APPEND seeds "${fuzz_dir}/corpus/state")
        endif()

        set(exe brisvane-fuzz-${target})
        add_executable(${exe} ${source})
        brisvane_link_devkit(${exe})
        target_link_libraries(${exe} PRIVATE brisvane_fuzz_support)
        target_compile_options(${exe} PRIVATE ${BRISVANE_WARNINGS})
        target_link_options(${exe} PRIVATE -fsanitize=fuzzer)

        # New inputs go to a scratch corpus in the build tree (the first folder), never into the
        # seeds; a crashing input is written beside it. A fixed seed keeps CI repeatable.
        set(work "${CMAKE_BINARY_DIR}/fuzz/${target}")
        file(MAKE_DIRECTORY "${work}/corpus")
        add_test(NAME fuzz-${target}
                 COMMAND ${exe} -runs=${runs} -seed=1 -max_len=4096 -timeout=10
                         -rss_limit_mb=2048 -print_final_stats=1 -dict=${fuzz_dir}/xml.dict
                         -artifact_prefix=${work}/ "${work}/corpus" ${seeds})
        set_tests_properties(fuzz-${target} PROPERTIES LABELS fuzz TIMEOUT 900)
    endforeach()

    # The LV2 module's restore, as the module has it: its entry point and state filter, and
    # JUCE's LV2 client compiled for the module's identity (cmake/Plugin.cmake renames JUCE's
    # descriptor functions there, for every target that compiles the file).
    get_target_property(juce_lv2_defines Brisvane JUCE_GENERATED_SOURCES_DIRECTORY)
    get_target_property(juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    target_sources(brisvane-fuzz-lv2-state PRIVATE ${BRISVANE_LV2_ENTRY}
                   "${juce_modules}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    target_include_directories(brisvane-fuzz-lv2-state PRIVATE "${juce_lv2_defines}")
    # LV2_SYMBOL_EXPORT carries extern "C" of its own in C++, and Lv2Entry.cpp writes it too;
    # clang says so, GCC (the module's compiler) does not.
    target_compile_options(brisvane-fuzz-lv2-state PRIVATE -Wno-duplicate-decl-specifier)
    target_compile_definitions(brisvane-fuzz-lv2-state PRIVATE
        JucePlugin_Build_LV2=1 "JucePlugin_LV2URI=\"${BRISVANE_LV2_URI}\"" "BRISVANE_LV2_URI=\"${BRISVANE_LV2_URI}\"")
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL brisvane_add_fuzz_targets)
