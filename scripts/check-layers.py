#!/usr/bin/env python3
"""Checks the include structure of src/: every folder sits on a floor, and a
file may include only files of its own folder or of folders on lower floors;
no file includes itself through a chain of includes.

Usage: scripts/check-layers.py   (exit 1 and one line per fault when broken)
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1] / "src"

# Floor of each folder under src/ (the longest matching prefix counts). A
# folder may include its own files and those of lower floors only.
FLOORS = {
    "lang": 1,
    "platform": 1,
    "shell": 2,
    "editors": 3,
    "update": 3,
    "mbus": 4,
    "descriptors": 4,
    "knx": 4,
    "compiler": 5,
    "inspect": 6,
    "cli": 7,
    "ui/common": 7,
    "ui/tables": 8,
    "ui/mbus": 8,
    "ui/update": 8,
    "ui/descriptors": 8,
    "ui/shell": 9,
    "app": 10,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(relative: str) -> str:
    parts = relative.split("/")[:-1]
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in FLOORS:
            return candidate
    return ""


def main() -> int:
    faults = []
    graph = {}
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(ROOT).as_posix()
        own = folder_of(relative)
        if not own:
            faults.append(f"{relative}: its folder has no floor in scripts/check-layers.py")
            continue
        targets = []
        for include in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if not (ROOT / include).is_file():
                continue  # a generated or outside header
            targets.append(include)
            other = folder_of(include)
            if other and other != own and FLOORS[other] >= FLOORS[own]:
                faults.append(f"{relative}: includes {include} ({other}, floor {FLOORS[other]}) "
                              f"from {own}, floor {FLOORS[own]}")
        graph[relative] = targets

    # Include chains that come back to where they started.
    state = {}
    stack = []

    def visit(node: str) -> None:
        state[node] = 1
        stack.append(node)
        for target in graph.get(node, []):
            if state.get(target) == 1:
                cycle = stack[stack.index(target):] + [target]
                faults.append("include cycle: " + " -> ".join(cycle))
            elif target not in state:
                visit(target)
        stack.pop()
        state[node] = 2

    sys.setrecursionlimit(10000)
    for node in graph:
        if node not in state:
            visit(node)

    for fault in faults:
        print(fault)
    if not faults:
        print(f"layers: {len(graph)} files, no include against the floors, no cycle")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
