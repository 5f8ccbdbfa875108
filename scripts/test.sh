#!/usr/bin/env bash
# Sets up the machine and runs every test: the debug suite, the whole suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded logic under ThreadSanitizer,
# a short run of every fuzzer, the format check, then the Windows cross build and its tests
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
step() { printf '\n==== %s (%ds)\n' "$*" $(($(date +%s) - start)); }

step "install packages"
./scripts/install-deps.sh

step "format check"
./scripts/check-format.sh

# Every preset builds with warnings as errors. A test runs once: a failure is a fault to find.
step "debug build and tests"
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j2

step "ASan + UBSan build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
    ctest --preset asan -j2

step "ThreadSanitizer build and threaded tests"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp \
    ctest --preset tsan -L threads

step "fuzzers"
./scripts/run-fuzzers.sh "${FUZZ_SECONDS:-60}"

step "Windows: mingw-w64 cross build, tests under Wine"
./scripts/windows-cross.sh --with-windows

step "all tests passed"
