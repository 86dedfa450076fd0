// An independent reader of saved stills, in Python: the BMP's documented
// layout and its mark (the places cleared, MD5 of every row and column,
// compared with the low bits of the blue bytes), and the JPEG's quantisation
// against the standard tables scaled to quality 90.
#pragma once

#include <fstream>
#include <string>

#include "test_home.h"

namespace stilltest {

// Takes a mode and paths: 'check' prints width, height and the count of wrong mark bits, 'diff'
// the rows and columns whose codes differ, 'jpeg' the size and 1 if table 0 matches. A failed
// assertion ends it without a result line. The mark's bits are cleared before hashing, because
// storing a code would otherwise change its own hash. With h = 100, column 5 keeps bit b in row 99
// - b, row 67 uses its own first 32 pixels, and row 68 uses row 1, pixels 32 to 63. Quality 90
// gives scale 20, so entry 16 becomes (320 + 50) // 100 = 3.
inline constexpr const char* kChecker = R"PY(
import hashlib, struct, sys

def bmp(path):
    data = open(path, 'rb').read()
    magic, size, r1, r2, offset = struct.unpack_from('<2sIHHI', data, 0)
    hsize, w, h, planes, bpp, comp, isize, xr, yr, used, important = struct.unpack_from('<IiiHHIIiiII', data, 14)
    stride = (w * 3 + 3) & ~3
    assert magic == b'BM' and size == len(data) and offset == 54 and hsize == 40, 'header'
    assert h > 0 and planes == 1 and bpp == 24 and comp == 0 and isize == stride * h, 'info'
    assert size == 54 + isize and r1 == 0 and r2 == 0 and used == 0 and important == 0, 'sizes'
    # File rows in file order are the mark's rows: row 0 the bottom row.
    rows = [bytearray(data[54 + y * stride:54 + y * stride + w * 3]) for y in range(h)]
    return w, h, rows

def places(w, h):
    cols = {x: [(h - 1 - b, x) for b in range(32)] for x in range(w)}
    rws = {}
    for y in range(h):
        rws[y] = [(y, b) for b in range(32)] if y <= h - 33 else [(y - (h - 33), 32 + b) for b in range(32)]
    return cols, rws

def codes(w, h, rows):
    cleared = [bytearray(r) for r in rows]
    cols, rws = places(w, h)
    for pl in list(cols.values()) + list(rws.values()):
        for (y, x) in pl:
            cleared[y][x * 3] &= 0xFE
    rc = [struct.unpack('<I', hashlib.md5(bytes(cleared[y])).digest()[:4])[0] for y in range(h)]
    cc = []
    for x in range(w):
        col = b''.join(bytes(cleared[y][x * 3:x * 3 + 3]) for y in range(h))
        cc.append(struct.unpack('<I', hashlib.md5(col).digest()[:4])[0])
    return rc, cc, cols, rws

def check(path):
    w, h, rows = bmp(path)
    rc, cc, cols, rws = codes(w, h, rows)
    bad = 0
    for y in range(h):
        for b, (py, px) in enumerate(rws[y]):
            bad += (rows[py][px * 3] & 1) != ((rc[y] >> b) & 1)
    for x in range(w):
        for b, (py, px) in enumerate(cols[x]):
            bad += (rows[py][px * 3] & 1) != ((cc[x] >> b) & 1)
    print(w, h, bad)

def diff(a, b):
    wa, ha, ra = bmp(a)
    wb, hb, rb = bmp(b)
    rca, cca, _, _ = codes(wa, ha, ra)
    rcb, ccb, _, _ = codes(wb, hb, rb)
    print('rows', *[y for y in range(ha) if rca[y] != rcb[y]], 'cols', *[x for x in range(wa) if cca[x] != ccb[x]])

LUMA = [16,11,10,16,24,40,51,61,12,12,14,19,26,58,60,55,14,13,16,24,40,57,69,56,14,17,22,29,51,87,80,62,
        18,22,37,56,68,109,103,77,24,35,55,64,81,104,113,92,49,64,78,87,103,121,120,101,72,92,95,98,112,100,103,99]

def jpeg(path):
    data = open(path, 'rb').read()
    assert data[:2] == b'\xff\xd8', 'soi'
    i, width, height, tables = 2, 0, 0, {}
    while i < len(data):
        marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]
        seg = data[i + 4:i + 2 + length]
        if marker == 0xDB:
            j = 0
            while j < len(seg):
                pq, tq = seg[j] >> 4, seg[j] & 15
                n = 128 if pq else 64
                tables[tq] = list(seg[j + 1:j + 1 + n])
                j += 1 + n
        elif marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack('>HH', seg[1:5])
        elif marker == 0xDA:
            break
        i += 2 + length
    scale = 200 - 2 * 90
    zigzag = [0,1,8,16,9,2,3,10,17,24,32,25,18,11,4,5,12,19,26,33,40,48,41,34,27,20,13,6,7,14,21,28,
              35,42,49,56,57,50,43,36,29,22,15,23,30,37,44,51,58,59,52,45,38,31,39,46,53,60,61,54,47,55,62,63]
    expected = [max(1, min(255, (LUMA[zigzag[k]] * scale + 50) // 100)) for k in range(64)]
    print(width, height, int(tables.get(0) == expected))

{'check': lambda: check(sys.argv[2]), 'diff': lambda: diff(sys.argv[2], sys.argv[3]),
 'jpeg': lambda: jpeg(sys.argv[2])}[sys.argv[1]]()
)PY";

// Writes the checker beside the test's files and returns its path.
inline std::string writeChecker(const std::string& folder) {
  // The name is fixed, so a second call for the same folder replaces the same file. The folder
  // must exist beforehand, because opening a stream creates no directories.
  const std::string path = folder + "/still_checker.py";
  // The stream is a temporary that is flushed and closed at the end of this statement, so the
  // script is complete on disk before the caller gets its path. The literal is raw, so escapes
  // such as \xff and \n reach Python unchanged.
  std::ofstream(path) << kChecker;
  // Python gets this path, then the mode, then the image. The 'diff' mode takes two images of the
  // same size, since it looks up the second one's codes by the first one's row and column numbers.
  return path;
}

}  // namespace stilltest
