#!/usr/bin/env bash
# Regenerates the editor's five PNG images in resources/ with the procedural asset
# generator in tools/asset-gen (built in build-assets/, separate from the plug-in build).
# Extra arguments go to the generator, e.g. --previews /tmp/asset-previews.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-assets"

launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root/tools/asset-gen" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" > /dev/null
cmake --build "$build" --parallel "${JOBS:-4}"
"$build/brisvane-assetgen_artefacts/Release/brisvane-assetgen" "$root/resources" "$@"
