#!/usr/bin/env bash
# velctl.exe discover under Wine inside a private lab LAN (tests/lab/lab-run.sh): native
# velsim units answer in their own namespaces, and the Windows program must list exactly what
# the native velctl lists there. Wine's sockets are made by its server, so this test runs a
# wineserver of its own (own WINEPREFIX) started inside the lab's tool namespace; nothing of
# it runs in the machine's own namespace. Exit 77 when labs cannot be built here.
#   wine-velctl-lab.sh BUILD_MINGW
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
run=tests/lab/lab-run.sh
lab=${VEL_LAB_PREFIX:-velt}w
state=$build/lab-state
work=$(mktemp -d)
units=3

cleanup() {
    [[ -n ${LAB_TOOL_NS:-} ]] && ip netns exec "$LAB_TOOL_NS" env WINEPREFIX="$work/prefix" \
        wineserver -k 2>/dev/null || true
    jobs -p | xargs -r kill 2>/dev/null || true
    "$run" down "$lab" "$state" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

"$run" up "$lab" "$state" "$units" >/dev/null
# shellcheck source=/dev/null
source "$state/$lab.env"

echo demo1234 >"$work/password"
for i in $(seq 0 $((units - 1))); do
    kind=terminal
    ((i % 2)) && kind=central
    ip netns exec "${LAB_UNIT_NS[i]}" build/bin/velsim --address "${LAB_UNIT_IP[i]}" \
        --kind "$kind" --password-file "$work/password" --discovery bcast \
        --mac "00:1A:2B:00:77:0$i" --name "блок-$i" --timeout 120 >"$work/unit$i.log" 2>&1 &
done
for i in $(seq 0 $((units - 1))); do
    for _ in $(seq 100); do
        grep -q '^velsim: ready$' "$work/unit$i.log" && break
        sleep 0.1
    done
    grep -q '^velsim: ready$' "$work/unit$i.log" || { cat "$work/unit$i.log" && exit 1; }
done

expected=$(ip netns exec "$LAB_TOOL_NS" build/bin/velctl discover --seconds 2 | sort)
# A prefix of this test's own, copied from the session's: its wineserver starts in the lab.
cp -a "$WINEPREFIX" "$work/prefix"
found=$(ip netns exec "$LAB_TOOL_NS" env WINEPREFIX="$work/prefix" \
    wine "$build/bin/velctl.exe" discover --seconds 2 | tr -d '\r' | sort)

printf 'native velctl:\n%s\nvelctl.exe under Wine:\n%s\n' "$expected" "$found"
if (($(grep -c . <<<"$expected") != units)); then
    echo "wine-velctl-lab: the native velctl did not list the $units units" >&2
    exit 1
fi
if [[ $found != "$expected" ]]; then
    echo "wine-velctl-lab: velctl.exe listed other units than the native velctl" >&2
    exit 1
fi
echo "wine-velctl-lab: velctl.exe listed the lab's $units units as the native velctl did"
