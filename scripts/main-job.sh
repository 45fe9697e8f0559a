#!/usr/bin/env bash
# The main job: set up, build Release (the two plug-in modules and brisvane-host; no test,
# benchmark or other developer program), install the plug-in per user (Brisvane.vst3 into ~/.vst3
# and Brisvane.lv2 into ~/.lv2), then render the demo signal through the installed VST3 module
# with a factory preset and print its levels.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

bash "$root/scripts/setup-debian.sh"
# Only what ships, and what the install and the render below need, even in a tree the test command
# configured with its tests on.
bash "$root/scripts/build.sh" "$build" -- Brisvane_VST3 Brisvane_LV2 brisvane-host brisvane_docs

# `cmake --install` lays the bundles out under a prefix (lib/vst3, lib/lv2); the per-user folders
# have no prefix of that shape, so the bundles are installed into a staging prefix and each
# replaces the one in the user's folder whole, leaving no file of an older version inside it.
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" >/dev/null

for bundle in vst3/Brisvane.vst3 lv2/Brisvane.lv2; do
    folder="$HOME/.${bundle%%/*}"
    mkdir -p "$folder"
    rm -rf "${folder:?}/${bundle#*/}"
    cp -R "$stage/lib/$bundle" "$folder/"
    echo "main job: installed $folder/${bundle#*/}"
done

installed="$HOME/.vst3/Brisvane.vst3"
mkdir -p "$root/out"
"$build/tools/brisvane-host/brisvane-host" render "$installed" \
    --preset "Console Warm" --out "$root/out/demo-console-warm.wav"
