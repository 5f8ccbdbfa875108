#!/usr/bin/env bash
# The configurator's demo: two simulated units (a terminal and a central unit) on a private
# network, and the configurator window opened inside it. Without a display (or with --tour)
# the same tour runs with velctl: search, read both units, change one, read it again.
#
# Nothing leaves the private network: the tool and the units live in their own network
# namespaces, joined by a bridge that has no way out. Ctrl+C or closing the window removes
# the network again. Runs as root, or without root inside a user namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/common.sh

readonly PASSWORD=demo1234
readonly LAB=vdemo
readonly TERMINAL_IP=10.77.1.2 CENTRAL_IP=10.77.1.3

mode=window
[[ ${1:-} == --tour || -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] && mode=tour

if [[ ${VEL_DEMO_INSIDE:-} != 1 ]]; then
    ./scripts/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release --target velconfig velctl velsim
    if ((EUID != 0)); then
        echo "demo: no root; building the private network inside a user namespace"
        exec unshare --user --map-root-user --mount --net -- \
            env VEL_DEMO_INSIDE=1 bash -c 'mount -t tmpfs tmpfs /run && exec "$0" "$@"' "$0" "$@"
    fi
fi

bin=$root/build-release/bin
lab() { LAB_PREFIX=$LAB LAB_STATE_DIR=$work "$root/tests/lab/netns-lab" "$@"; }
work=$(mktemp -d /tmp/velconfig-demo.XXXXXX)
cleanup() {
    trap - EXIT INT TERM
    [[ -n ${sims:-} ]] && kill $sims 2>/dev/null || true
    lab down >/dev/null 2>&1 || true
    rm -rf "$work"
    echo "demo: private network removed"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

sims=""
(umask 077 && printf '%s\n' "$PASSWORD" >"$work/password")
LAB_PREFIX=$LAB "$root/tests/lab/netns-lab" down >/dev/null 2>&1 || true
lab up 2 >/dev/null

start_unit() {  # NAMESPACE ADDRESS KIND NAME MAC
    start_velsim "$work/$1.log" ip netns exec "$LAB-$1" "$bin/velsim" --address "$2" --kind "$3" \
        --name "$4" --mac "$5" --password-file "$work/password" --discovery ucast --timeout 86400 ||
        { echo "demo: the simulated units did not start" >&2; exit 1; }
    sims+=" $VELSIM_PID"
}
start_unit u1 "$TERMINAL_IP" terminal "TN-demo" 00:1A:2B:00:00:01
start_unit u2 "$CENTRAL_IP" central "GL-demo" 00:1A:2B:00:00:02

in_lab() { ip netns exec "$LAB-a" "$@"; }
velctl() { in_lab "$bin/velctl" --password-file "$work/password" "$@"; }

cat <<INFO

  Private network 10.77.0.0/16: this workstation 10.77.0.1,
  terminal unit $TERMINAL_IP ("TN-demo"), central unit $CENTRAL_IP ("GL-demo").
  Device password of the simulated units: $PASSWORD

INFO

if [[ $mode == window ]]; then
    echo "  In the window: \"Поиск блока\" lists both units; double-click one, \"Подключиться\""
    echo "  (enter the password above when asked), change a field, \"Применить\", connect again."
    echo "  Close the window (or press Ctrl+C here) to end the demo."
    echo
    runas=()
    [[ -n ${SUDO_UID:-} ]] && runas=(setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups)
    in_lab "${runas[@]}" "$bin/velconfig" || true
    exit 0
fi

echo "\$ velctl discover"
velctl discover --seconds 2
for ip in $TERMINAL_IP $CENTRAL_IP; do
    echo
    echo "\$ velctl read $ip   (first lines)"
    lines=$(velctl read "$ip")
    head -n 8 <<<"$lines"
done
echo
echo "\$ velctl apply $TERMINAL_IP DHCPNameEdit=renamed-by-demo SNMPLocEdit=hall.2"
velctl apply "$TERMINAL_IP" DHCPNameEdit=renamed-by-demo SNMPLocEdit=hall.2
echo
echo "\$ velctl read $TERMINAL_IP | grep -E '^S(98|444|462)='"
velctl read "$TERMINAL_IP" | grep -E '^S(98|444|462)='
echo
echo "demo: tour complete"
