#!/usr/bin/env bash
# The Windows release (scripts/package-windows.sh) under Wine, in a fresh Wine prefix of its
# own, inside a network namespace that has loopback only (Wine, Xvfb and the simulated unit all
# run there):
#   - an upgrade: an older installer (made here, with a file of its own) silently into another
#     folder (/D=), then this one without /D: same folder, the old file gone, one entry of this
#     version; its silent uninstall removes folder, shortcut and entry;
#   - a fresh silent install into Program Files\velconfig: the uninstall entry and its values
#     (EstimatedSize the folder's size), the Start-menu shortcut, the icon and version resources
#     of both programs, the firewall rules asked of netsh, the installed velctl.exe's version and
#     its read-out of a native velsim unit on 127.0.95.1 (the same lines as the native velctl),
#     the window started from the shortcut: it connects to the unit and writes its side file
#     into the user's Documents, its working folder;
#   - the silent uninstall: no folder, shortcut or entry left, the stored device password kept;
#   - the ZIP unpacked anywhere: its velctl.exe runs on its own DLLs (no WINEPATH).
#   wine-installer-test.sh BUILD_MINGW
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
unit=127.0.95.1
password=secret12
product='Конфигуратор ВЕЛ-500'
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\velconfig'

fail() {
    echo "wine-installer-test: $*" >&2
    exit 1
}

# Whether Wine's Credential Manager holds the window's device password. The query's output is
# taken whole first: grep -q reading a pipe may close it early and break the query under pipefail.
password_stored() {
    local stored
    stored=$(wine reg query 'HKCU\Software\Wine\Credential Manager' /s 2>/dev/null) || true
    grep -q 'velconfig/DevicePassword' <<<"$stored"
}

