#!/usr/bin/env bash
# Every test: set up, build, then run all test programs through ctest.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

bash "$root/scripts/setup-debian.sh"
bash "$root/scripts/build.sh" "$build"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
