#!/usr/bin/env bash
# Adds a deb-src twin of every configured Debian "deb" entry (deb822 sources), so that
# `apt-get source` can fetch the sources the Windows cross build compiles. Idempotent.
set -euo pipefail

twin=/etc/apt/sources.list.d/velconfig-deb-src.sources
sudo=()
((EUID == 0)) || sudo=(sudo)

[[ -e $twin ]] && exit 0
entries=$(awk '
    BEGIN { RS = ""; ORS = "\n\n" }
    /(^|\n)Types:[ \t]*deb[ \t]*(\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
        sub(/(^|\n)Types:[ \t]*deb[ \t]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
    }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
if [[ -z $entries ]]; then
    echo "add-deb-src: no deb822 Debian entry found in /etc/apt/sources.list.d/debian.sources" >&2
    exit 1
fi
printf '%s' "$entries" | "${sudo[@]}" tee "$twin" >/dev/null
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
