#!/usr/bin/env bash
# The loopback address plan's check: the project's own plan passes, and a plan with two
# overlapping blocks, an address outside its file's block and an unlisted file fails on each.
set -euo pipefail
root=$1
check=$root/scripts/check-loopback-plan.py
"$check" "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tests" "$work/scripts"
cat >"$work/tests/loopback-addresses.txt" <<'PLAN'
127.0.66.0/24   first    tests/first_test.cpp
127.0.66.128/25 second   tests/second_test.cpp
PLAN
printf 'auto a = "127.0.66.5";\nauto b = "127.0.67.%%1";\n' >"$work/tests/first_test.cpp"
printf 'auto c = "127.0.66.200";\nauto refused = "127.0.66.300";\n' >"$work/tests/second_test.cpp"
printf 'velsim --address 127.0.99.1\n' >"$work/scripts/unlisted.sh"
if "$check" "$work" 2>"$work/errors"; then
    echo "the check passed a plan with faults" >&2
    exit 1
fi
expected=(
    "second (127.0.66.128/25) overlaps first (127.0.66.0/24, line 1)"
    "tests/first_test.cpp:2: 127.0.67. lies outside 127.0.66.0/24"
    "scripts/unlisted.sh:1: 127.0.99.1 is a loopback address, but"
)
for line in "${expected[@]}"; do
    grep -qF "$line" "$work/errors" || { echo "missing: $line" >&2; cat "$work/errors" >&2; exit 1; }
done
(($(wc -l <"$work/errors") == ${#expected[@]})) || { cat "$work/errors" >&2; exit 1; }
echo "loopback plan check: passed"
