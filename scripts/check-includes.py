#!/usr/bin/env python3
"""Fails when a file includes a layer its folder may not use (see docs/ARCHITECTURE.md):
core, device, discovery and site never include Qt, and nothing includes upward."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
ALLOWED = {
    "src/core": {"core"},
    "src/device": {"core", "device"},
    "src/discovery": {"core", "discovery"},
    "src/site": {"core", "device", "discovery", "site"},
    "src/credentials": {"credentials"},
    "src/gui": {"core", "device", "discovery", "site", "credentials", "gui"},
    "src/app": {"core", "device", "discovery", "site", "credentials", "gui", "app"},
}
WITHOUT_QT = {"src/core", "src/device", "src/discovery", "src/site"}
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')
QT_INCLUDE = re.compile(r"^\s*#\s*include\s+<Q")

problems = []
for folder, allowed in ALLOWED.items():
    for path in sorted((ROOT / folder).glob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path.relative_to(ROOT)}:{number}"
            match = PROJECT_INCLUDE.match(line)
            if match and match.group(1) not in allowed:
                problems.append(f"{where}: {folder} may not include {match.group(1)}/")
            if folder in WITHOUT_QT and QT_INCLUDE.match(line):
                problems.append(f"{where}: {folder} is built without Qt")
for problem in problems:
    print(f"check-includes: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
