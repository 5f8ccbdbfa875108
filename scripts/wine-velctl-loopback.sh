#!/usr/bin/env bash
# velctl.exe under Wine through the native velctl suites: the same checks (every value read,
# the exit codes, the exact post body) against native velsim units on 127.0.86.x/127.0.88.x.
# Expects the Wine session of windows-cross.sh (WINEPREFIX ... exported, wineserver running).
#   wine-velctl-loopback.sh BUILD_MINGW
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
native=build/bin

# The native suites and velsim, from the debug build of the Linux suites (the other Wine
# scripts take velsim and velctl from there too).
cmake --preset debug >/dev/null
cmake --build --preset debug --target velctl_read_tests velctl_apply_tests velsim

# Windows ends its lines with CR LF; the suites compare Unix lines.
wrapper=$build/velctl-under-wine
cat >"$wrapper" <<WRAP
#!/usr/bin/env bash
set -o pipefail
wine "$build/bin/velctl.exe" "\$@" 2> >(tr -d '\\r' >&2) | tr -d '\\r'
WRAP
chmod +x "$wrapper"

# Each in a network namespace of its own, as CTest runs them, so that the probe of a unit's new
# address reaches nothing beyond loopback. Wine's sockets are made by its wineserver: each suite
# gets a prefix copied from the session's, whose wineserver starts inside that namespace.
export VEL_VELCTL_UNDER_TEST=$wrapper
isolated_prefix=$(mktemp -d)
in_own_namespace() {
    rm -rf "$isolated_prefix" && cp -a "$WINEPREFIX" "$isolated_prefix"
    tests/lab/lab-run.sh loopback env WINEPREFIX="$isolated_prefix" bash -c \
        '"$@"; status=$?; wineserver -k 2>/dev/null; exit $status' sh "$@"
}
in_own_namespace "$native"/velctl_read_tests
in_own_namespace "$native"/velctl_apply_tests
rm -rf "$isolated_prefix"

# What velctl.exe writes itself, without the wrapper's CR stripping: its table reaches a file
# byte for byte as the native velctl writes it, every line ending in the CSV writer's CR LF
# (none in CR CR LF); a message ends in LF alone.
# shellcheck source=scripts/common.sh
source scripts/common.sh
work=$(mktemp -d)
unit_pid=
cleanup() {
    if [[ -n $unit_pid ]]; then
        kill "$unit_pid" 2>/dev/null || true
        wait "$unit_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "wine-velctl-loopback: $*" >&2
    exit 1
}
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
unit=127.0.88.240
(umask 077 && echo secret12 >"$work/password")
start_velsim "$work/unit.log" "$native"/velsim --address "$unit" --password-file "$work/password" \
    --timeout 120 || fail "the unit at $unit did not start"
unit_pid=$VELSIM_PID
"$native"/velctl --password-file "$work/password" inventory "$unit" >"$work/native.csv" ||
    fail "the native velctl inventory failed"
wine "$build/bin/velctl.exe" --password-file "Z:${work//\//\\}\\password" inventory "$unit" \
    >"$work/wine.csv" 2>"$work/wine.err" || fail "velctl.exe inventory failed: $(cat "$work/wine.err")"
lines=$(tr -cd '\n' <"$work/wine.csv" | wc -c)
if ((lines != 2)) || [[ $(grep -c $'\r$' "$work/wine.csv") -ne $lines ]] ||
    [[ $(grep -c $'\r\r$' "$work/wine.csv") -ne 0 || $(hex "$work/wine.csv") != *0d0a ]]; then
    fail "velctl.exe inventory > FILE: not two lines each ending in CR LF:
$(od -c "$work/wine.csv" | head -4)"
fi
cmp "$work/native.csv" "$work/wine.csv" || fail "velctl.exe inventory > FILE differs from velctl's"
"$native"/velctl --version >"$work/native.version"
wine "$build/bin/velctl.exe" --version >"$work/wine.version" || fail "velctl.exe --version failed"
cmp "$work/native.version" "$work/wine.version" || fail "velctl.exe --version > FILE: $(od -c "$work/wine.version")"

# On a console velctl.exe writes UTF-16, so its Cyrillic shows whatever the console's code page.
# script(1) gives Wine a terminal, on which Wine's console shows as UTF-8.
velctl_windows=$(winepath -w "$build/bin/velctl.exe")
for page in 437 866 65001; do
    shown=$(LANG=C.UTF-8 script -qc "wine cmd /c 'chcp $page >nul & $velctl_windows --help'" \
        /dev/null </dev/null) || true
    grep -q "finds ВЕЛ-500 units" <<<"$shown" ||
        fail "velctl.exe --help on a console of code page $page: $(head -c 400 <<<"$shown" | od -c | head)"
done
echo "wine-velctl-loopback: velctl.exe's table and messages reach a file byte for byte, a console" \
    "shows its Cyrillic"
