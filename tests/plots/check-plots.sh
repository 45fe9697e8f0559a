#!/usr/bin/env bash
# The preset plots from one build tree, for one preset into a temporary folder: the sheet, the
# family's overview and the table exist, are PNGs of a sensible size, and the table links the
# sheet. (The numbers behind them are tested where analyze makes them.)
# Usage: tests/plots/check-plots.sh BUILD_DIR
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-plots: $*" >&2
    exit 1
}

bash "$root/scripts/make-plots.sh" --build "$build" --out "$work/plots" --markdown "$work/presets.md" \
    --preset "Console Warm"

[ "$(ls "$work/plots" | tr '\n' ' ')" = "console-warm.png family-console.png " ] \
    || fail "expected the sheet and the family overview, got: $(ls "$work/plots")"

for png in "$work"/plots/*.png; do
    size=$(stat -c %s "$png")
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
    [ "$size" -ge 10000 ] && [ "$size" -le 400000 ] || fail "$png has $size bytes"
done

grep -qF "| 4 | Console Warm | Console | +4.0 dB | 25 % | -3.0 dB |" "$work/presets.md" \
    || fail "presets.md has no row for Console Warm: $(cat "$work/presets.md")"
grep -qF "[sheet](plots/console-warm.png)" "$work/presets.md" || fail "presets.md does not link the sheet"

# A name that is not in the table is refused, and nothing is drawn for it.
status=0
bash "$root/scripts/make-plots.sh" --build "$build" --out "$work/none" --markdown "$work/none.md" \
    --preset "No Such Preset" 2> "$work/error.txt" || status=$?
[ "$status" -eq 2 ] || fail "an unknown preset gave exit code $status"
grep -q 'no factory preset named "No Such Preset"' "$work/error.txt" || fail "unclear message: $(cat "$work/error.txt")"
[ ! -e "$work/none" ] || fail "an unknown preset still made $work/none"

echo "check-plots: ok"
