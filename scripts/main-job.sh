#!/usr/bin/env bash
# The main job: set up, build Release, install Brisvane.vst3 into ~/.vst3, then render the demo
# signal through the installed module with a factory preset and print its levels.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

bash "$root/scripts/setup-debian.sh"
bash "$root/scripts/build.sh" "$build" -DBRISVANE_VST3_INSTALL_DIR="$HOME/.vst3"
cmake --install "$build"

installed="$HOME/.vst3/Brisvane.vst3"
mkdir -p "$root/out"
"$build/tools/brisvane-host/brisvane-host" render "$installed" \
    --preset "Console Warm" --out "$root/out/demo-console-warm.wav"
