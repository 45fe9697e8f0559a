# BRISVANE_SANITIZERS selects an instrumented build for the whole tree, JUCE included:
#   -DBRISVANE_SANITIZERS=address,undefined   (AddressSanitizer with LeakSanitizer, and UBSan)
#   -DBRISVANE_SANITIZERS=thread              (ThreadSanitizer)
# Such a tree is built for its checks, not for speed. JUCE gives everything it compiles -O3 in
# Release builds, which makes an instrumented build several times slower to compile; configure
# these trees as RelWithDebInfo, which JUCE leaves alone, and they get BRISVANE_SANITIZER_FLAGS:
# -O1 (the level the sanitizers are tuned for) with line tables for the reports.
set(BRISVANE_SANITIZERS "" CACHE STRING "Comma-separated -fsanitize= list, or empty")
set(BRISVANE_SANITIZER_FLAGS "-O1 -gline-tables-only" CACHE STRING
    "Optimisation and debug flags of a RelWithDebInfo sanitizer tree")

if (BRISVANE_SANITIZERS)
    set(_san_flags -fsanitize=${BRISVANE_SANITIZERS} -fno-omit-frame-pointer)
    if (BRISVANE_SANITIZERS MATCHES "undefined")
        list(APPEND _san_flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_san_flags})
    add_link_options(-fsanitize=${BRISVANE_SANITIZERS})
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "${BRISVANE_SANITIZER_FLAGS} -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${BRISVANE_SANITIZER_FLAGS} -DNDEBUG")
    # lld links the large instrumented objects in seconds where GNU ld takes minutes.
    if (CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_link_options(-fuse-ld=lld)
    endif()

    message(STATUS "Brisvane: building with -fsanitize=${BRISVANE_SANITIZERS}")
endif()

# JUCE links plug-in modules with --no-undefined. Clang's sanitizer runtimes live in the program
# that loads the module (a test that hosts it), so an instrumented module has to leave their
# symbols undefined. Called once the module's target exists.
function(brisvane_allow_sanitizer_runtime_from_host target)
    if (BRISVANE_SANITIZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_link_options(${target} PRIVATE -Wl,-z,undefs)
    endif()
endfunction()

# Where instrumented code runs hot in the tests, -O1 keeps it quick at little cost to the build;
# the rest compiles at the tree's own level. Source properties belong to the folder whose targets
# compile the source, so they are set in every folder of the project once all have been read.
set(BRISVANE_SANITIZER_HOT_SOURCES "" CACHE STRING "Sources compiled at -O1 in a sanitizer tree")

function(_brisvane_mark_hot_sources)
    set(folders "${PROJECT_SOURCE_DIR}")
    set(pending "${PROJECT_SOURCE_DIR}")
    while (pending)
        list(POP_FRONT pending folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        list(APPEND pending ${children})
    endwhile()
    set_property(SOURCE ${BRISVANE_SANITIZER_HOT_SOURCES} DIRECTORY ${folders} APPEND PROPERTY COMPILE_OPTIONS -O1)
endfunction()

if (BRISVANE_SANITIZERS AND BRISVANE_SANITIZER_HOT_SOURCES)
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _brisvane_mark_hot_sources)
endif()
