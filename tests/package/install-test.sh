#!/usr/bin/env bash
# `cmake --install` of the built tree: the conventional folders under the prefix, through a
# prefix and through DESTDIR, and a second install over an older one leaves exactly the files
# of the new bundles (none of the old ones inside them).
# Usage: install-test.sh BUILD_DIR LV2_URI
set -euo pipefail

build="$1"
uri="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "install-test: $*" >&2
    exit 1
}

# The files of a folder, relative to it, one a line.
files_of() { (cd "$1" && find . -type f | LC_ALL=C sort); }

vst3_built="$build/Brisvane_artefacts/Release/VST3/Brisvane.vst3"
lv2_built="$build/Brisvane_artefacts/Release/LV2/Brisvane.lv2"

check_layout() {
    local root="$1"
    [ "$(files_of "$root/lib/vst3/Brisvane.vst3")" = "$(files_of "$vst3_built")" ] ||
        fail "$root/lib/vst3/Brisvane.vst3 differs from the built bundle: $(files_of "$root/lib/vst3/Brisvane.vst3")"
    [ "$(files_of "$root/lib/lv2/Brisvane.lv2")" = "$(files_of "$lv2_built")" ] ||
        fail "$root/lib/lv2/Brisvane.lv2 differs from the built bundle: $(files_of "$root/lib/lv2/Brisvane.lv2")"
    cmp -s "$root/lib/lv2/Brisvane.lv2/libBrisvane.so" "$lv2_built/libBrisvane.so" || fail "the LV2 module is not the built one"
    [ -x "$root/bin/brisvane-host" ] || fail "no $root/bin/brisvane-host"
    for doc in share/doc/brisvane/README.md share/doc/brisvane/copyright share/doc/brisvane/changelog.gz \
               share/man/man1/brisvane-host.1.gz; do
        [ -f "$root/$doc" ] || fail "no $root/$doc"
    done
}

# A prefix, as `--prefix /usr` gives it.
prefix="$work/prefix/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
check_layout "$prefix"

# An older install: a module file of another name, a Turtle file the new bundle no longer has.
touch "$prefix/lib/vst3/Brisvane.vst3/Contents/x86_64-linux/Brisvane-old.so" \
      "$prefix/lib/lv2/Brisvane.lv2/presets-old.ttl"
cmake --install "$build" --prefix "$prefix" >/dev/null
check_layout "$prefix"

# DESTDIR, as packagers stage an install.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
check_layout "$work/stage/usr"

# Hosts find both formats there: the VST3 through JUCE's hosting, the LV2 through lilv.
"$prefix/bin/brisvane-host" info "$prefix/lib/vst3/Brisvane.vst3" | grep -q "Tovarin" ||
    fail "brisvane-host cannot load the installed VST3"
[ "$(LV2_PATH="$prefix/lib/lv2" lv2ls)" = "$uri" ] || fail "lv2ls does not list $uri from the installed LV2"

echo "install-test: both bundles, the host and the documents in their folders; reinstalling leaves one clean copy"
