#!/usr/bin/env bash
# Sets up the machine and runs every test: the format and address-plan checks, the release
# build with the figures only an unsanitized build can give and the demo's tour, the Debian
# package made from it, every test under AddressSanitizer + UndefinedBehaviorSanitizer, the
# threaded logic under ThreadSanitizer, a short run of every fuzzer, the Windows cross build
# with its ZIP and installer and their tests under Wine, and last the Debian package installed,
# run and removed. Ends with the wall time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velconfig

stage_names=() stage_seconds=()
stage_started=$(date +%s) run_started=$stage_started
stage_name=""
stage_end() {
    if [[ -n $stage_name ]]; then
        stage_names+=("$stage_name")
        stage_seconds+=($(($(date +%s) - stage_started)))
    fi
    stage_name=""
}
stage() {
    stage_end
    stage_name=$*
    stage_started=$(date +%s)
    printf '\n==== %s (%ds)\n' "$*" $((stage_started - run_started))
}
stage_table() {
    stage_end
    local i
    printf '\n==== wall time of each stage\n'
    for i in "${!stage_names[@]}"; do
        printf '%6d s  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
    done
    printf '%6d s  in all\n' $(($(date +%s) - run_started))
}

stage "install packages"
./scripts/install-deps.sh

# The Windows dependencies (Qt above all: half an hour of CPU from an empty cache) build at the
# lowest priority while the Linux suites run, on the processor time their tests leave idle.
stage "Windows dependencies: building in the background"
mkdir -p build-mingw
deps_log=$PWD/build-mingw/windows-deps.log
# In a session of its own, so that an early end stops its whole process group (the compilers
# under cmake --build too), not only the script; an unfinished dependency never counts as built.
# A new session is a scheduling group of its own, which the kernel shares the processors with
# as an equal whatever its nice value: its group's niceness is lowered too.
setsid sh -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' sh \
    ./scripts/windows-deps.sh pcre2 curl googletest httplib asio qt >/dev/null 2>"$deps_log" &
deps_pid=$!
trap 'kill -TERM -- -"$deps_pid" 2>/dev/null || true; stage_table' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Every build of the project goes through ccache, kept outside the clone: a second run, from
# any clone on this machine, compiles only what changed. Paths are taken relative to the clone,
# so clones in other folders share its entries.
export CCACHE_DIR=$cache/ccache CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=12G
export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache

stage "format check, include rule, loopback address plan"
./scripts/check-format.sh
./scripts/check-includes.py
./scripts/check-loopback-plan.py

# no_skips COMMAND...: runs a stage whose tests run once, where a failure is a fault to find. A
# skipped test fails the stage too: here every lab can be built, so a skip means a test found
# its loopback address or its lab taken, which the address plan is there to prevent.
no_skips() {
    local log
    log=$(mktemp)
    local status=0
    "$@" 2>&1 | tee "$log" || status=$?
    if grep -q '\*\*\*Skipped\|(Skipped)' "$log"; then
        grep 'Skipped' "$log" >&2 || true
        echo "test.sh: tests were skipped" >&2
        status=1
    fi
    rm -f "$log"
    return "$status"
}

# The README's first command as a user runs it: the release build (programs and benchmarks),
# which must compile without a warning, the test that measures the window's speed (a sanitizer's
# slow allocations would say nothing about the window) and the demo's tour in its private
# network. The other tests compile, warnings as errors, in the sanitizer and Windows builds.
stage "release build, its speed tests and the demo's tour"
cmake --preset release >/dev/null
release_log=build-release/build.log
if ! { cmake --build --preset release &&
    cmake --build --preset release --target discover_form_latency_tests; } >"$release_log" 2>&1; then
    tail -60 "$release_log" >&2
    echo "test.sh: the release build failed" >&2
    exit 1
fi
if grep -q 'warning:' "$release_log"; then
    grep -B2 -A6 'warning:' "$release_log" >&2
    echo "test.sh: the release build has warnings" >&2
    exit 1
fi
no_skips ctest --preset release
demo_log=build-release/demo-tour.log
if ! ./scripts/demo.sh --tour >"$demo_log" 2>&1 || ! grep -q '^demo: tour complete$' "$demo_log"; then
    cat "$demo_log" >&2
    echo "test.sh: the demo's tour failed" >&2
    exit 1
fi

stage "Debian package of the release build"
./scripts/package-deb.sh

# Each stage is a CMake workflow (CMakePresets.json): configure, build, test. Every developer
# preset builds with warnings as errors; the sanitizers' options are in the test presets. The
# debug suite runs once, under the sanitizers.
stage "ASan + UBSan build and every test"
no_skips cmake --workflow --preset asan

stage "ThreadSanitizer build and threaded tests"
no_skips cmake --workflow --preset tsan

stage "fuzzers"
./scripts/run-fuzzers.sh "${FUZZ_SECONDS:-60}"

stage "Windows: waiting for the dependencies"
if ! wait "$deps_pid"; then
    tail -50 "$deps_log" >&2
    echo "test.sh: building the Windows dependencies failed (whole log: $deps_log)" >&2
    exit 1
fi

stage "Windows: mingw-w64 cross build, tests under Wine"
./scripts/windows-cross.sh --with-windows

# Last: it installs into the machine (and removes it again).
stage "Debian package: installed, run and removed"
./scripts/package-deb.sh --install

stage_end
printf '\n==== all tests passed\n'
