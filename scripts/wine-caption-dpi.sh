#!/usr/bin/env bash
# The windows' captions under Wine on the Windows platform at 96, 120 and 144 DPI: runs
# caption_fit_tests.exe on Xvfb at each Wine LogPixels setting and fails when any run fails or
# when the run did not get the scale the setting asks for. Leaves screenshots of velconfig.exe
# at 96 and 144 DPI in BUILD_MINGW/velconfig-wine-96dpi.png and -144dpi.png.
# Wine reads LogPixels from HKCU\Control Panel\Desktop first and from the hardware profile's
# Software\Fonts key after it; both are set, in a prefix of this script's own
# (BUILD_MINGW/wineprefix-dpi), so the other Wine runs keep 96 DPI. Everything runs in a
# network namespace of its own: nothing here uses the network. Exit 77 when no namespace can be
# made here.
#   wine-caption-dpi.sh BUILD_MINGW
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -ge 1 ]] || { echo "usage: $0 BUILD_MINGW" >&2 && exit 2; }

if [[ $1 != --inside ]]; then
    build=$(realpath "$1")
    for program in caption_fit_tests.exe velconfig.exe; do
        [[ -f $build/bin/$program ]] || { echo "wine-caption-dpi: no $build/bin/$program" >&2 && exit 1; }
    done
    if ! unshare --net true 2>/dev/null; then
        echo "wine-caption-dpi: cannot make a network namespace here (root needed)" >&2
        exit 77
    fi
    exec unshare --net "$0" --inside "$build"
fi

# --- Inside the network namespace --------------------------------------------------------------
build=$2
dpis=(96 120 144)
shots=(96 144)
start=$(date +%s)
work=$(mktemp -d)
xvfb=

# shellcheck source=scripts/wine-session.sh
source scripts/wine-session.sh
if [[ -z ${VEL_MINGW_ROOTS:-} ]]; then
    VEL_MINGW_ROOTS=$(./scripts/windows-deps.sh pcre2 curl googletest httplib asio qt 2>/dev/null |
        cut -d= -f2- | paste -sd';')
    export VEL_MINGW_ROOTS
fi
wine_session_env "$build"
export WINEPREFIX=$build/wineprefix-dpi

cleanup() {
    wineserver -k 2>/dev/null || true
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
    return 0
}
trap cleanup EXIT

fail() {
    echo "wine-caption-dpi: $*" >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# The prefix is made once and kept in the build tree.
if [[ ! -e $WINEPREFIX/system.reg ]]; then
    timeout 300 wineboot --init >/dev/null 2>&1 || fail "no Wine prefix in $WINEPREFIX"
    timeout 120 wineserver -w || true
fi

stop_server() {
    wineserver -k 2>/dev/null || true
    timeout 60 wineserver -w || true
}

set_dpi() {
    local key
    for key in 'HKCU\Control Panel\Desktop' \
        'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        timeout 120 wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
            fail "LogPixels $1 not set in $key"
    done
    # A fresh server: no process of the previous setting stays.
    stop_server
}

# The suite at one setting; its log goes to the output, its verdict to the exit status.
run_suite() {
    local dpi=$1 log=$work/caption-$1.txt status=0
    local ratio
    ratio=$(awk -v dpi="$dpi" 'BEGIN { printf "%g", dpi / 96 }')
    local windows_log
    windows_log=$(timeout 60 winepath -w "$log" 2>/dev/null) || fail "no Windows path for $log"
    # The Russian locale gives the suite's log the Windows code page of its captions.
    (cd "$build/bin" && LC_ALL=ru_RU.UTF-8 timeout 300 wine caption_fit_tests.exe \
        -platform windows -o "$windows_log,txt" >/dev/null 2>&1) || status=$?
    [[ -f $log ]] || fail "no log of the run at $dpi DPI (exit $status)"
    tr -d '\r' <"$log" | iconv -f cp1251 -t utf-8 | grep -v 'EnableNonClientDpiScaling' |
        sed "s/^/[$dpi dpi] /"
    grep -q "device pixel ratio $ratio," "$log" || {
        echo "wine-caption-dpi: the run at $dpi DPI did not get the scale $ratio" >&2
        return 1
    }
    return "$status"
}

# velconfig.exe as an operator starts it; the main window's client area goes into a PNG.
screenshot() {
    local dpi=$1 out=$build/velconfig-wine-$1dpi.png program main shown_width shown_height
    (cd "$build/bin" && exec wine velconfig.exe) >>"$work/velconfig.log" 2>&1 &
    program=$!
    main=$(timeout 60 xdotool search --sync --onlyvisible --name '^ВЕЛ 500 IP$' 2>/dev/null | head -1) || true
    [[ -n $main ]] || fail "the main window did not appear at $dpi DPI"
    sleep 2 # its first paint
    xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng >"$out"
    local shown width=$((392 * dpi / 96)) height=$((368 * dpi / 96))
    shown=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' |
        paste -sd' ')
    echo "[$dpi dpi] velconfig.exe: ${shown/ /x} window, $out"
    stop_server
    timeout 30 tail --pid="$program" -f /dev/null || true
    # The 392x368 of the design, scaled as a whole.
    read -r shown_width shown_height <<<"$shown"
    ((shown_width - width <= 2 && width - shown_width <= 2 && shown_height - height <= 2 &&
        height - shown_height <= 2)) ||
        fail "velconfig.exe is ${shown/ /x} at $dpi DPI, not ${width}x${height}"
}

failed=()
for dpi in "${dpis[@]}"; do
    printf '\n==== caption fit at %d DPI (%ds)\n' "$dpi" $(($(date +%s) - start))
    set_dpi "$dpi"
    run_suite "$dpi" || failed+=("$dpi")
    if [[ " ${shots[*]} " == *" $dpi "* ]]; then
        screenshot "$dpi"
    fi
done
set_dpi 96

((${#failed[@]} == 0)) || fail "captions clipped or the window did not scale at ${failed[*]} DPI"
echo "wine-caption-dpi: every caption fits at ${dpis[*]} DPI ($(($(date +%s) - start))s)"
