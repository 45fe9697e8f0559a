# Third-party packages, all from Debian: JUCE 7.0.5 (juce-modules-source), GoogleTest and
# Google Benchmark.

find_package(JUCE 7.0.5 CONFIG REQUIRED)

if (BRISVANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()

if (BRISVANE_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()

find_package(Threads REQUIRED)
