#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a fixed time.
# Usage: run-fuzzers.sh [SECONDS per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
shopt -s nullglob
for fuzzer in build-fuzz/bin/fuzz_*; do
    name=$(basename "$fuzzer")
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    seeds=()
    [[ -d fuzz/corpus/${name#fuzz_} ]] && seeds=("fuzz/corpus/${name#fuzz_}")
    echo "run-fuzzers: $name for ${seconds}s"
    # Pages as large as the crafted seeds, so the page look-ups' bound on their work meets them.
    extra=()
    [[ $name == fuzz_page ]] && extra=(-max_len=262144)
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        "${extra[@]}" "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
done
