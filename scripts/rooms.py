#!/usr/bin/env python3
"""Lists how the program's rooms include each other.

Reads every source and header of the program's rooms (their tests/, bench/
and fuzz/ folders left out) and prints, for each room, how many of its
includes name a header of each other room; then the pairs of rooms that
include each other both ways; then the includes of a room the build does
not declare below it (each room's CMakeLists.txt names the rooms below it:
vistrel_room(<room> BELOW ...)). With --check it exits with status 1 when
either list is not empty. The tree is found beside this script.
"""
import os
import re
import sys
from collections import Counter

# Bottom floor first, as cmake/Vistrel.cmake lists them; a folder missing
# from the tree is left out.
ROOMS = ["program_base", "display", "controls", "sites", "query", "export", "playback", "mainwnd", "app"]
SKIP = {"tests", "bench", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
DECLARATION = re.compile(r"vistrel_room(?:_target)?\(\s*(\w+)([^)]*)\)", re.S)
KEYWORDS = {"BELOW", "SOURCES", "EXCLUDE"}


def room_files(root, room):
    for folder, dirs, files in os.walk(os.path.join(root, room)):
        dirs[:] = sorted(d for d in dirs if d not in SKIP)
        for f in sorted(files):
            if f.endswith((".h", ".cpp", ".c", ".inl")):
                yield os.path.join(folder, f)


def includes(root, rooms):
    pairs = Counter()
    for room in rooms:
        for path in room_files(root, room):
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m:
                        target = m.group(1).split("/")[0]
                        if target in rooms and target != room:
                            pairs[(room, target)] += 1
    return pairs


def declared_below(root, rooms):
    """The rooms each room's CMakeLists.txt names below it (None: no declaration)."""
    below = {}
    for room in rooms:
        path = os.path.join(root, room, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for m in DECLARATION.finditer(text):
            if m.group(1) != room:
                continue
            words, listed, key = m.group(2).split(), set(), None
            for w in words:
                if w in KEYWORDS:
                    key = w
                elif key == "BELOW":
                    listed.add(w)
            below[room] = listed
    return below


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    rooms = [r for r in ROOMS if os.path.isdir(os.path.join(root, r))]
    pairs = includes(root, rooms)
    print("includes of another room's headers, by room:")
    for room in rooms:
        row = [f"{t} {pairs[(room, t)]}" for t in rooms if pairs[(room, t)]]
        print(f"  {room:13} -> {', '.join(row) if row else '(none)'}")
    both = sorted({tuple(sorted(p)) for p in pairs if (p[1], p[0]) in pairs})
    print(f"pairs including each other both ways: {len(both)}")
    for a, b in both:
        print(f"  {a} <-> {b}")
    below = declared_below(root, rooms)
    if below:
        print("rooms each room's build declares below it:")
        for room in rooms:
            if room in below:
                listed = [r for r in rooms if r in below[room]]
                print(f"  {room:13} : {' '.join(listed) if listed else '(none)'}")
    undeclared = sorted(p for p in pairs if p[0] in below and p[1] not in below[p[0]])
    print(f"includes of a room not declared below the including room: {len(undeclared)}")
    for a, b in undeclared:
        print(f"  {a} -> {b} {pairs[(a, b)]}")
    if "--check" in sys.argv[1:] and (both or undeclared):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
