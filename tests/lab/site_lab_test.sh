#!/usr/bin/env bash
# velctl plan's MAC check and inventory's search target, inside a private lab LAN (discovery
# never leaves a lab). Runs in the lab's tool namespace; the simulated units run in two unit
# namespaces, a third unit namespace has none.
#   site_lab_test.sh LAB_ENV_FILE VELCTL VELSIM
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
source "$1"
velctl=$2 velsim=$3
[[ ${#LAB_UNIT_NS[@]} -ge 3 ]] || { echo "needs a lab of three units" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(umask 077 && echo secret12 >"$work/password")
# start_unit NAME K MAC [OPTION...]: velsim as a unit in lab namespace K, answering searches.
start_unit() {
    local name=$1 k=$2 mac=$3
    shift 3
    start_velsim "$work/log-$name" ip netns exec "${LAB_UNIT_NS[$k]}" "$velsim" --all-addresses \
        --discovery bcast --mac "$mac" --password-file "$work/password" \
        --post-log "$work/posts-$name" --timeout 60 "$@" || fail "unit $name did not start"
    pids+=("$VELSIM_PID")
}
start_unit a 0 00:1A:2B:00:00:11
start_unit b 1 00:1A:2B:00:00:22
# A second unit claims b's address: the search hears it answered by two MACs.
start_unit b2 1 00:1A:2B:00:00:23 --http-port 8080
a=${LAB_UNIT_IP[0]} b=${LAB_UNIT_IP[1]} c=${LAB_UNIT_IP[2]}
run() { "$velctl" --password-file "$work/password" "$@"; }

# The plan: the right MAC, one of two that answer the same address, and a MAC where nothing
# answers.
cat >"$work/plan.csv" <<PLAN
address,mac,DHCPNameEdit
$a,00:1a:2b:00:00:11,right
$b,00:1A:2B:00:00:22,shared
$c,00:1A:2B:00:00:33,nobody
PLAN
status=0
run plan --seconds 1 "$work/plan.csv" >"$work/out.csv" 2>"$work/err.txt" || status=$?
[[ $status -eq 1 ]] || fail "plan exit $status: $(cat "$work/err.txt")"
shared="00:1A:2B:00:00:2[23], 00:1A:2B:00:00:2[23]"
# Rows come as they are done, in any order.
cr=$'\r'
[[ $(head -1 "$work/out.csv") == "address,result,message,verified$cr" &&
    $(wc -l <"$work/out.csv") -eq 4 ]] || fail "plan printed:
$(cat "$work/out.csv")"
for row in "$a,0,,yes$cr" \
    "$b,8,\"MAC check: $b is answered by $shared, not only by 00:1A:2B:00:00:22\",-$cr" \
    "$c,8,MAC check: no unit answered the search at $c,-$cr"; do
    grep -qx "$row" "$work/out.csv" || fail "no row $row in:
$(cat "$work/out.csv")"
done
grep -qx "velctl: address $b is answered by $shared" "$work/err.txt" || fail "no warning for $b:
$(cat "$work/err.txt")"
[[ $(wc -l <"$work/posts-a") -eq 1 ]] || fail "unit a got $(wc -l <"$work/posts-a") posts"
[[ ! -s $work/posts-b && ! -s $work/posts-b2 ]] || fail "a unit at $b was written"

# The search target lists each unit with what it answered.
status=0
run inventory --seconds 1 discover >"$work/inventory.csv" 2>"$work/err.txt" || status=$?
[[ $status -eq 0 ]] || fail "inventory exit $status: $(cat "$work/err.txt")"
[[ $(wc -l <"$work/inventory.csv") -eq 3 ]] || fail "inventory printed:
$(cat "$work/inventory.csv")"
grep -q "^$a,00:1A:2B:00:00:11,[^,]*,01.6A,VEL500,0,,.*,VELTN," "$work/inventory.csv" || fail "no row for $a"
grep -q "^$b,00:1A:2B:00:00:2[23],[^,]*,01.6A,VEL500,0,,.*,VELTN," "$work/inventory.csv" || fail "no row for $b"
echo "site lab: plan MAC check and inventory search passed"
