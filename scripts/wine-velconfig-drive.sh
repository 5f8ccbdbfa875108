#!/usr/bin/env bash
# velconfig.exe under Wine on Xvfb, driven with xdotool as an operator would, inside a private
# lab LAN (tests/lab/lab-run.sh) with native velsim units that answer discovery:
#   - the main window's title and size;
#   - a failed connect: the password dialog comes first (nothing stored yet), then the message;
#   - "Поиск блока" lists every unit of the lab: each one is picked by its address in the list;
#   - address, Return, the filled window (address and Cyrillic name read back from the fields),
#     an edit and "Применить": the unit's post log holds exactly the body that the native
#     velctl then posts for the same edit;
#   - the password is kept in the Windows Credential Manager: a second run connects without
#     asking and writes the same values again;
#   - the site window (Ctrl+O) fills its table from a search (F5), and one field changed for
#     the two terminal units (F2) posts to each exactly the body velctl.exe plan then posts for
#     the same change.
# Leaves a screenshot in BUILD_MINGW/velconfig-under-wine.png. The Xvfb display, the wineserver
# (a prefix of its own, copied from the session's) and the program all run in the lab's tool
# namespace; nothing of them runs in the machine's own namespace. Exit 77 when labs cannot be
# built here.
#   wine-velconfig-drive.sh BUILD_MINGW
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
password=demo1234

fail() {
    echo "wine-velconfig-drive: $*" >&2
    # What the screen showed, for the one who reads the failure.
    [[ -n ${DISPLAY:-} ]] && xwd -root -silent | xwdtopnm 2>/dev/null |
        pnmtopng >"$build/velconfig-under-wine-failure.png"
    exit 1
}

