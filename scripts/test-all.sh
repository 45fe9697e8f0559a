#!/usr/bin/env bash
# Every test: set up, build, then run all test programs through ctest. Then the unit tests again,
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and short runs of the two fuzzers
# (docs/fuzzing.md). Each of the three trees is a build of its own.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
jobs="$(nproc)"

bash "$root/scripts/setup-debian.sh"
bash "$root/scripts/build.sh" "$build"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"

# A sanitizer finding fails the test that made it, with a symbolised stack trace.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Unit and engine tests under ASan (with LeakSanitizer) and UBSan, GCC, everything instrumented,
# JUCE too.
asan="$root/build-asan"
bash "$root/scripts/build.sh" "$asan" -DBRISVANE_SANITIZERS=address,undefined \
    -DBRISVANE_BUILD_BENCHMARKS=OFF -DBRISVANE_BUILD_TOOLS=OFF
ctest --test-dir "$asan" -L 'unit|engine' --output-on-failure --parallel "$jobs"

# The editor's window tests in the same tree, under Xvfb: they open and close the built module's
# editor in real windows, so a leak or a use after free on the way in or out fails the run. (The
# host is not built here; its screenshot command's tests skip.)
xvfb-run -a -s "-screen 0 1280x1024x24" "$asan/tests/brisvane-gui-tests" \
    --gtest_filter='HostedEditor*:HostScreenshotCommand*'

# libFuzzer on the state blob and on preset files: clang, ASan and UBSan, a bounded run each.
fuzz="$root/build-fuzz"
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$fuzz" -DBRISVANE_FUZZ=ON \
    -DBRISVANE_BUILD_TESTS=OFF -DBRISVANE_BUILD_BENCHMARKS=OFF -DBRISVANE_BUILD_TOOLS=OFF
ctest --test-dir "$fuzz" -L fuzz --output-on-failure --parallel "$jobs"

bash "$root/scripts/ci-reliability.sh"
