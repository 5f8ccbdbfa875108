#!/usr/bin/env bash
# The Debian package, made with cpack from the release build (build-release/, built first) into
# build/dist/velconfig_VERSION_ARCH.deb, and checked: its control fields (the libraries found by
# dpkg-shlibdeps, libcurl4 that is opened at run time), exactly the files it should hold, the
# icon sizes, the desktop entry, and the packaged velctl's version.
#   package-deb.sh             makes and checks the package
#   package-deb.sh --install   also installs it with apt-get, runs the installed programs (the
#                              window under Xvfb) in a network namespace of their own, and
#                              removes the package again
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-release"
dist=$PWD/build/dist
install=0
case ${1:-} in
'' | --inside) ;;
--install) install=1 ;;
*) echo "usage: $0 [--install]" >&2 && exit 2 ;;
esac

fail() {
    echo "package-deb: $*" >&2
    exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no version in $build/CMakeCache.txt (configure the release preset)"
deb=$dist/velconfig_${version}_$(dpkg --print-architecture).deb

# --- Inside a network namespace with loopback only: the installed window starts --------------
if [[ ${1:-} == --inside ]]; then
    work=$2
    ip link set lo up
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    trap 'kill "${program:-}" "$xvfb" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    [[ -s $work/display ]] || fail "Xvfb did not start"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    # The window writes a side file into its working folder.
    (cd "$work" && exec /usr/bin/velconfig >"$work/velconfig.log" 2>&1) &
    program=$!
    if [[ -z $(timeout 30 xdotool search --sync --onlyvisible --name '^ВЕЛ 500 IP$' 2>/dev/null) ]]; then
        cat "$work/velconfig.log" >&2
        fail "the installed velconfig showed no main window within 30 s"
    fi
    echo "package-deb: the installed velconfig opened its main window"
    exit 0
fi

if ((install)); then
    [[ -f $deb ]] || fail "$deb is missing: run $0 first"
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    work=$(mktemp -d)
    # Removed again whatever happens, so the machine is left as it was.
    trap '"${sudo[@]}" apt-get remove -y -q velconfig >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2 && fail "apt-get could not install $deb"; }
    [[ $(dpkg-query -W -f='${Version}' velconfig) == "$version" ]] || fail "velconfig $version is not installed"
    grep -q '^Usage: velctl' <<<"$(/usr/bin/velctl --help)" || fail "the installed velctl --help printed no usage"
    grep -q '^Usage: velsim' <<<"$(/usr/bin/velsim --help)" || fail "the installed velsim --help printed no usage"
    said=$(/usr/bin/velctl --version 2>&1) || true
    unshare --net "$0" --inside "$work"
    [[ $said == "velctl $version" ]] || fail "the installed velctl --version printed '$said'"
    "${sudo[@]}" apt-get remove -y -q velconfig >/dev/null
    [[ ! -e /usr/bin/velctl ]] || fail "apt-get remove left /usr/bin/velctl"
    echo "package-deb: $(basename "$deb") installed, ran and removed"
    exit 0
fi

rm -rf "$dist/_CPack_Packages" "$deb"
cpack --config "$build/CPackConfig.cmake" -B "$dist" >"$build/cpack.log" 2>&1 ||
    { cat "$build/cpack.log" >&2 && fail "cpack failed"; }
rm -rf "$dist/_CPack_Packages"
[[ -f $deb ]] || fail "cpack made no $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == velconfig ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Section) == net ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) == *'<'*@*'>' ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in libcurl4 libc6 libstdc++6 libqt6widgets6 libqt6keychain1; do
    grep -qxF "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done

expected=(
    ./usr/bin/velconfig ./usr/bin/velctl ./usr/bin/velsim
    ./usr/share/applications/velconfig.desktop
    ./usr/share/icons/hicolor/scalable/apps/velconfig.svg
)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x$size/apps/velconfig.png")
done
held=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$held") >&2 ||
    fail "the package holds other files than expected (< expected, > held)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
for size in "${sizes[@]}"; do
    png=$work/usr/share/icons/hicolor/${size}x$size/apps/velconfig.png
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [[ ${width}x$height == "${size}x$size" ]] || fail "the ${size}x$size icon is ${width}x$height"
done
desktop=$work/usr/share/applications/velconfig.desktop
desktop-file-validate --no-hints "$desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=velconfig' "$desktop" || fail "the desktop entry does not start velconfig"
grep -qx 'Icon=velconfig' "$desktop" || fail "the desktop entry names another icon"
for program in velconfig velctl velsim; do
    grep -q ', stripped' <<<"$(file -b "$work/usr/bin/$program")" || fail "$program is not stripped"
done
said=$("$work/usr/bin/velctl" --version 2>&1) || true
[[ $said == "velctl $version" ]] || fail "the packaged velctl --version printed '$said'"
echo "package-deb: $(basename "$deb") made and checked ($(du -k "$deb" | cut -f1) KiB)"
