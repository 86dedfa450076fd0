#!/usr/bin/env python3
"""Reads a restored bank store ("KUBANK") beside the backup bank files it was
made from, written without the program's code, and says whether the store
holds what a restore of those files in that order must write.

    restored_store.py STORE_FOLDER BANK_FILE...

Prints one line per fault and exits 1 when there is any; prints "store ok:
N banks" and exits 0 otherwise.
"""
import hashlib
import os
import re
import struct
import sys

MAGIC = 0x00AB3883
SYSINFO = 2164
RECORD_A = 48
RECORD_B = 52
HEAD = 100
INDEX_AT, INDEX_BYTES = 0x100000, 0x200000
DATA_AT, DATA_BYTES = 0x300000, 0x4000000
WORDS = [0, 0, 512000, 2000, 0, 0, 716800, 5000, 0, 0, 1, 1024000, 20000, 0, 0, 0]

faults = []


def fault(text):
    faults.append(text)


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def text_field(raw):
    """The field as the store must hold it: the text up to its zero byte,
    zeros after it."""
    end = raw.find(b"\0")
    if end < 0:
        return raw
    return raw[:end] + bytes(len(raw) - end)


def digest(path, at, size):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        f.seek(at)
        left = size
        while left:
            chunk = f.read(min(left, 1 << 20))
            if not chunk:
                break
            h.update(chunk)
            left -= len(chunk)
        # A bank file shorter than its areas reads as zeros past its end.
        h.update(bytes(left))
    return h.hexdigest()


def check_sysinfo(store, bank):
    path = os.path.join(store, "sysinfo")
    if not os.path.isfile(path):
        return fault("no sysinfo")
    s = open(path, "rb").read()
    if len(s) != SYSINFO:
        return fault("sysinfo is %d bytes" % len(s))
    want = bytearray(SYSINFO)
    struct.pack_into("<I", want, 0, MAGIC)
    want[4:6] = bank[4:6]
    struct.pack_into("<I", want, 8, 1)
    want[0x0C:0x2C] = text_field(bank[0x0C:0x2C])
    want[0x2C:0x30] = bank[0x2C:0x30]
    for f in range(32):
        at = 0x30 + 32 * f
        want[at:at + 32] = text_field(bank[at:at + 32])
    want[0x430:0x434] = bank[0x430:0x434]
    struct.pack_into("<16I", want, 0x434, *WORDS)
    for at in range(0, SYSINFO, 4):
        if s[at:at + 4] != want[at:at + 4]:
            fault("sysinfo differs at 0x%03x: %s, not %s" % (at, s[at:at + 4].hex(), want[at:at + 4].hex()))
            break


def check_diskinfo(store, heads):
    path = os.path.join(store, "diskinfo")
    if not os.path.isfile(path):
        return fault("no diskinfo")
    d = open(path, "rb").read()
    n = len(heads)
    if len(d) != HEAD + 100 * n:
        return fault("diskinfo is %d bytes for %d banks" % (len(d), n))
    if u32(d, 0) != MAGIC:
        fault("diskinfo magic 0x%08x" % u32(d, 0))
    if d[4:6] != heads[0][4:6]:
        fault("diskinfo format bytes %s" % d[4:6].hex())
    if u32(d, 8) != n:
        fault("diskinfo counts %d banks, not %d" % (u32(d, 8), n))
    others = d[6:8] + d[12:HEAD]
    if any(others):
        fault("diskinfo header has bytes set outside its fields")
    for i, head in enumerate(heads):
        a = d[HEAD + RECORD_A * i:HEAD + RECORD_A * (i + 1)]
        b_at = HEAD + RECORD_A * n + RECORD_B * i
        if a != head[0x874:0x874 + RECORD_A]:
            fault("record A of bank %d differs" % i)
        if d[b_at:b_at + RECORD_B] != head[0x8A4:0x8A4 + RECORD_B]:
            fault("record B of bank %d differs" % i)


def check_banks(store, banks):
    for i, bank in enumerate(banks):
        for ext, at, size in (("iix", INDEX_AT, INDEX_BYTES), ("idt", DATA_AT, DATA_BYTES)):
            path = os.path.join(store, "%05d.%s" % (i, ext))
            if not os.path.isfile(path):
                fault("no %05d.%s" % (i, ext))
                continue
            if os.path.getsize(path) != size:
                fault("%05d.%s is %d bytes" % (i, ext, os.path.getsize(path)))
                continue
            if digest(path, 0, size) != digest(bank, at, size):
                fault("%05d.%s is not the bank file's %s area" % (i, ext, "index" if ext == "iix" else "data"))
    for name in os.listdir(store):
        m = re.fullmatch(r"(\d{5})\.(iix|idt)", name)
        if m and int(m.group(1)) >= len(banks):
            fault("%s is left of an earlier store" % name)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    store, banks = argv[1], argv[2:]
    heads = []
    for bank in banks:
        with open(bank, "rb") as f:
            heads.append(f.read(0x8D8))
    check_sysinfo(store, heads[0])
    check_diskinfo(store, heads)
    check_banks(store, banks)
    for f in faults:
        print(f)
    if faults:
        return 1
    print("store ok: %d banks" % len(banks))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
