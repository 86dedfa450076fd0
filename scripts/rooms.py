#!/usr/bin/env python3
"""Lists how the program's rooms include each other.

Reads every source and header of the program's rooms (their tests/, bench/
and fuzz/ folders left out) and prints, for each room, how many of its
includes name a header of each other room; then the pairs of rooms that
include each other both ways; then the includes of a room the build does
not declare below it (each room's CMakeLists.txt names the rooms below it:
vistrel_room(<room> BELOW ...)). With --check it exits with status 1 when
either list is not empty. The tree is found beside this script.

A quoted include is looked for first beside the including file, so
"../mainwnd/VistrelDlgRules.h" reaches another room past the walls the
build puts ahead of the source root; such an include counts for the room it
reaches. With --room <room> [--stamp <file>] it checks one room the way the
build does before compiling it: it lists every include of a room's file that
reaches another room's folder by a relative path (rooms include each other
by folder from the source root, where the walls stand), exits with status 1
when there is one, and touches the stamp file when there is none.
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


def included_room(root, path, name, rooms):
    """The room an include of `name` in `path` reaches, and whether it
    reaches it by a path relative to the including file."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
    if os.path.exists(beside):
        parts = os.path.relpath(beside, root).split(os.sep)
        if len(parts) > 1 and parts[0] in rooms:
            return parts[0], not name.startswith(parts[0] + "/")
        if parts[0] == os.pardir:
            return None, False
    target = name.split("/")[0]
    return (target if target in rooms else None), False


def room_includes(root, room, rooms):
    """(file, line number, include, room reached, relative) of each include
    of another room in `room`'s files."""
    for path in room_files(root, room):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target, relative = included_room(root, path, m.group(1), rooms)
                if target and target != room:
                    yield path, number, m.group(1), target, relative


def includes(root, rooms):
    pairs = Counter()
    for room in rooms:
        for _, _, _, target, _ in room_includes(root, room, rooms):
            pairs[(room, target)] += 1
    return pairs


def check_room(root, room, rooms, stamp):
    """The build's check of one room: no relative include of another room."""
    found = 0
    for path, number, name, target, relative in room_includes(root, room, rooms):
        if relative:
            found += 1
            print(f"{os.path.relpath(path, root)}:{number}: error: {room}/ may not include \"{name}\": "
                  f"it reaches {target}/ by a relative path; a room includes another room's header "
                  f"by folder (\"{target}/...\"), and only from a room below it", file=sys.stderr)
    if found:
        return 1
    if stamp:
        with open(stamp, "w", encoding="utf-8"):
            pass
    return 0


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
    args = sys.argv[1:]
    if "--room" in args:
        room = args[args.index("--room") + 1]
        stamp = args[args.index("--stamp") + 1] if "--stamp" in args else None
        return check_room(root, room, rooms, stamp)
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
