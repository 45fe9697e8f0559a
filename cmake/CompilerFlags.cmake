# Language level and compiler flags shared by every target.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if (NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# The audio path fuses multiply-adds only where the code says so (std::fma). Keep the compiler
# from contracting anything else, so results depend on neither the flags nor the CPU.
add_compile_options(-ffp-contract=off)

# Warnings for the project's own files (JUCE's module sources keep JUCE's own set).
set(BRISVANE_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wunused)
