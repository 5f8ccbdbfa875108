#!/usr/bin/env bash
# Discovery at scale: UNITS simulated units (default 1000), all in one lab namespace, answer
# one `velctl discover` search; reports how many were listed within the search and when the
# last one appeared, then how soon the discovery listener notices a stop (bench_discovery_stop). Everything runs inside a private lab LAN (tests/lab/netns-lab) that is
# removed on exit; needs root.
#
#   scripts/bench-discovery.sh [BUILD_DIR]        (default: build)
#   Environment: UNITS (1000), SEARCH_SECONDS (2), MODE (ucast|bcast, default ucast),
#                LAB_PREFIX (velb), VELCTL and VELSIM (default BUILD_DIR/bin/...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
units=${UNITS:-1000}
seconds=${SEARCH_SECONDS:-2}
mode=${MODE:-ucast}
velctl=${VELCTL:-$build/bin/velctl}
velsim=${VELSIM:-$build/bin/velsim}
lab=$root/tests/lab/netns-lab
source "$root/scripts/common.sh"

[[ $EUID -eq 0 ]] || { echo "bench-discovery: needs root (network namespaces)" >&2; exit 2; }
for tool in "$velctl" "$velsim"; do
    [[ -x $tool ]] || { echo "bench-discovery: $tool is not built" >&2; exit 2; }
done

export LAB_PREFIX=${LAB_PREFIX:-velb}
LAB_STATE_DIR=$(mktemp -d)
export LAB_STATE_DIR
work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    "$lab" down >/dev/null 2>&1 || true
    rm -rf "$LAB_STATE_DIR" "$work"
}
trap cleanup EXIT

"$lab" up "$units" --one-ns >/dev/null
printf 'bench\n' >"$work/password"

# The units answer from every address of their namespace; --timeout bounds their life.
start_velsim "$work/velsim.log" ip netns exec "$LAB_PREFIX-u" "$velsim" \
    --password-file "$work/password" --all-addresses --discovery "$mode" --timeout 120
sim_pid=$VELSIM_PID

# Each line is stamped as it arrives; the search starts when velctl is launched.
start=$EPOCHREALTIME
set +e
ip netns exec "$LAB_PREFIX-a" timeout $((seconds + 20)) "$velctl" discover --seconds "$seconds" |
    while IFS= read -r line; do printf '%s\t%s\n' "$EPOCHREALTIME" "$line"; done >"$work/lines"
status=${PIPESTATUS[0]}
set -e
finish=$EPOCHREALTIME

listed=$(wc -l <"$work/lines")
unique=$(cut -f2,3 "$work/lines" | sort -u | wc -l)
last_ms=$(awk -F'\t' -v s="$start" 'END { if (NR) printf "%.1f", ($1 - s) * 1000; else print "-" }' \
    "$work/lines")
first_ms=$(awk -F'\t' -v s="$start" 'NR == 1 { printf "%.1f", ($1 - s) * 1000 }' "$work/lines")
total_ms=$(awk -v s="$start" -v f="$finish" 'BEGIN { printf "%.0f", (f - s) * 1000 }')
drops=$(ip netns exec "$LAB_PREFIX-a" nstat -saz UdpRcvbufErrors 2>/dev/null |
    awk '/UdpRcvbufErrors/ { print $2 }')

echo "units answering:     $units ($mode)"
echo "listed:              $listed lines, $unique distinct IP+MAC (velctl exit $status)"
echo "first / last listed: ${first_ms:--} ms / $last_ms ms after launch (search ${seconds}000 ms)"
echo "velctl ran:          $total_ms ms"
echo "receive drops:       ${drops:-unknown} (UdpRcvbufErrors in the tool namespace)"

stop_status=0
if [[ -x $build/bin/bench_discovery_stop ]]; then
    ip netns exec "$LAB_PREFIX-a" env VEL_LAB_ENV="$LAB_STATE_DIR/$LAB_PREFIX.env" \
        "$build/bin/bench_discovery_stop" || stop_status=$?
else
    echo "stop latency:        not measured ($build/bin/bench_discovery_stop is not built)"
fi
[[ $status -eq 0 && $unique -eq $units && $stop_status -eq 0 ]]
