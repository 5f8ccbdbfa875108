#!/usr/bin/env bash
# Read-out speed: whole-process time of `velctl read` against a simulated terminal unit on
# loopback, beside curl fetching the same two pages ("uiadvanced.html", then "status") from
# the same unit with the same authentication sequence (challenged first, then Basic).
# Runs are interleaved; reports the median of each and their ratio.
#
#   scripts/bench-read.sh [BUILD_DIR]        (default: build)
#   Environment: RUNS (200 of each), ADDRESS (127.0.89.1), VELCTL and VELSIM
#                (default BUILD_DIR/bin/...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-200}
address=${ADDRESS:-127.0.89.1}
velctl=${VELCTL:-$build/bin/velctl}
velsim=${VELSIM:-$build/bin/velsim}
source "$root/scripts/common.sh"

[[ $address == 127.* ]] || { echo "bench-read: loopback addresses only" >&2; exit 2; }
for tool in "$velctl" "$velsim" "$(command -v curl || echo curl)"; do
    [[ -x $tool ]] || { echo "bench-read: $tool is not there" >&2; exit 2; }
done

work=$(mktemp -d)
sim_pid=
cleanup() {
    if [[ -n $sim_pid ]]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A throwaway password, in files only: velctl reads it from one, curl from its config file.
password=bench$RANDOM$RANDOM
(umask 077 && printf '%s\n' "$password" >"$work/password")
cat >"$work/curl.conf" <<CONF
anyauth
user = ":$password"
silent
fail
noproxy = "*"
CONF

start_velsim "$work/velsim.log" "$velsim" --address "$address" --kind terminal \
    --password-file "$work/password" --timeout 600
sim_pid=$VELSIM_PID

base=http://$address:65480
velctl_read() { "$velctl" --password-file "$work/password" read "$address"; }
curl_read() { curl -K "$work/curl.conf" "$base/uiadvanced.html" "$base/status"; }

# Both must really read the unit before they are timed.
lines=$(velctl_read | wc -l)
[[ $lines -eq 63 ]] || { echo "bench-read: velctl read gave $lines lines" >&2; exit 1; }
grep -q 'ID 6' <<<"$(curl_read)" || { echo "bench-read: curl did not get the status page" >&2; exit 1; }

# Appends to the named array the microseconds one run of the command took.
time_into() {
    local -n times=$1
    shift
    local start=$EPOCHREALTIME
    "$@" >/dev/null || { echo "bench-read: $* failed" >&2; exit 1; }
    local end=$EPOCHREALTIME
    times+=($((${end/[.,]/} - ${start/[.,]/})))
}

velctl_times=()
curl_times=()
for ((i = 0; i < runs; i++)); do
    time_into velctl_times velctl_read
    time_into curl_times curl_read
done

velctl_median=$(printf '%s\n' "${velctl_times[@]}" | median)
curl_median=$(printf '%s\n' "${curl_times[@]}" | median)
ratio=$(awk -v a="$velctl_median" -v b="$curl_median" 'BEGIN {printf "%.2f", a / b}')

printf 'runs of each:  %d (interleaved)\n' "$runs"
printf 'velctl read:   median %.1f ms\n' "$(awk -v t="$velctl_median" 'BEGIN {print t / 1000}')"
printf 'curl (2 pages): median %.1f ms\n' "$(awk -v t="$curl_median" 'BEGIN {print t / 1000}')"
printf 'ratio:         %s (goal: at most 1.50)\n' "$ratio"
