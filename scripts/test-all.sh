#!/usr/bin/env bash
# Every test. After the set-up and the format check, three build trees (docs/testing.md):
#   build       the plain Release tree (GCC), the main job's tree with the developer programs
#               turned on: every test program, the benchmarks and the tools; all of ctest runs here.
#   build-asan  Clang with AddressSanitizer, LeakSanitizer and UBSan, and the three fuzzers: the
#               engine, unit and thread tests, the editor's window tests and short fuzz runs.
#   build-tsan  Clang with ThreadSanitizer: only the thread tests and what they link.
# Each test runs once in each tree that runs it. BRISVANE_ASAN_TREE and BRISVANE_TSAN_TREE choose
# other folders for the two instrumented trees.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
started=$SECONDS

stage() {
    echo
    echo "=== test-all: $* ($((SECONDS - started)) s) ==="
}

stage "set-up"
bash "$root/scripts/setup-debian.sh"

stage "format"
bash "$root/scripts/check-format.sh"

#-----------------------------------------------------------------------------------------------
stage "plain tree: build"
plain="$root/build"
bash "$root/scripts/build.sh" "$plain" \
    -DBRISVANE_BUILD_TESTS=ON -DBRISVANE_BUILD_BENCHMARKS=ON -DBRISVANE_BUILD_GALLERY=ON

stage "plain tree: every test"
ctest --test-dir "$plain" --output-on-failure --parallel "$jobs"

#-----------------------------------------------------------------------------------------------
# A sanitizer finding fails the test that made it, with a symbolised stack trace.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# JUCE at -O0 builds several times faster instrumented. What the tests spend their time in stays
# at -O1: JUCE's image decoding and drawing, strings and zlib, and the engine with its tests,
# which push millions of samples through the chain.
juce=/usr/share/juce/modules
asan_hot="$juce/juce_core/juce_core.cpp;$juce/juce_graphics/juce_graphics.cpp"
for source in "$root"/source/engine/*.cpp "$root"/tests/engine/*.cpp; do
    asan_hot="$asan_hot;$source"
done

stage "AddressSanitizer tree: build"
asan="${BRISVANE_ASAN_TREE:-$root/build-asan}"
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$asan" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISVANE_SANITIZERS=address,undefined -DBRISVANE_FUZZ=ON \
    "-DBRISVANE_SANITIZER_FLAGS=-O0 -gline-tables-only" "-DBRISVANE_SANITIZER_HOT_SOURCES=$asan_hot" \
    -DBRISVANE_BUILD_TESTS=ON -DBRISVANE_BUILD_TOOLS=OFF \
    -- brisvane-engine-tests brisvane-unit-tests brisvane-thread-tests brisvane-gui-tests \
       brisvane-fuzz-state brisvane-fuzz-preset brisvane-fuzz-lv2-state

stage "AddressSanitizer tree: engine, unit and thread tests, fuzz runs"
ctest --test-dir "$asan" -L '^(engine|unit|threads|fuzz)$' --output-on-failure --parallel "$jobs"

stage "AddressSanitizer tree: the built module's editor in windows under Xvfb"
xvfb-run -a -s "-screen 0 1280x1024x24" "$asan/tests/brisvane-gui-tests" \
    --gtest_filter='HostedEditor*:EditorWindowUnderLoad.*'

#-----------------------------------------------------------------------------------------------
stage "ThreadSanitizer tree: build"
tsan="${BRISVANE_TSAN_TREE:-$root/build-tsan}"
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$tsan" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISVANE_SANITIZERS=thread \
    -DBRISVANE_BUILD_TESTS=ON -DBRISVANE_BUILD_TOOLS=OFF \
    -- brisvane-thread-tests

stage "ThreadSanitizer tree: audio, message and state threads at once; the editor under load"
# Opening an editor under TSan takes a while (it decodes its images), so the open/close test
# runs 10 cycles here instead of 200; the other threads still run against every one of them.
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=0:second_deadlock_stack=1:exitcode=66" \
BRISVANE_EDITOR_CYCLES=10 \
    "$tsan/tests/brisvane-thread-tests"

stage "done"