# --- Inside the lab's tool namespace -------------------------------------------------------
drive() {
    local work=$DRIVE_WORK nobody=127.0.0.9 program main
    read -r -a units <<<"$DRIVE_UNITS"
    local unit=${units[0]}

    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    local xvfb=$!
    trap "kill $xvfb 2>/dev/null; wineserver -k 2>/dev/null || true" EXIT
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    [[ -s $work/display ]] || fail "Xvfb did not start"
    export DISPLAY=:$(cat "$work/display")

    # The id of the visible window whose whole title is $1, waiting at most $2 s (default 30).
    window() {
        timeout "${2:-30}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
    }
    click() { # x y in the main window
        xdotool mousemove --window "$main" "$1" "$2" click 1
        sleep 0.3
    }
    type_into() { # x y text: replaces the text of the main window's field at x y
        click "$1" "$2"
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 20 "$3"
    }
    # The text of the main window's field at x y, through the clipboard.
    field_text() {
        click "$1" "$2"
        xdotool key --clearmodifiers ctrl+a ctrl+c
        sleep 0.5
        xclip -selection clipboard -o 2>/dev/null | tr -d '\r'
    }
    # The text of the message box now shown (Ctrl+C copies a message box); Return closes it.
    message_text() {
        local box
        box=$(window 'Конфигуратор ВЕЛ-500 IP' "${1:-30}")
        [[ -n $box ]] || return 1
        xdotool windowfocus --sync "$box" key --clearmodifiers ctrl+c
        sleep 0.5
        xclip -selection clipboard -o 2>/dev/null | tr -d '\r'
        xdotool key Return
        sleep 0.5
    }
    start_program() {
        wine "$build/bin/velconfig.exe" >>"$work/program.log" 2>&1 &
        program=$!
        main=$(window 'ВЕЛ 500 IP')
        [[ -n $main ]] || fail "the main window did not appear"
    }
    end_program() { # as an operator closes it: Alt+F4 on the main window (a click on its label)
        click 40 20
        xdotool key alt+F4
        timeout 30 tail --pid="$program" -f /dev/null || fail "the program did not end"
    }
    connect() { # address: types it into the address field and presses Return
        type_into 156 20 "$1"
        xdotool key Return
    }
    posts() { cat "$work/posts" 2>/dev/null || true; }
    posts2() { cat "$work/posts2" 2>/dev/null || true; }
    locate() { # location: given to both terminal units by the native velctl
        for address in "$unit" "${units[2]}"; do
            build/bin/velctl --password-file "$work/password" apply "$address" \
                SNMPLocEdit="$1" >/dev/null || fail "velctl did not set the location of $address"
        done
    }

    echo "first run: no password stored yet"
    start_program
    eval "$(xdotool getwindowgeometry --shell "$main")"
    [[ ${WIDTH}x${HEIGHT} == 392x368 ]] || fail "the main window is ${WIDTH}x${HEIGHT}, not 392x368"

    connect "$nobody"
    local dialog
    dialog=$(window 'Пароль ВЕЛ')
    [[ -n $dialog ]] || fail "no password dialog before the first connect"
    xdotool type --delay 20 "$password"
    xdotool key Return
    local told
    told=$(message_text) || fail "a failed connect showed no message"
    grep -qx 'Нет ответа от ВЕЛ IP' <<<"$told" || fail "a failed connect told: $told"

    for address in "${units[@]}"; do
        click 349 18 # "Поиск блока"
        local list
        list=$(window 'Устройства ВЕЛ 500')
        [[ -n $list ]] || fail "no discovery window"
        sleep 5 # one 2 s search, and its end
        # The list is focused with a click below its rows; typing picks a row by its address.
        xdotool mousemove --window "$list" 300 180 click 1
        sleep 0.3
        xdotool type --delay 20 "$address"
        sleep 1.5 # the list's type-ahead search takes its time under Wine
        xdotool key Return
        sleep 2
        local picked
        picked=$(field_text 156 20)
        [[ $picked == "$address" ]] || fail "the search did not list $address (address field: $picked)"
    done
    echo "the search listed ${units[*]}"

    # A name and a location of this run on the unit first (the post log's first line), through
    # the native velctl.
    build/bin/velctl --password-file "$work/password" apply "$unit" DHCPNameEdit=block-0 \
        SNMPLocEdit=hall-2 >/dev/null
    local values own_address
    values=$(build/bin/velctl --password-file "$work/password" read "$unit")
    own_address=$(sed -n 's/^B[0-3]=//p' <<<"$values" | paste -sd.)
    connect "$unit"
    sleep 3
    local shown
    shown=$(field_text 180 122)
    [[ $shown == "$own_address" ]] || fail "the address field shows '$shown', not $own_address"
    click 300 81 # "Расширенные опции" shows the name and the location
    shown=$(field_text 180 338)
    [[ $shown == block-0 ]] || fail "the name field shows '$shown', not block-0"
    shown=$(field_text 180 364)
    [[ $shown == hall-2 ]] || fail "the location field shows '$shown', not hall-2"
    click 300 81

    type_into 180 224 42 # the volume
    click 302 324        # "Применить"
    message_text 5 >/dev/null || true
    end_program

    [[ $(posts | wc -l) -eq 2 ]] || fail "the window did not write once"
    [[ $(posts | sed -n 2p) == *'&B244=42&'* ]] || fail "the window's post holds no volume 42"
    build/bin/velctl --password-file "$work/password" apply "$unit" VolumeEdit=42 >/dev/null
    [[ $(posts | wc -l) -eq 3 ]] || fail "velctl did not write"
    [[ $(posts | sed -n 2p) == "$(posts | sed -n 3p)" ]] ||
        fail "the window posted another body than velctl for the same edit"

    echo "second run: the password comes from the Windows Credential Manager"
    start_program
    connect "$unit"
    [[ -z $(window 'Пароль ВЕЛ' 5) ]] || fail "the stored password was not found: the dialog asked"
    sleep 2
    xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng >"$build/velconfig-under-wine.png"
    click 302 324
    message_text 5 >/dev/null || true
    end_program
    [[ $(posts | wc -l) -eq 4 ]] || fail "the second run did not write"
    [[ $(posts | sed -n 2p) == "$(posts | sed -n 4p)" ]] ||
        fail "the second run wrote other values than the unit holds"

    echo "third run: the site window"
    locate hall-3 # posts line 5, posts2 line 1
    start_program
    click 40 20 # the main window's label: the window has the focus
    xdotool key ctrl+o
    local site
    site=$(window 'Объект')
    [[ -n $site ]] || fail "Ctrl+O showed no site window"
    xdotool windowfocus --sync "$site" key F5
    sleep 10 # a 2 s search, the reads; then the table has the focus on its first row
    # Rows in address order: the terminal units are the first and the third.
    xdotool key ctrl+Down ctrl+Down ctrl+space F2
    local edit
    edit=$(window 'Изменить выбранные блоки')
    [[ -n $edit ]] || fail "F2 showed no bulk edit dialog"
    # The first box the dialog focuses is the mask's (the address is locked for two units);
    # four on is the location's.
    xdotool key Tab Tab Tab Tab space Tab
    xdotool type --delay 20 hall-7
    xdotool key Return
    sleep 8 # the writes, the reads back and the reads again
    [[ $(posts | wc -l) -eq 6 && $(posts2 | wc -l) -eq 2 ]] ||
        fail "the site window did not write each terminal unit once ($(posts | wc -l), $(posts2 | wc -l))"
    [[ $(posts | sed -n 6p) == *'&S462=hall-7&'* ]] || fail "the site window's post holds no hall-7"
    # The site window may cover the main window's label: it closes first.
    xdotool windowfocus --sync "$site" key alt+F4
    sleep 1
    end_program

    locate hall-3 # posts line 7, posts2 line 3
    printf 'address,SNMPLocEdit\r\n%s,hall-7\r\n%s,hall-7\r\n' "$unit" "${units[2]}" >"$work/plan.csv"
    wine "$build/bin/velctl.exe" --password-file "$work/password" plan "$work/plan.csv" \
        >>"$work/program.log" 2>&1 || fail "velctl.exe plan failed"
    [[ $(posts | sed -n 6p) == "$(posts | sed -n 8p)" && $(posts2 | sed -n 2p) == "$(posts2 | sed -n 4p)" ]] ||
        fail "the site window posted other bodies than velctl.exe plan for the same change"
    echo "the site window wrote both terminal units with velctl.exe plan's bytes"
    echo "wine-velconfig-drive: velconfig.exe connected, failed, searched, edited and wrote as expected, and so did its site window"
}

