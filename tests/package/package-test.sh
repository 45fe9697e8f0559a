#!/usr/bin/env bash
# The Debian package: CPack makes brisvane_<version>_amd64.deb from the built tree; its contents
# (dpkg-deb -c) and dependencies are checked, lintian finds nothing to report, and the package
# unpacked into a temporary root (dpkg-deb -x) loads in both formats: the VST3 through the
# integration tests' JUCE hosting and the LV2 through their lilv host, each against the built
# module's own sound, and through lilv's tools.
# Usage: package-test.sh BUILD_DIR VERSION LV2_URI INTEGRATION_TESTS
set -euo pipefail

build="$1"
version="$2"
uri="$3"
tests="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "package-test: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
deb="$work/out/brisvane_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"

# Contents: everything under /usr, and what must be there.
contents="$(dpkg-deb -c "$deb" | awk '{ print $6 }')"
outside="$(grep -v '^\./usr/\{0,1\}' <<<"$contents" | grep -v '^\./$' || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
for path in \
    ./usr/lib/vst3/Brisvane.vst3/Contents/x86_64-linux/Brisvane.so \
    ./usr/lib/lv2/Brisvane.lv2/manifest.ttl ./usr/lib/lv2/Brisvane.lv2/dsp.ttl \
    ./usr/lib/lv2/Brisvane.lv2/ui.ttl ./usr/lib/lv2/Brisvane.lv2/libBrisvane.so \
    ./usr/bin/brisvane-host ./usr/share/man/man1/brisvane-host.1.gz \
    ./usr/share/doc/brisvane/README.md ./usr/share/doc/brisvane/copyright \
    ./usr/share/doc/brisvane/changelog.gz; do
    grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done

# Dependencies: the libraries the binaries link (dpkg-shlibdeps) and the X libraries JUCE opens.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libc6 libstdc++6 libfreetype6 libx11-6; do
    grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# lintian: no error and no warning (as root it says so on stderr; that is not a finding).
lintian --fail-on error,warning "$deb" || fail "lintian reports the findings above"

# Unpacked into a temporary root, both formats load and sound exactly as the built modules.
root="$work/root"
dpkg-deb -x "$deb" "$root"
BRISVANE_TEST_VST3_BUNDLE="$root/usr/lib/vst3/Brisvane.vst3" \
BRISVANE_TEST_LV2_BUNDLE="$root/usr/lib/lv2/Brisvane.lv2" \
    "$tests" --gtest_brief=1 \
    --gtest_filter='ModuleExports.*:ModuleContract.*:Lv2Bundle.*:Lv2Tools.*:Settings/Lv2AgainstVst3.*' ||
    fail "the unpacked package's modules do not pass the hosting tests"
"$root/usr/bin/brisvane-host" info "$root/usr/lib/vst3/Brisvane.vst3" >/dev/null ||
    fail "the packaged brisvane-host cannot load the packaged VST3"
[ "$(LV2_PATH="$root/usr/lib/lv2" lv2ls)" = "$uri" ] || fail "lv2ls does not list $uri from the package"

echo "package-test: $(basename "$deb") ($(stat -c %s "$deb") bytes) is lintian-clean and both formats load from it"
