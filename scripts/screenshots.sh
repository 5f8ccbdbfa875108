#!/usr/bin/env bash
# Pictures of the windows for docs/screenshots: the main window disconnected, connected to a
# simulated terminal unit with the extended options, connected to a simulated central unit;
# the discovery window with two units on one address. The units (velsim) serve on loopback
# addresses 127.0.70.200 and .201 only; the discovery window's rows are added without a search.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build, configured with the debug preset)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset debug -B "$build" >/dev/null
fi
build=$(realpath "$build")
cmake --build "$build" --target main_form_screenshots velsim
mkdir -p docs/screenshots
# Offscreen rendering gives the window's client area without a desktop's frame.
QT_QPA_PLATFORM=offscreen \
    timeout 120 "$build/bin/main_form_screenshots" "$PWD/docs/screenshots"
ls docs/screenshots/*.png
