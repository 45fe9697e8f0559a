#!/usr/bin/env bash
# Every test: set up, build, then run all test programs through ctest.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

bash "$root/scripts/setup-debian.sh"
bash "$root/scripts/build.sh" "$build"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

# The sanitizer tree (AddressSanitizer with LeakSanitizer, and UBSan). The editor's window tests
# open and close the built module's editor in real windows, so they run there too, under Xvfb:
# any leak or use after free on the way in or out of an editor fails the run.
asan="$root/build-asan"
bash "$root/scripts/build.sh" "$asan" -DBRISVANE_SANITIZERS=address,undefined
ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$asan/tests/brisvane-gui-tests" \
    --gtest_filter='HostedEditor*:HostScreenshotCommand*'

bash "$root/scripts/ci-reliability.sh"
