#!/usr/bin/env bash
# Builds the labs of the discovery window's tests on top of the lab-run.sh,
# which also removes them and runs the tests inside (exit 77: labs cannot be built here).
#   discover_lab.sh up-units PREFIX STATE_DIR N SHARED_IP
#       N unit namespaces; units 2 and 3 also carry SHARED_IP
#   discover_lab.sh up-mute PREFIX STATE_DIR
#       a tool namespace with no address and no route: every request send fails
#   discover_lab.sh up-crowd PREFIX STATE_DIR N
#       one unit namespace carrying N addresses
set -euo pipefail
run="$(cd "$(dirname "$0")" && pwd)/lab-run.sh"

case ${1:-} in
up-units)
    "$run" up "$2" "$3" "$4"
    for unit in 2 3; do
        ip -n "$2-u$unit" addr add "$5/16" dev lab0
    done
    ;;
up-mute)
    "$run" up "$2" "$3" 1 --no-route
    # Down, its only interface takes its address and routes with it.
    ip -n "$2-a" link set lab0 down
    ;;
up-crowd)
    "$run" up "$2" "$3" "$4" --one-ns
    ;;
*)
    echo "usage: $0 up-units PREFIX STATE_DIR N SHARED_IP | up-mute PREFIX STATE_DIR |" \
        "up-crowd PREFIX STATE_DIR N" >&2
    exit 2
    ;;
esac
