#!/usr/bin/env bash
# velconfig.exe under Wine on Xvfb, driven with xdotool as an operator would, against native
# velsim units on loopback (127.0.93.x): the window's title and size; a failed connect shows
# its message; address, Return, the password dialog, the filled window, an edit, "Применить",
# and the unit's post log holds exactly the body the native velctl posts for the same edit;
# the password is kept in the Windows Credential Manager, so a second run connects without
# asking. Leaves a screenshot in BUILD_MINGW/velconfig-under-wine.png. Expects the Wine session
# of windows-cross.sh.
#   wine-velconfig-drive.sh BUILD_MINGW
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
work=$(mktemp -d)
unit=127.0.93.1      # driven through the window
reference=127.0.93.2 # the same edit through the native velctl
nobody=127.0.93.9    # no unit: the connect fails
password=demo1234
pids=()

cleanup() {
    ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "wine-velconfig-drive: $*" >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

echo "$password" >"$work/password"
for address in "$unit" "$reference"; do
    build/bin/velsim --address "$address" --kind terminal --password-file "$work/password" \
        --post-log "$work/posts-$address" --timeout 300 >"$work/unit-$address.log" 2>&1 &
    pids+=($!)
done
for address in "$unit" "$reference"; do
    for _ in $(seq 100); do
        grep -q '^velsim: ready$' "$work/unit-$address.log" && break
        sleep 0.1
    done
    grep -q '^velsim: ready$' "$work/unit-$address.log" || fail "velsim at $address not ready"
done

# The id of the visible window whose title matches, waiting at most 30 s.
window() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -1
}
# True when no visible window has this title within the given seconds.
no_window() {
    ! timeout "$2" xdotool search --sync --onlyvisible --name "$1" >/dev/null
}
# A click at x y of the window's client area (the layout's fixed coordinates).
click() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
    sleep 0.3
}
type_into() { # x y text: replaces the text of the field at x y
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$3"
}

start_program() {
    wine "$build/bin/velconfig.exe" >"$work/program.log" 2>&1 &
    program=$!
    main=$(window '^ВЕЛ 500 IP$')
    [[ -n $main ]] || fail "the main window did not appear"
}
end_program() {
    xdotool windowclose "$main" 2>/dev/null || xdotool key --window "$main" alt+F4
    timeout 30 tail --pid="$program" -f /dev/null || fail "the program did not end"
}

# The exact text of the message box now shown (Ctrl+C copies a Windows message box).
message_text() {
    local box
    box=$(window '^velconfig$')
    [[ -n $box ]] || fail "no message box"
    xdotool windowactivate --sync "$box" key ctrl+c
    sleep 0.5
    xclip -selection clipboard -o 2>/dev/null | tr -d '\r'
    xdotool key --window "$box" Return
}

echo "first run: no password stored yet"
start_program
eval "$(xdotool getwindowgeometry --shell "$main")"
[[ ${WIDTH}x${HEIGHT} == 392x368 ]] || fail "main window is ${WIDTH}x${HEIGHT}, not 392x368"

type_into 156 20 "$nobody"
xdotool key Return
dialog=$(window '^Пароль ВЕЛ$')
[[ -n $dialog ]] || fail "no password dialog before the first connect"
xdotool type --delay 20 "$password"
xdotool key Return
failure=$(message_text)
grep -q 'Нет связи\|нет связи\|не отвечает\|соедин' <<<"$failure" ||
    fail "failed connect told: $failure"

type_into 156 20 "$unit"
xdotool key Return
sleep 3
# One operator edit: the volume, then "Применить".
type_into 180 224 42
click 302 324
sleep 3
message_text >"$work/apply-message" || true
end_program

build/bin/velctl --password-file "$work/password" apply "$reference" VolumeEdit=42 >/dev/null
[[ -s $work/posts-$unit ]] || fail "the unit got no post from the window"
diff <(head -1 "$work/posts-$unit") "$work/posts-$reference" ||
    fail "the window posted another body than velctl for the same edit"

echo "second run: the password comes from the Windows Credential Manager"
start_program
type_into 156 20 "$unit"
xdotool key Return
no_window '^Пароль ВЕЛ$' 5 || fail "the stored password was not found: the dialog asked again"
sleep 2
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng >"$build/velconfig-under-wine.png"
click 302 324
sleep 3
message_text >/dev/null || true
end_program
(($(wc -l <"$work/posts-$unit") == 2)) || fail "the second run did not write"
diff <(sed -n 1p "$work/posts-$unit") <(sed -n 2p "$work/posts-$unit") ||
    fail "the second run wrote other values than the unit holds"
echo "wine-velconfig-drive: velconfig.exe connected, failed, edited and wrote as expected"
