#!/usr/bin/env bash
# The Windows release of a cross build with the windows (windows-cross.sh --with-windows), in
# BUILD_MINGW/dist/:
#   velconfig-VERSION-win64.zip        one top folder velconfig-VERSION-win64/ with the programs
#                                      and everything they load, for unpacking anywhere
#   velconfig-VERSION-win64-setup.exe  the installer (packaging/velconfig.nsi) of the same files
# Both come from one folder filled by `cmake --install`, whose rules leave the tests out; the
# folder is checked to hold exactly the release's files first.
#   package-windows.sh BUILD_MINGW
#   package-windows.sh --installer BUILD_MINGW FOLDER VERSION OUTFILE
#                      an installer of FOLDER that calls itself VERSION (for the upgrade test)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fail() {
    echo "package-windows: $*" >&2
    exit 1
}

# installer BUILD_MINGW FOLDER VERSION OUTFILE: makensis, with the lists of FOLDER's files that
# the installer copies and the uninstaller deletes (deepest folders last).
installer() {
    local build=$1 folder=$2 version=$3 outfile=$4 work dir file windows
    work=$(mktemp -d)
    local files=$work/files.nsh unfiles=$work/unfiles.nsh
    : >"$files"
    : >"$unfiles"
    while IFS= read -r dir; do
        windows=${dir#.}
        windows=${windows//\//\\}
        printf "SetOutPath \"\$INSTDIR%s\"\n" "$windows" >>"$files"
        while IFS= read -r file; do
            printf 'File "%s"\n' "$folder/$dir/$file" >>"$files"
            printf "Delete \"\$INSTDIR%s\\\\%s\"\n" "$windows" "$file" >>"$unfiles"
        done < <(find "$folder/$dir" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | sort)
    done < <(cd "$folder" && find . -type d | sort)
    while IFS= read -r dir; do
        windows=${dir#.}
        printf "RMDir \"\$INSTDIR%s\"\n" "${windows//\//\\}" >>"$unfiles"
    done < <(cd "$folder" && find . -mindepth 1 -type d | sort -r)

    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" \
        -DPRODUCT_DEFINES="$build/generated/installer-defines.nsh" \
        -DINSTALL_FILES="$files" -DUNINSTALL_FILES="$unfiles" -DOUTFILE="$outfile" \
        "$root/packaging/velconfig.nsi" >"$work/makensis.log" 2>&1 ||
        { cat "$work/makensis.log" >&2 && rm -rf "$work" && fail "makensis failed"; }
    rm -rf "$work"
}

if [[ ${1:-} == --installer ]]; then
    (($# == 5)) || fail "usage: $0 --installer BUILD_MINGW FOLDER VERSION OUTFILE"
    installer "$(realpath "$2")" "$(realpath "$3")" "$4" "$(realpath -m "$5")"
    exit 0
fi

(($# == 1)) || fail "usage: $0 BUILD_MINGW"
build=$(realpath "$1")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no version in $build/CMakeCache.txt"
name=velconfig-$version-win64
dist=$build/dist
stage=$dist/$name
rm -rf "$dist" && mkdir -p "$dist"
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" --strip >/dev/null

# Exactly what velconfig.exe and velctl.exe load: no test program, no Qt Test, no offscreen
# platform.
expected=(
    velconfig.exe velctl.exe qt.conf
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libcurl.dll
    Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
    plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll
    translations/qtbase_ru.qm
)
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$stage" && find . -type f -printf '%P\n' | sort) >&2 ||
    fail "the release folder holds other files than expected (< expected, > held)"
# Every DLL a program or plugin imports is in the folder or is Windows' own: an API set, or a
# DLL that mingw-w64 has an import library for.
for binary in "$stage"/*.exe "$stage"/*.dll "$stage"/plugins/*/*.dll; do
    while read -r dll; do
        lower=${dll,,}
        [[ -e $stage/$dll || $lower == api-ms-win-* ||
            -e /usr/x86_64-w64-mingw32/lib/lib${lower%.dll}.a ]] ||
            fail "${binary#"$stage"/} imports $dll, which the release folder lacks"
    done < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\tDLL Name: //p')
done

(cd "$dist" && find "$name" | sort | zip -q -X -@ "$name.zip")
installer "$build" "$stage" "$version" "$dist/$name-setup.exe"
echo "package-windows: $name.zip ($(du -k "$dist/$name.zip" | cut -f1) KiB)," \
    "$name-setup.exe ($(du -k "$dist/$name-setup.exe" | cut -f1) KiB)"
