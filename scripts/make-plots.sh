#!/usr/bin/env bash
# Regenerates the pictures of the factory presets from the built module: every preset measured
# with `brisvane-host analyze`, then drawn by tools/preset-plots/plot_presets.py into docs/plots/
# (a sheet per preset, an overview per family) with the table docs/presets.md. The same build
# gives the same bytes on every run.
# Usage: scripts/make-plots.sh [--build DIR] [--out DIR] [--markdown FILE] [--preset NAME]
#   --build     the build tree (default build/); its brisvane-host and Brisvane.vst3 are used
#   --out       where the PNGs go (default docs/plots)
#   --markdown  where the table goes (default docs/presets.md)
#   --preset    only this factory preset (its sheet, its family's overview and a one-row table)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
out="$root/docs/plots"
markdown="$root/docs/presets.md"
only=""

while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --out) out="$2"; shift 2 ;;
        --markdown) markdown="$2"; shift 2 ;;
        --preset) only="$2"; shift 2 ;;
        *) echo "make-plots: unknown argument $1 (see the top of $0)" >&2; exit 2 ;;
    esac
done

host="$build/tools/brisvane-host/brisvane-host"
bundle="$(find "$build/Brisvane_artefacts" -maxdepth 3 -name Brisvane.vst3 -type d 2>/dev/null | sort | head -n 1)"
python=/usr/bin/python3 # Debian's, with python3-matplotlib

if [ ! -x "$host" ] || [ -z "$bundle" ]; then
    echo "make-plots: no brisvane-host or Brisvane.vst3 in $build (build it first: bash scripts/build.sh)" >&2
    exit 1
fi

if ! "$python" -c "import matplotlib" 2>/dev/null; then
    echo "make-plots: $python has no matplotlib (bash scripts/setup-debian.sh installs python3-matplotlib)" >&2
    exit 1
fi

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# The factory table as the host lists it ("  4  Console Warm          input ..."), as row<TAB>name.
"$host" presets | sed -E 's/^ *([0-9]+)  (.*[^ ]) +input .*$/\1\t\2/' > "$data/presets.tsv"

found=0
while IFS=$'\t' read -r row name; do
    if [ -n "$only" ] && [ "$name" != "$only" ]; then
        continue
    fi
    "$host" analyze "$bundle" --preset "$name" --out "$data/$row" > "$data/$row.log" \
        || { cat "$data/$row.log" >&2; exit 1; }
    found=$((found + 1))
done < "$data/presets.tsv"

if [ "$found" -eq 0 ]; then
    echo "make-plots: no factory preset named \"$only\" (brisvane-host presets lists them)" >&2
    exit 2
fi

# The font cache and settings of a run of its own, so nothing from the user's matplotlib set-up
# reaches the pictures.
MPLCONFIGDIR="$data/matplotlib" "$python" "$root/tools/preset-plots/plot_presets.py" "$data" \
    --out "$out" --markdown "$markdown"
echo "make-plots: $found preset(s) into $out and $markdown"
