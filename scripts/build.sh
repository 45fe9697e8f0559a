#!/usr/bin/env bash
# Configures and builds one tree.
# Usage: scripts/build.sh BUILD_DIR [extra CMake arguments...] [-- targets...]
# Without targets it builds everything. CMake arguments apply when the tree is first configured
# (a later -D... wins over the default Release build type).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

cmake_args=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then
        shift
        targets=("$@")
        break
    fi
    cmake_args+=("$1")
    shift
done

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

generator=()
if command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${cmake_args[@]}"
else
    cmake -S "$root" -B "$build" "${cmake_args[@]}"
fi

if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
else
    cmake --build "$build" --parallel "$(nproc)"
fi
