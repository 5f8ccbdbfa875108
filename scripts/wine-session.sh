# Sourced by the Windows scripts: Wine for the programs in build-mingw/bin/.
#   wine_session_env BUILD_DIR   exports WINEPREFIX (inside BUILD_DIR), WINEDEBUG, WINEDLLOVERRIDES
#                                and WINEPATH (the mingw runtime and libcurl folders)
#   wine_session_start           makes the prefix once, then keeps one warmed wineserver running
#   wine_session_stop            ends that wineserver
# One persistent wineserver for the whole run: without it Wine's background services keep
# CTest's output pipes open, and every test pays Wine's start-up again.

wine_session_env() {
    local build=$1 dirs=() dir
    export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEARCH=win64
    # No offer to download the Mono and Gecko add-ons.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    dirs+=("$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")")")
    dirs+=("$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")")
    for dir in ${VEL_MINGW_ROOTS//;/ }; do
        [[ -d $dir/bin ]] && dirs+=("$dir/bin")
    done
    WINEPATH=
    for dir in "${dirs[@]}"; do
        WINEPATH+="${WINEPATH:+;}Z:${dir//\//\\}"
    done
    export WINEPATH
}

wine_session_start() {
    if [[ ! -e $WINEPREFIX/system.reg ]]; then
        wineboot --init >/dev/null 2>&1
        wineserver -w
    fi
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1
}

wine_session_stop() {
    wineserver -k 2>/dev/null || true
}
