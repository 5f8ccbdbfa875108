#!/usr/bin/env bash
# Private LANs for the discovery window's tests, built by scripts/netns-lab under
# LAB_PREFIX and LAB_STATE_DIR, so no datagram of a search leaves them.
#
#   discover_lab.sh up-units N   N unit namespaces; units 2 and 3 also carry VEL_LAB_SHARED_IP
#   discover_lab.sh up-mute      a tool namespace with no way out: every request send fails
#   discover_lab.sh up-crowd N   one unit namespace carrying N addresses
#   discover_lab.sh down
#   discover_lab.sh run CMD...   runs CMD in the lab's tool namespace
# Without root (or without the lab), up and run exit 77, which CTest reports as skipped.
set -euo pipefail
lab="$(cd "$(dirname "$0")/../.." && pwd)/scripts/netns-lab"
: "${LAB_PREFIX:?LAB_PREFIX must be set}" "${LAB_STATE_DIR:?LAB_STATE_DIR must be set}"
export LAB_PREFIX LAB_STATE_DIR

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

fresh_lab() {
    [[ $(id -u) -eq 0 ]] || skip "network namespaces need root"
    # A lab left by an interrupted run carries this suite's own prefix only.
    "$lab" down >/dev/null 2>&1 || true
    "$lab" up "$@"
}

case ${1:-} in
up-units)
    fresh_lab "$2"
    : "${VEL_LAB_SHARED_IP:?VEL_LAB_SHARED_IP must be set}"
    for unit in 2 3; do
        ip -n "$LAB_PREFIX-u$unit" addr add "$VEL_LAB_SHARED_IP/16" dev lab0
    done
    ;;
up-mute)
    fresh_lab 1 --no-route
    # With its only interface down the tool namespace has no address and no route left.
    ip -n "$LAB_PREFIX-a" link set lab0 down
    ;;
up-crowd)
    fresh_lab "$2" --one-ns
    ;;
down)
    "$lab" down
    ;;
run)
    shift
    [[ -e /run/netns/$LAB_PREFIX-a ]] || skip "lab $LAB_PREFIX is not up"
    exec ip netns exec "$LAB_PREFIX-a" "$@"
    ;;
*)
    echo "usage: $0 up-units N | up-mute | up-crowd N | down | run CMD..." >&2
    exit 2
    ;;
esac
