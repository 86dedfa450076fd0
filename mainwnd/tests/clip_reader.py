#!/usr/bin/env python3
"""Reads a self-playing clip file on its own, from the clip file's layout.

A clip is the player program, padded to a 1 MiB boundary, followed by ten
parts lying end to end whose sizes storageInfo.dat keeps (ten u32 at 0x40):
executable, bankInfo.info (1 MiB), storageInfo.dat (1 MiB), clip.idx,
clip.dat, frame.idx, frame.dat, eventLog.dat, textIn.idx, textIn.dat. Their
total, rounded up to 64 KiB, is the file's length.

storageInfo.dat: 0x68 + 64 n the record of bank n (five banks; 0 record type,
26 index bytes used, 30 data bytes used), then the password (32: set flag,
MD5 digest) and the clip header (0 range: two 12-byte keys, 56 camera mask).

A key is three u32: first, packed date-time (bits 26-31 year - 1970, 22-25
month, 17-21 day, 12-16 hour, 6-11 minute, 0-5 second), fine time.

frame.idx entries (32 bytes) of the frame bank (type 5): 0 kind, 1 camera,
2 key, 14 data position, 18 text camera, 19 payload size, 23 flags. In
frame.dat at the data position: the same 32 bytes, then (kinds other than 2)
width, height and 31 title bytes, then the payload.

textIn.idx entries (32 bytes) of the text-in bank (type 4): 0 channel,
3 key, 15 data position, 19 text length, 23 camera mask; in textIn.dat the
same 32 bytes, then the text.

Prints, one line each:
  range <begin seconds> <end seconds> cameras <mask hex> password <flag> <digest>
  <kind> key=<first>.<date-time hex>.<fine> camera=<n> payload=<md5> seconds=<s>
  textin key=... camera=<mask hex> payload=<md5> seconds=<s> text=<text, other bytes as \\xNN>
Exits 1 with a message on stderr when the file does not lay out.
"""
import calendar
import hashlib
import struct
import sys

MIB = 1 << 20
BLOCK = 65536


def fail(text):
    sys.stderr.write("clip_reader: %s\n" % text)
    sys.exit(1)


def seconds(bits):
    year = 1970 + (bits >> 26)
    month = (bits >> 22) & 0xF
    day = (bits >> 17) & 0x1F
    hour = (bits >> 12) & 0x1F
    minute = (bits >> 6) & 0x3F
    second = bits & 0x3F
    return calendar.timegm((year, month, day, hour, minute, second, 0, 0, 0))


def printable(text):
    """The text's bytes, those outside printable ASCII (and the backslash) as \\xNN."""
    return "".join(chr(b) if 32 <= b < 127 and b != 92 else "\\x%02x" % b for b in text)


def key_text(first, bits, fine):
    return "%u.%08x.%u" % (first, bits, fine)


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) == 0 or len(data) % BLOCK:
        fail("the length %d is not whole 64 KiB blocks" % len(data))
    # The storage lies behind the player at the first 1 MiB boundary whose
    # stored sizes tile the file.
    sizes = None
    for base in range(MIB, len(data), MIB):
        info = base + MIB
        if info + 0x40 + 40 > len(data):
            break
        s = struct.unpack_from("<10I", data, info + 0x40)
        total = sum(s)
        if s[0] == base and s[1] == MIB and s[2] == MIB and (total + BLOCK - 1) // BLOCK * BLOCK == len(data):
            sizes = s
            break
    if sizes is None:
        fail("no storage behind the player")
    offsets = [sum(sizes[:i]) for i in range(10)]
    info = offsets[2]
    banks = {}
    for n in range(5):
        at = info + 0x68 + 64 * n
        kind = data[at]
        index_used, data_used = struct.unpack_from("<II", data, at + 26)
        banks[kind] = (index_used, data_used)
    password_at = info + 0x68 + 64 * 5
    flag = data[password_at]
    digest = data[password_at + 1:password_at + 17].hex()
    header = password_at + 32
    _, begin_bits, _, _, end_bits, _ = struct.unpack_from("<6I", data, header)
    mask = struct.unpack_from("<I", data, header + 56)[0]
    print("range %d %d cameras %x password %d %s" % (seconds(begin_bits), seconds(end_bits), mask, flag, digest))

    index_used, data_used = banks.get(5, (0, 0))
    if index_used % 32 or index_used > sizes[5] or data_used > sizes[6]:
        fail("the frame bank points past its parts")
    for e in range(index_used // 32):
        entry = data[offsets[5] + 32 * e:offsets[5] + 32 * (e + 1)]
        kind, camera = entry[0], entry[1]
        first, bits, fine, position = struct.unpack_from("<4I", entry, 2)
        text_camera = entry[18]
        size = struct.unpack_from("<I", entry, 19)[0]
        record = offsets[6] + position
        if position + 32 > data_used or data[record:record + 32] != entry:
            fail("frame %d: its record does not repeat its index entry" % e)
        body = record + 32 + (0 if kind == 2 else 35)
        payload = data[body:body + size]
        if len(payload) != size or body + size > offsets[6] + data_used:
            fail("frame %d: its payload runs past the data" % e)
        if kind == 2:
            camera = text_camera
            tagged = size >= 16 and payload[0:4] == b"\x15\x1d\xff\xff"
            name = "text" if tagged and payload[4:8] == b"\x18\x00\x00\x01" and size >= 40 else "audio"
        else:
            name = "key" if kind == 0 else "dependent"
        print("%s key=%s camera=%d payload=%s seconds=%d" %
              (name, key_text(first, bits, fine), camera, hashlib.md5(payload).hexdigest(), seconds(bits)))

    index_used, data_used = banks.get(4, (0, 0))
    if index_used % 32 or index_used > sizes[8] or data_used > sizes[9]:
        fail("the text-in bank points past its parts")
    for e in range(index_used // 32):
        entry = data[offsets[8] + 32 * e:offsets[8] + 32 * (e + 1)]
        first, bits, fine, position, length, cameras = struct.unpack_from("<6I", entry, 3)
        record = offsets[9] + position
        if position + 32 + length > data_used or data[record:record + 32] != entry:
            fail("text-in line %d: its record does not repeat its index entry" % e)
        text = data[record + 32:record + 32 + length]
        print("textin key=%s camera=%x payload=%s seconds=%d text=%s" %
              (key_text(first, bits, fine), cameras, hashlib.md5(text).hexdigest(), seconds(bits),
               printable(text)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        fail("usage: clip_reader.py CLIP")
    main(sys.argv[1])
