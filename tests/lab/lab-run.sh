#!/usr/bin/env bash
# Sets up, enters and removes the private lab LANs of the discovery tests.
# Exit 77 tells CTest the test was skipped because labs cannot be built here.
#   lab-run.sh up PREFIX STATE_DIR N [--no-route]   build lab PREFIX (removing a leftover one)
#   lab-run.sh down PREFIX STATE_DIR                remove it
#   lab-run.sh in NETNS CMD...                      run CMD in a lab namespace
#   lab-run.sh isolated CMD...                      run CMD in a fresh namespace with only lo, down
#   lab-run.sh loopback CMD...                      run CMD in a fresh namespace with only lo, up
set -euo pipefail
lab=$(cd "$(dirname "$0")" && pwd)/netns-lab

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

need_netns() {
    [[ $EUID -eq 0 ]] && unshare --net true 2>/dev/null ||
        skip "discovery lab tests need network namespaces (root); without root run ctest" \
            "inside: unshare --user --map-root-user --mount --net sh -c" \
            "'mount -t tmpfs tmpfs /run && ctest ...'"
    command -v ip >/dev/null || skip "iproute2 (ip) is not installed"
}

case ${1:-} in
up)
    need_netns
    export LAB_PREFIX=$2 LAB_STATE_DIR=$3
    shift 3
    "$lab" down >/dev/null 2>&1 || true
    exec "$lab" up "$@"
    ;;
down)
    export LAB_PREFIX=$2 LAB_STATE_DIR=$3
    [[ $EUID -eq 0 ]] || exit 0
    exec "$lab" down
    ;;
in)
    need_netns
    [[ -e /run/netns/$2 ]] || skip "lab namespace $2 is missing (its setup was skipped or failed)"
    ns=$2
    shift 2
    exec ip netns exec "$ns" "$@"
    ;;
isolated)
    need_netns
    shift
    exec unshare --net "$@"
    ;;
loopback)
    # Every test suite runs so: whatever it sends to an address beyond loopback (the probe
    # of a unit's new address, say) goes nowhere. Without root a user namespace lends the rights.
    shift
    command -v ip >/dev/null || skip "iproute2 (ip) is not installed"
    user=()
    [[ $EUID -eq 0 ]] || user=(--user --map-root-user)
    unshare "${user[@]}" --net true 2>/dev/null ||
        skip "the tests run in network namespaces of their own: root or user namespaces needed"
    # As on a Debian workstation, a program may send an ICMP echo without privileges.
    exec unshare "${user[@]}" --net sh -c 'ip link set lo up || exit 1
        { echo "0 2147483647" >/proc/sys/net/ipv4/ping_group_range; } 2>/dev/null
        exec "$@"' sh "$@"
    ;;
*)
    echo "usage: $0 up|down|in|isolated|loopback ..." >&2
    exit 2
    ;;
esac