# --- Inside the namespace ------------------------------------------------------------------
inside() {
    local build=$1 work=$2 version=$3 native=$root/build-release/bin
    local dist=$build/dist setup
    setup=$dist/velconfig-$version-win64-setup.exe
    ip link set lo up

    # shellcheck source=scripts/wine-session.sh
    source scripts/wine-session.sh
    # shellcheck source=scripts/common.sh
    source scripts/common.sh
    # Wine links the user's Documents to HOME: the window's side file lands in the work folder.
    export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset WINEPATH
    mkdir -p "$HOME" "$work/elsewhere"
    # The display first: Wine's desktop process, started with the session, draws on it.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    trap 'wine_session_stop; kill ${VELSIM_PID:-} $xvfb 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    [[ -s $work/display ]] || fail "Xvfb did not start"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    wine_session_start

    start_velsim "$work/velsim.log" "$native/velsim" --address "$unit" --kind terminal \
        --password-file "$work/password" --timeout 600
    local expected
    expected=$("$native/velctl" --password-file "$work/password" read "$unit")

    # Windows paths of the prefix, and their Unix places.
    local drive=$WINEPREFIX/drive_c
    local menu="C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\$product.lnk"
    local menu_file="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"

    # The entry's values, from an export (UTF-16, so the Cyrillic survives the console).
    entry() {
        wine reg export "$key" "Z:${work//\//\\}\\entry.reg" /y >/dev/null 2>&1 || return 1
        iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r'
    }
    value() { # NAME: one value of the entry, unquoted
        entry | sed -n "s/^\"$1\"=//p" | sed 's/^"\(.*\)"$/\1/; s/\\"/"/g; s/\\\\/\\/g'
    }
    entries() { # how many uninstall entries carry the product's name
        wine reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
            "Z:${work//\//\\}\\all.reg" /y >/dev/null 2>&1
        iconv -f UTF-16 -t UTF-8 "$work/all.reg" | tr -d '\r' | grep -cx "\"DisplayName\"=\"$product\"" || true
    }
    # uninstall FOLDER UNIX_FOLDER: the silent uninstall, which copies itself away and returns at
    # once: waits (at most 60 s) until folder and entry are gone.
    uninstall() {
        WINEDEBUG=-all,fixme+netsh wine "$1\\uninstall.exe" /S 2>"$work/uninstall.log"
        for _ in $(seq 120); do
            [[ ! -e $2 ]] && ! wine reg query "$key" >/dev/null 2>&1 && break
            sleep 0.5
        done
        [[ ! -e $2 ]] || fail "the uninstall left $1: $(cd "$2" && find . | head)"
        ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall left the entry $key"
        [[ ! -e $menu_file ]] || fail "the uninstall left the shortcut $menu"
    }

    echo "upgrade: $version over 0.9.0 installed with /D="
    local apps='C:\Apps\ВЕЛ-500' apps_dir=$drive/Apps/ВЕЛ-500
    timeout 300 wine "$work/old-setup.exe" /S "/D=$apps" || fail "the 0.9.0 installer failed"
    [[ -e $apps_dir/obsolete-0.9.txt && -e $apps_dir/velctl.exe ]] || fail "0.9.0 is not in $apps"
    [[ $(value DisplayVersion) == 0.9.0 ]] || fail "the entry says $(value DisplayVersion), not 0.9.0"
    timeout 300 wine "$setup" /S || fail "the installer failed over 0.9.0"
    [[ ! -e $apps_dir/obsolete-0.9.txt ]] || fail "the upgrade left a file of 0.9.0"
    [[ -e $apps_dir/velctl.exe && -e $apps_dir/uninstall.exe ]] || fail "the upgrade did not go into $apps"
    [[ ! -e "$drive/Program Files/velconfig" ]] || fail "the upgrade went into Program Files, not $apps"
    [[ $(value DisplayVersion) == "$version" ]] || fail "after the upgrade the entry says $(value DisplayVersion)"
    [[ $(value InstallLocation) == "$apps" ]] || fail "after the upgrade the entry points to $(value InstallLocation)"
    [[ $(entries) == 1 ]] || fail "after the upgrade $(entries) entries name $product"
    [[ -e $menu_file ]] || fail "after the upgrade there is no shortcut"
    uninstall "$apps" "$apps_dir"

    echo "fresh install into Program Files"
    local folder='C:\Program Files\velconfig' installed="$drive/Program Files/velconfig"
    # Wine's netsh says what it was asked on its "fixme" channel.
    WINEDEBUG=-all,fixme+netsh timeout 300 wine "$setup" /S 2>"$work/install.log" ||
        { cat "$work/install.log" >&2 && fail "the installer failed"; }
    for file in velconfig.exe velctl.exe uninstall.exe Qt6Core.dll plugins/platforms/qwindows.dll; do
        [[ -e $installed/$file ]] || fail "the install lacks $file"
    done
    [[ $(value DisplayName) == "$product" ]] || fail "DisplayName is '$(value DisplayName)'"
    [[ $(value DisplayVersion) == "$version" ]] || fail "DisplayVersion is '$(value DisplayVersion)'"
    [[ -n $(value Publisher) ]] || fail "the entry has no Publisher"
    [[ $(value DisplayIcon) == "$folder\\velconfig.exe,0" ]] || fail "DisplayIcon is '$(value DisplayIcon)'"
    [[ $(value UninstallString) == "\"$folder\\uninstall.exe\"" ]] ||
        fail "UninstallString is '$(value UninstallString)'"
    [[ $(value QuietUninstallString) == "\"$folder\\uninstall.exe\" /S" ]] ||
        fail "QuietUninstallString is '$(value QuietUninstallString)'"
    local estimated actual
    estimated=$((16#$(value EstimatedSize | sed -n 's/^dword://p')))
    actual=$(du -sk --apparent-size "$installed" | cut -f1)
    ((estimated > actual * 9 / 10 && estimated < actual * 11 / 10)) ||
        fail "EstimatedSize is $estimated KiB, the folder $actual KiB"
    [[ $(entries) == 1 ]] || fail "$(entries) entries name $product"
    [[ -e $menu_file ]] || fail "no Start-menu shortcut $menu"

    local program
    for program in velconfig velctl; do
        resources "$installed/$program.exe" "$program" "$version"
    done

    if grep -q 'fixme:netsh:wmain stub' "$work/install.log"; then
        # This Wine's netsh keeps nothing: what the installer asked of it is checked instead.
        for program in velconfig velctl; do
            local rule="L\"name=$program (UDP in)\""
            grep -q "L\"delete\" L\"rule\" $rule" "$work/install.log" ||
                fail "the installer did not remove an old rule for $program"
            grep -qF "L\"add\" L\"rule\" $rule L\"dir=in\" L\"action=allow\" L\"program=C:\\\\Program Files\\\\velconfig\\\\$program.exe\" L\"protocol=UDP\" L\"profile=any\" L\"enable=yes\"" \
                "$work/install.log" || fail "the installer did not ask netsh for the $program rule"
        done
        echo "Wine's netsh is a stub (exit 0, nothing kept): the installer asked it for both rules"
    else
        for program in velconfig velctl; do
            wine netsh advfirewall firewall show rule name="$program (UDP in)" | tr -d '\r' |
                grep -qi "$program.exe" || fail "no firewall rule for $program.exe"
        done
    fi

    local read
    read=$(wine "$folder\\velctl.exe" --password-file "Z:${work//\//\\}\\password" read "$unit" |
        tr -d '\r') || fail "the installed velctl.exe read failed"
    [[ $read == "$expected" ]] || fail "the installed velctl.exe read other lines than velctl"
    [[ $(wc -l <<<"$read") -eq 63 ]] || fail "the installed velctl.exe read $(wc -l <<<"$read") lines, not 63"

    window "$work" "$menu"
    password_stored ||
        fail "the window stored no device password"

    local installed_said
    installed_said=$(wine "$folder\\velctl.exe" --version 2>&1 | tr -d '\r') || true

    echo "silent uninstall"
    uninstall "$folder" "$installed"
    for program in velconfig velctl; do
        ! grep -q 'fixme:netsh:wmain stub' "$work/install.log" ||
            grep -q "L\"delete\" L\"rule\" L\"name=$program (UDP in)\"" "$work/uninstall.log" ||
            fail "the uninstaller did not remove the $program rule"
    done
    password_stored ||
        fail "the uninstall removed the stored device password"

    echo "the ZIP, unpacked elsewhere"
    local unpacked="$work/zip/velconfig-$version-win64"
    read=$(wine "$unpacked/velctl.exe" --password-file "Z:${work//\//\\}\\password" read "$unit" |
        tr -d '\r') || fail "the unpacked velctl.exe read failed"
    [[ $read == "$expected" ]] || fail "the unpacked velctl.exe read other lines than velctl"
    local unpacked_said
    unpacked_said=$(wine "$unpacked/velctl.exe" --version 2>&1 | tr -d '\r') || true

    # Last, so that every other check has had its say.
    [[ $installed_said == "velctl $version" ]] ||
        fail "the installed velctl.exe --version printed '$installed_said'"
    [[ $unpacked_said == "velctl $version" ]] ||
        fail "the unpacked velctl.exe --version printed '$unpacked_said'"
}

# resources EXE NAME VERSION: the icon (16 to 256 px) and the version block of an installed
# program.
resources() {
    local exe=$1 name=$2 version=$3 list
    list=$(wrestool -l "$exe")
    for type in icon group_icon version; do
        grep -q "\[type=$type " <<<"$list" || fail "$name.exe has no $type resource"
    done
    local sizes icon
    icon=$(mktemp --suffix=.ico)
    wrestool -x --type=14 "$exe" -o "$icon"
    sizes=$(icotool -l "$icon" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | paste -sd' ')
    rm -f "$icon"
    [[ $sizes == '16 24 32 48 256' ]] || fail "$name.exe's icon has the sizes $sizes"
    local block
    block=$(wrestool -x --raw --type=16 "$exe" | python3 -c "$version_reader")
    expect() {
        grep -qxF "$1" <<<"$block" || fail "$name.exe's version block lacks $1 (it holds: $block)"
    }
    expect "FixedFileVersion=$version.0"
    expect "FileVersion=$version"
    expect "ProductVersion=$version"
    expect "ProductName=$product"
    expect "OriginalFilename=$name.exe"
    for field in FileDescription CompanyName LegalCopyright; do
        grep -q "^$field=." <<<"$block" || fail "$name.exe's version block has no $field"
    done
}

# A VS_VERSIONINFO block on stdin: prints FixedFileVersion=A.B.C.D and NAME=VALUE for every
# string of its StringFileInfo.
version_reader='
import struct, sys
data = sys.stdin.buffer.read()
def node(at):
    length, value_length, text = struct.unpack_from("<HHH", data, at)
    end, p = at + length, at + 6
    key_end = p
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[p:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    size = value_length * 2 if text else value_length
    value = data[p:p + size]
    p = (p + size + 3) & ~3
    children = []
    while p < end:
        child = node(p)
        children.append(child)
        p = (child[3] + 3) & ~3
    return key, value, children, end
key, fixed, children, _ = node(0)
ms, ls = struct.unpack_from("<II", fixed, 8)
print(f"FixedFileVersion={ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
for block in children:
    if block[0] == "StringFileInfo":
        for table in block[2]:
            for name, value, _, _ in table[2]:
                print(name + "=" + value.decode("utf-16-le").rstrip("\0"))
'

# window WORK SHORTCUT: starts the installed window from its shortcut (from an unrelated
# folder), connects it to the unit with the device password, and waits for its side file in
# Documents; then closes it.
window() {
    local work=$1 shortcut=$2
    (cd "$work/elsewhere" && wine start "$shortcut")
    local main dialog
    main=$(timeout 60 xdotool search --sync --onlyvisible --name '^ВЕЛ 500 IP$' 2>/dev/null | head -1) || true
    [[ -n $main ]] || fail "the shortcut opened no main window within 60 s"
    # The address field, the address, Return; the password dialog comes first.
    xdotool mousemove --window "$main" 156 20 click 1
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$unit"
    xdotool key Return
    dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Пароль ВЕЛ$' 2>/dev/null | head -1) || true
    [[ -n $dialog ]] || fail "no password dialog at the first connect"
    xdotool type --delay 20 "$password"
    xdotool key Return
    for _ in $(seq 60); do
        [[ -s $HOME/tst ]] && break
        sleep 0.5
    done
    if [[ ! -s $HOME/tst ]]; then
        xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$build/installed-window-failure.png"
        fail "the window wrote no side file into Documents (screen: $build/installed-window-failure.png)"
    fi
    [[ ! -e $work/elsewhere/tst ]] || fail "the window worked in the folder it was started from"
    xdotool mousemove --window "$main" 40 20 click 1 key alt+F4
    for _ in $(seq 60); do
        [[ -z $(xdotool search --onlyvisible --name '^ВЕЛ 500 IP$' 2>/dev/null) ]] && break
        sleep 0.5
    done
    [[ -z $(xdotool search --onlyvisible --name '^ВЕЛ 500 IP$' 2>/dev/null) ]] ||
        fail "the window did not close"
    echo "the window started from the shortcut, read the unit and worked in Documents"
}

if [[ ${1:-} == --inside ]]; then
    build=$2
    inside "$2" "$3" "$4"
    echo "wine-installer-test: upgrade, install, window, uninstall and ZIP as expected"
    exit 0
fi

# --- Outside: the native unit and velctl, the older installer, the namespace ----------------
(($# == 1)) || fail "usage: $0 BUILD_MINGW"
build=$(realpath "$1")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/dist/velconfig-$version-win64.zip
[[ -f $zip && -f $build/dist/velconfig-$version-win64-setup.exe ]] ||
    fail "no release in $build/dist: run scripts/package-windows.sh $build"

cmake --preset release >/dev/null
cmake --build --preset release --target velsim velctl >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "$password" >"$work/password"
chmod 600 "$work/password"
unzip -q "$zip" -d "$work/zip"
# The older version: the same programs plus a file this version no longer has.
cp -a "$work/zip/velconfig-$version-win64" "$work/old"
echo "left by 0.9.0" >"$work/old/obsolete-0.9.txt"
./scripts/package-windows.sh --installer "$build" "$work/old" 0.9.0 "$work/old-setup.exe"

unshare --net "$0" --inside "$build" "$work" "$version"
