#!/usr/bin/env bash
# The reliability checks that need instrumented builds of their own (docs/reliability.md):
#   1. ThreadSanitizer (build-tsan): the engine's tests, the thread stress tests and the editor's
#      lifecycle under audio and automation threads. Any data race or lock-order report fails the
#      run.
#   2. AddressSanitizer with LeakSanitizer and UBSan (build-asan, shared with the state checks):
#      the editor's lifecycle, headless and in windows under Xvfb, hostile preset folders and
#      hostile parameter values. Any leak, use after free or undefined behaviour fails the run.
# The real-time checks (brisvane-realtime-tests) run with every other test in the plain tree.
# BRISVANE_TSAN_TREE and BRISVANE_ASAN_TREE choose other build folders for the two trees.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"

# Configures a tree once, the way scripts/build.sh does, but builds only the targets asked for.
configure() {
    local tree="$1"
    shift

    if [ -f "$tree/CMakeCache.txt" ]; then
        return
    fi

    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi

    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
}

step() {
    echo
    echo "=== ci-reliability: $* ==="
}

#-----------------------------------------------------------------------------------------------
step "ThreadSanitizer build"
tsan="${BRISVANE_TSAN_TREE:-$root/build-tsan}"
configure "$tsan" -DBRISVANE_SANITIZERS=thread -DBRISVANE_BUILD_BENCHMARKS=OFF -DBRISVANE_BUILD_TOOLS=OFF
cmake --build "$tsan" --target brisvane-unit-tests brisvane-engine-tests --parallel "$jobs"

step "ThreadSanitizer: the engine's tests, every variant of the chain (a plain dispatch, no ifunc)"
TSAN_OPTIONS="halt_on_error=1:exitcode=66" "$tsan/tests/engine/brisvane-engine-tests"

step "ThreadSanitizer: audio, message and state threads at once; the editor under load"
# Opening an editor under TSan takes seconds (it decodes its images), so the open/close test runs
# 10 cycles here instead of 200; the other threads still run against every one of them.
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=0:second_deadlock_stack=1:exitcode=66" \
BRISVANE_EDITOR_CYCLES=10 \
    "$tsan/tests/brisvane-unit-tests" \
    --gtest_filter='Host/ThreadStress.*:EditorUnderLoad.OpensAndClosesTwoHundredTimesWhileAudioAndAutomationRun:EditorUnderLoad.TheProcessorCanGoRightAfterItsEditor'

#-----------------------------------------------------------------------------------------------
step "AddressSanitizer build"
asan="${BRISVANE_ASAN_TREE:-$root/build-asan}"
configure "$asan" -DBRISVANE_SANITIZERS=address,undefined
cmake --build "$asan" --target brisvane-unit-tests brisvane-gui-tests --parallel "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

step "AddressSanitizer: the editor's lifecycle, hostile preset folders, hostile parameter values"
BRISVANE_EDITOR_CYCLES=200 \
    "$asan/tests/brisvane-unit-tests" \
    --gtest_filter='EditorUnderLoad.*:PresetFolder.*:*HostileParameterValue*:Host/ThreadStress.*'

step "AddressSanitizer: the editor in windows under Xvfb"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$asan/tests/brisvane-gui-tests" --gtest_filter='EditorWindowUnderLoad.*'

step "done"
