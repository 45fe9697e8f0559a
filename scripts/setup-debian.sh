#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Brisvane. Only missing packages
# are installed; needs root or sudo for that.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxtst-dev libasound2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
    clang-format
    clang libclang-rt-14-dev lld
    llvm # llvm-symbolizer: source lines in sanitizer and fuzzer reports
    python3-matplotlib python3-pil # the preset plots (scripts/make-plots.sh)
    lv2-dev liblilv-dev lilv-utils # the LV2 tests: lilv and its tools, serd for the Turtle files
    sordi # sord_validate, which lv2-dev's lv2_validate runs
    ardour jalv jackd2 # the LV2 in real hosts: Ardour's headless ardour7-lua, jalv on a dummy JACK
    dpkg-dev lintian # the package test: dpkg-shlibdeps for CPack, lintian
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
