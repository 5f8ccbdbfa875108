#!/usr/bin/env bash
# The Windows build and its tests in one command: builds the dependencies for mingw-w64 (once
# per machine, cached outside the clone), cross-builds every program and test into
# build-mingw/ (build-mingw/bin/ holds the programs with every DLL they load), then runs under
# Wine the unit tests, velctl.exe against native velsim units on loopback and velctl.exe
# discover inside a private lab.
#   windows-cross.sh [--build-only] [--with-windows]
#   --with-windows  also Qt 6 for mingw (about 30 min of build on 2 cores, once per machine),
#                   velconfig.exe and the window tests that start no unit, the configurator
#                   driven under Wine and Xvfb, and the release: build-mingw/dist/ gets the ZIP
#                   and the installer (scripts/package-windows.sh), which are then installed,
#                   run and uninstalled under Wine (scripts/wine-installer-test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-mingw
build_only=0 windows=0
for option in "$@"; do
    case $option in
    --build-only) build_only=1 ;;
    --with-windows) windows=1 ;;
    *) echo "usage: $0 [--build-only] [--with-windows]" >&2 && exit 2 ;;
    esac
done
start=$(date +%s)
step() { printf '\n==== windows: %s (%ds)\n' "$*" $(($(date +%s) - start)); }

step "dependencies for mingw-w64"
deps=(pcre2 curl googletest httplib asio)
((windows)) && deps+=(qt)
roots=()
while IFS='=' read -r _ path; do
    roots+=("$path")
done < <(nice -n 10 ./scripts/windows-deps.sh "${deps[@]}")
VEL_MINGW_ROOTS=$(IFS=';' && echo "${roots[*]}")
export VEL_MINGW_ROOTS

step "cross build"
gui=OFF
((windows)) && gui=ON
cmake --preset mingw -DVEL_MINGW_ROOTS="$VEL_MINGW_ROOTS" -DVEL_BUILD_GUI=$gui \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build --preset mingw
if ((windows)); then
    step "ZIP and installer"
    ./scripts/package-windows.sh "$build"
fi
((build_only)) && exit 0

# shellcheck source=scripts/wine-session.sh
source scripts/wine-session.sh
wine_session_env "$build"
trap wine_session_stop EXIT
step "Wine prefix and server"
wine_session_start

step "unit tests under Wine"
ctest --preset mingw -j2

step "velctl.exe against native units on loopback"
./scripts/wine-velctl-loopback.sh "$build"

step "velctl.exe discover in a private lab"
./scripts/wine-velctl-lab.sh "$build"

if ((windows)); then
    step "velconfig.exe driven under Wine and Xvfb"
    ./scripts/wine-velconfig-drive.sh "$build"

    step "installer, uninstaller and ZIP under Wine"
    ./scripts/wine-installer-test.sh "$build"
    ./scripts/wine-caption-dpi.sh "$build" # captions and scale at 96, 120, 144 DPI
fi

step "Windows build and tests passed"
