#!/usr/bin/env python3
"""The distinct reports of a sanitizer run (scripts/tsan.sh, scripts/ubsan.sh).

    sanitizer_reports.py tsan|ubsan <folder of reports>

Reads every report file the run left in the folder (tsan.<pid>, ubsan.<pid>),
prints each distinct report once with its count, the file it was first seen
in and its first frames of our own (not the sanitizer's, not the standard
library's), then their number; exits 1 when there is one.
"""
import glob
import re
import sys


def frames_of(stack, pattern):
    return [f for f in re.findall(pattern, stack, re.M)
            if "/libsanitizer/" not in f and "/c++/" not in f][:4]


def tsan(text):
    """(what tells it apart, kind, frames) of each ThreadSanitizer report:
    its kind without the pid and the frames of its first stack."""
    for kind, body in re.findall(r"WARNING: ThreadSanitizer: (.*?)\n(.*?)\n==================", text, re.S):
        first = body.split("\n\n")[0]
        frames = frames_of(first, r"#\d+ (.+?) \([^()]*\+0x[0-9a-f]+\)$")
        kind = re.sub(r" \(pid=\d+\)", "", kind)
        yield (kind, tuple(frames)), kind, frames


def ubsan(text):
    """(what tells it apart, kind, frames) of each undefined-behaviour
    report: where it is and what, without the addresses (they differ from
    run to run), with the dynamic type the sanitizer saw where it names one;
    the place and the kind tell it apart, whatever called it."""
    start = re.compile(r"^(.*?:\d+):\d+: runtime error: (.*)$", re.M)
    found = list(start.finditer(text))
    for k, m in enumerate(found):
        body = text[m.end():found[k + 1].start() if k + 1 < len(found) else len(text)]
        kind = re.sub(r"0x[0-9a-f]+", "0x…", m.group(2))
        note = re.search(r"note: (object is of type '[^']*'|object has invalid vptr)", body)
        if note:
            kind += f" ({note.group(1)})"
        # (the values a report names, an index or an operand, may differ)
        key = (m.group(1), re.sub(r"\d+", "N", kind))
        yield key, f"{m.group(1)}: {kind}", frames_of(body, r"#\d+ 0x[0-9a-f]+ in (.+)$")


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    parse = {"tsan": tsan, "ubsan": ubsan}[tool]
    seen = {}
    for path in sorted(glob.glob(f"{folder}/{tool}.*")):
        for key, kind, frames in parse(open(path, errors="replace").read()):
            seen.setdefault(key, [kind, frames, path, 0])[3] += 1
    for _, (kind, frames, path, count) in sorted(seen.items()):
        print(f"{kind} ({count}x, first in {path})")
        for frame in frames:
            print(f"    {frame}")
    name = {"tsan": "ThreadSanitizer", "ubsan": "undefined-behaviour"}[tool]
    print(f"{len(seen)} distinct {name} reports")
    return 1 if seen else 0


if __name__ == "__main__":
    sys.exit(main())
