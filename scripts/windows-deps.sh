#!/usr/bin/env bash
# Builds the dependencies of the Windows cross build from Debian's own sources with mingw-w64,
# each into ${XDG_CACHE_HOME:-$HOME/.cache}/velconfig/mingw-<source>-<version>/, outside the clone,
# so that a later run on the same machine skips them. A folder counts only once its build ended
# (the .complete mark). Usage: windows-deps.sh [DEP...]  (default: the Qt-free ones:
# pcre2 curl googletest httplib asio; the windows also need qt).
# Prints nothing on stdout but the lines "DEP=PREFIX" of the requested dependencies.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velconfig
jobs=${VEL_DEPS_JOBS:-2}
triplet=x86_64-w64-mingw32
mkdir -p "$cache"

log() { printf 'windows-deps: %s\n' "$*" >&2; }

# The version `apt-get source PACKAGE` fetches, read off the name of its .dsc file.
source_version() {
    apt-get source --print-uris -qq "$1" 2>/dev/null |
        sed -n "s/.*'[^']*\/[^_']*_\([^']*\)\.dsc'.*/\1/p" | sed 's/%2[bB]/+/g' | head -1
}

# Unpacks the Debian source PACKAGE (name or name/release) (patches applied) into a fresh folder and prints its path.
unpack_source() {
    local package=$1 work=$2
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -q "$package" >&2)
    find "$work" -mindepth 1 -maxdepth 1 -type d | head -1
}

cmake_cross() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "$@" >&2
}

build_pcre2() { # static, 8-bit, JIT
    local src=$1 prefix=$2 build=$3
    cmake_cross -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
        -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
        -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF \
        -DPCRE2_SUPPORT_LIBREADLINE=OFF
    cmake --build "$build" -j "$jobs" >&2 && cmake --install "$build" >&2
    # The .pc file of a static PCRE2 omits the define its users need.
    sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DPCRE2_STATIC/' "$prefix"/lib/pkgconfig/libpcre2-8.pc
}

build_curl() { # a shared libcurl.dll that speaks plain HTTP only: the units have no TLS
    local src=$1 prefix=$2 build=$3
    cmake_cross -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
        -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=OFF \
        -DCURL_USE_SCHANNEL=OFF -DCURL_ENABLE_SSL=OFF -DCURL_DISABLE_LDAP=ON -DUSE_LIBIDN2=OFF \
        -DUSE_WIN32_IDN=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
        -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DENABLE_MANUAL=OFF -DCURL_CA_PATH=none \
        -DCURL_CA_BUNDLE=none
    cmake --build "$build" -j "$jobs" >&2 && cmake --install "$build" >&2
    "$triplet"-strip --strip-unneeded "$prefix"/bin/libcurl*.dll
}

build_googletest() {
    local src=$1 prefix=$2 build=$3
    cmake_cross -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON \
        -Dgtest_disable_pthreads=OFF
    cmake --build "$build" -j "$jobs" >&2 && cmake --install "$build" >&2
}

build_httplib() { # Debian's installed httplib.h only declares its split build: take the full header
    local src=$1 prefix=$2 version
    version=$(sed -n 's/^#define CPPHTTPLIB_VERSION "\(.*\)"/\1/p' "$src/httplib.h")
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    cp "$src/httplib.h" "$prefix/include/"
    cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=$prefix
Name: cpp-httplib
Description: header-only HTTP library (mingw-w64 build, no TLS)
Version: $version
Cflags: -I\${prefix}/include
Libs: -lws2_32
PC
}

build_asio() { # header-only: the host's libasio-dev headers, apart from the host's other headers
    local prefix=$1
    mkdir -p "$prefix/include"
    cp -r /usr/include/asio /usr/include/asio.hpp "$prefix/include/"
}

build_qt() { # Qt Core, Gui, Widgets, Concurrent and Test, no image format plugins (PNG is built in);
    # moc, rcc and uic come from the host Qt
    local src=$1 prefix=$2 build=$3
    mkdir -p "$build"
    (cd "$build" && "$src"/configure -prefix "$prefix" -release -xplatform win32-g++ \
        -qt-host-path /usr -nomake examples -nomake tests -no-opengl -no-dbus -no-icu \
        -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-xml \
        -no-feature-vulkan -no-feature-zstd -no-feature-tabletevent \
        -no-feature-direct2d -no-feature-directwrite3 \
        -no-libjpeg -no-gif -no-ico \
        -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
        -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2)
    cmake --build "$build" --parallel "$jobs" >&2
    cmake --install "$build" >&2
}

source_package() {
    case $1 in
    pcre2) echo pcre2/bookworm ;; # the security archive serves no source of its current update
    curl) echo curl ;;
    googletest) echo googletest ;;
    httplib) echo cpp-httplib ;;
    qt) echo qt6-base ;;
    asio) echo asio ;;
    *) log "unknown dependency $1" && exit 2 ;;
    esac
}

declare -A prefixes
prefix_of() {
    local dep=$1
    if [[ -z ${prefixes[$dep]:-} ]]; then
        local package version
        package=$(source_package "$dep")
        if [[ $dep == asio ]]; then
            version=$(dpkg-query -W -f='${Version}' libasio-dev)
        else
            version=$(source_version "$package")
        fi
        [[ -n $version ]] || { log "no source for $package: run scripts/add-deb-src.sh" && exit 1; }
        prefixes[$dep]=$cache/mingw-${package%%/*}-${version#*:} # without the epoch
    fi
    echo "${prefixes[$dep]}"
}

ensure() {
    local dep=$1 prefix
    prefix=$(prefix_of "$dep")
    if [[ -e $prefix/.complete ]]; then
        log "$dep: cached in $prefix"
    else
        local work=$cache/.work-$dep started src
        started=$(date +%s)
        log "$dep: building into $prefix"
        rm -rf "$prefix"
        if [[ $dep == asio ]]; then
            build_asio "$prefix"
        else
            src=$(unpack_source "$(source_package "$dep")" "$work")
            "build_$dep" "$src" "$prefix" "$work/build"
            rm -rf "$work"
        fi
        touch "$prefix/.complete"
        log "$dep: built in $(($(date +%s) - started)) s"
    fi
    echo "$dep=$prefix"
}

(($# > 0)) || set -- pcre2 curl googletest httplib asio
for dep in "$@"; do
    ensure "$dep"
done