if [[ ${1:-} == --inside ]]; then
    build=$2
    drive
    exit 0
fi

# --- The lab and its units ------------------------------------------------------------------
# shellcheck source=scripts/common.sh
source scripts/common.sh
run=tests/lab/lab-run.sh
lab=${VEL_LAB_PREFIX:-velt}g
state=$build/lab-state
work=$(mktemp -d)
units=3
pids=()

cleanup() {
    ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
    [[ -n ${LAB_TOOL_NS:-} ]] && ip netns exec "$LAB_TOOL_NS" env WINEPREFIX="$work/prefix" \
        wineserver -k 2>/dev/null || true
    "$run" down "$lab" "$state" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

"$run" up "$lab" "$state" "$units" >/dev/null
# shellcheck source=/dev/null
source "$state/$lab.env"

echo "$password" >"$work/password"
chmod 600 "$work/password"
for i in $(seq 0 $((units - 1))); do
    kind=terminal
    ((i % 2)) && kind=central
    log=()
    ((i == 0)) && log=(--post-log "$work/posts")
    ((i == 2)) && log=(--post-log "$work/posts2")
    start_velsim "$work/unit$i.log" ip netns exec "${LAB_UNIT_NS[i]}" build/bin/velsim \
        --address "${LAB_UNIT_IP[i]}" --kind "$kind" --password-file "$work/password" \
        --discovery bcast --mac "00:1A:2B:00:78:0$i" --name "блок-$i" "${log[@]}" --timeout 600
    pids+=("$VELSIM_PID")
done

cp -a "$WINEPREFIX" "$work/prefix"
ip netns exec "$LAB_TOOL_NS" env WINEPREFIX="$work/prefix" DRIVE_WORK="$work" \
    DRIVE_UNITS="${LAB_UNIT_IP[*]}" \
    "$0" --inside "$build"
