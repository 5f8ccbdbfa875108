#!/usr/bin/env python3
"""Checks the tests' loopback address plan (tests/loopback-addresses.txt).

Fails when two blocks overlap, when a listed file names a loopback address or prefix outside
the blocks of its rows, or when a file under tests/, bench/ or scripts/ names one and no row
lists it. Usage: check-loopback-plan.py [ROOT]
"""
import ipaddress
import pathlib
import re
import sys

PLAN = "tests/loopback-addresses.txt"
SCANNED = ("tests", "bench", "scripts")
# The plan, this check and the check's own test, whose addresses are examples.
EXEMPT = {PLAN, "scripts/check-loopback-plan.py", "tests/plan/loopback_plan_test.sh"}
# A loopback address or the start of one: "127.0.66.5", "127.0.67.%1", "127.14." + block.
# Leading zeros are read as numbers ("127.000.082.046" is 127.0.82.46).
ADDRESS = re.compile(r"(?<![\d.])127((?:\.\d+){1,3})(\.?)(?:/(\d+))?")


def claims(text):
    """Every network a text's loopback literals claim, with its line number."""
    for number, line in enumerate(text.splitlines(), 1):
        for match in ADDRESS.finditer(line):
            octets = [int(o) for o in match.group(1).split(".")[1:]]
            if any(o > 255 for o in octets) or int(match.group(3) or 0) > 32:
                continue  # no address: a test of a refusal
            if len(octets) == 3 and match.group(2) != ".":
                prefix = int(match.group(3)) if match.group(3) else 32
            elif match.group(2) == ".":
                prefix = 8 + 8 * len(octets)  # a prefix the code completes
            else:
                continue  # "127.0" and the like name no address
            octets += [0] * (3 - len(octets))
            network = ipaddress.ip_network(
                "127." + ".".join(map(str, octets)) + "/" + str(prefix), strict=False)
            yield number, match.group(0), network


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    rows = []
    for number, line in enumerate((root / PLAN).read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        block, owner, *files = line.split()
        if not files:
            faults.append(f"{PLAN}:{number}: {owner} lists no file")
        rows.append((number, ipaddress.ip_network(block), owner, files))

    for i, (line_a, block_a, owner_a, _) in enumerate(rows):
        for line_b, block_b, owner_b, _ in rows[i + 1:]:
            if block_a.overlaps(block_b):
                faults.append(f"{PLAN}:{line_b}: {owner_b} ({block_b}) overlaps {owner_a} "
                              f"({block_a}, line {line_a})")

    blocks_of = {}
    for _, block, _, files in rows:
        for name in files:
            blocks_of.setdefault(name, []).append(block)
    for name in blocks_of:
        if not (root / name).is_file():
            faults.append(f"{PLAN}: {name} does not exist")

    for top in SCANNED:
        for path in sorted((root / top).rglob("*")):
            if not path.is_file() or path.suffix not in {".cpp", ".h", ".sh", ".txt", ".py", ""}:
                continue
            name = path.relative_to(root).as_posix()
            if name in EXEMPT:
                continue
            try:
                text = path.read_text()
            except UnicodeDecodeError:
                continue
            blocks = blocks_of.get(name)
            for number, literal, network in claims(text):
                if blocks is None:
                    faults.append(f"{name}:{number}: {literal} is a loopback address, but "
                                  f"{PLAN} lists no block for this file")
                    break
                if not any(network.subnet_of(block) for block in blocks):
                    faults.append(f"{name}:{number}: {literal} lies outside "
                                  f"{', '.join(map(str, blocks))}")

    for fault in faults:
        print("check-loopback-plan: " + fault, file=sys.stderr)
    if faults:
        return 1
    print(f"check-loopback-plan: {len(rows)} blocks, none shared")
    return 0


if __name__ == "__main__":
    sys.exit(main())
