#!/usr/bin/env bash
# Installs the Debian packages that velconfig needs to build, test and run its demo.
# Only missing packages are installed; nothing is fetched from outside Debian's archive.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format ccache
    # libraries
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-translations-l10n qtkeychain-qt6-dev
    libcurl4-openssl-dev libpcre2-dev libasio-dev libcpp-httplib-dev
    # Wine's free Tahoma, the face the windows' fixed layout is measured for
    fonts-wine
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev curl iproute2 util-linux procps python3 time
    # demo and screenshots
    xvfb xauth x11-apps
    # the Windows cross build (its libraries are built from Debian's sources) and Wine
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev wine wine64 xdotool xclip netpbm
    # the icon, the .deb (dpkg-dev above), the Windows ZIP and installer
    librsvg2-bin icoutils desktop-file-utils file zip unzip nsis
)

# apt-get source needs a deb-src entry beside each Debian entry.
"$(dirname "$0")"/add-deb-src.sh

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
    echo "install-deps: all packages present"
    exit 0
fi

sudo=()
((EUID == 0)) || sudo=(sudo)
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
