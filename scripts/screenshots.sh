#!/usr/bin/env bash
# Pictures of the main window for docs/screenshots: disconnected, connected to a simulated
# terminal unit with the extended options, connected to a simulated central unit. The units
# (velsim) serve on loopback addresses 127.0.66.200 and .201 only.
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
ls docs/screenshots/main-*.png
