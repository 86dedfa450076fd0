// The DIB section bitmap: copies of bitmaps of every depth, .bmp files read
// back by independent readers, the palette, and drawing onto a printer page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/DIBSectionLite.h"
#include "test_home.h"
#include "win32/print.h"
#include "windows.h"

namespace dib_section_test {

namespace {

namespace fs = std::filesystem;

// These tests check CDIBSectionLite from the outside: a bitmap built in memory is copied into the
// object with AttachBitmap, saved or drawn, and the result is then judged by other programs.
// makePicture plants two known pixels, run starts the Python parser, ImageMagick or pdftoppm
// through the shell, and the tests compare the printed text with what was planted. The files live
// in the temporary home held by the fixture. run ignores exit codes and gives an empty string when
// the pipe cannot be opened, so a failing tool is noticed only by the text it did not print.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// A small BMP reader of our own, in Python: the header fields, then the
// value of pixel (x, y) from the top (colour-table index or B,G,R).
constexpr const char* kParser = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
t, size, r1, r2, off = struct.unpack_from('<2sIHHI', d, 0)
hs, w, h, planes, bpp, comp, isize = struct.unpack_from('<IiiHHII', d, 14)
stride = ((w * bpp + 31) // 32) * 4
def px(x, y):
    row = off + (h - 1 - y) * stride
    if bpp >= 24:
        b = row + x * bpp // 8
        return '%d,%d,%d' % (d[b], d[b + 1], d[b + 2])
    bit = x * bpp
    v = d[row + bit // 8]
    return str((v >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1))
print(t.decode(), size, len(d), off, w, h, bpp, comp, isize, stride, px(0, 0), px(w - 1, h - 1))
)PY";

// The holder frees the bitmap with DeleteObject. The bits belong to the bitmap, so the pointer
// must not be used after that.
struct Picture {
  HBITMAP bitmap;
  void* bits;
};

// A bottom-up DIB of `bpp` bits: a colour table of shades where there is
// one, pixel (0, 0) at the top-left set to the last index or to (10, 20, 30),
// pixel (w-1, h-1) to index 1 or (200, 150, 100).
Picture makePicture(int w, int h, int bpp) {
  // BITMAPINFO has room for a single colour, so the header and a full 256-entry table are laid out
  // in a byte vector, which also zeroes the header fields not set below.
  std::vector<BYTE> store(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* info = reinterpret_cast<BITMAPINFO*>(store.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = w;
  // The positive height is what makes the rows bottom-up. A negative one would swap the rows that
  // top and bottom point to below.
  info->bmiHeader.biHeight = h;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<WORD>(bpp);
  info->bmiHeader.biCompression = BI_RGB;
  const int colours = CDIBSectionLite::PaletteEntries(bpp);
  // RGBQUAD lists blue first: entry 15 is blue 15, green 240, red 7. At 24 and 32 bits there are
  // no entries and the loop does not run.
  for (int i = 0; i < colours; ++i)
    info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* b = static_cast<BYTE*>(bits);
  const int stride = CDIBSectionLite::StrideBytes(w, bpp);
  std::memset(b, 0, static_cast<size_t>(stride) * h);
  BYTE* top = b + static_cast<size_t>(h - 1) * stride;  // row of y = 0
  BYTE* bottom = b;                                     // row of y = h - 1
  if (bpp >= 24) {
    const int n = bpp / 8;
    // Bytes run blue, green, red. At 32 bits the fourth byte keeps the zero from the memset.
    top[0] = 30, top[1] = 20, top[2] = 10;
    BYTE* last = bottom + (w - 1) * n;
    last[0] = 100, last[1] = 150, last[2] = 200;
  } else {
    const int maxIndex = colours - 1;
    // The leftmost pixel sits in the high bits of its byte: index 15 at 4 bits is stored as 0xF0,
    // index 1 at 1 bit as 0x80, and at 8 bits nothing is shifted.
    top[0] = static_cast<BYTE>(maxIndex << (8 - bpp));
    const int bit = (w - 1) * bpp;
    // For 37 pixels at 1 bit, bit is 36, so byte 4 gets 1 << 3. The OR keeps the other pixels that
    // share the byte.
    bottom[bit / 8] |= static_cast<BYTE>(1 << (8 - bpp - bit % 8));
  }
  return {bmp, bits};
}

struct DibSection : ::testing::Test {
  vistrel::test::TempHome home;
  std::string file(const std::string& name) { return home.path() + "/" + name; }
};

// Most widths do not fill their last four-byte group, so a wrong row stride moves the pixel read
// at the top-left: 3 pixels of 24 bits use 9 bytes of a 12-byte row.
TEST_F(DibSection, SavedFilesReadBackByIndependentReaders) {
  const char* parser = "parse_bmp.py";
  std::ofstream(file(parser)) << kParser;
  struct Case {
    int bpp, w, h;
    const char* first;  // pixel (0, 0) and (w-1, h-1) as the parser prints them
    const char* last;
  } cases[] = {{1, 37, 5, "1", "1"},          {4, 33, 6, "15", "1"},           {8, 31, 7, "255", "1"},
               {24, 3, 4, "30,20,10", "100,150,200"}, {24, 640, 480, "30,20,10", "100,150,200"},
               {32, 9, 3, "30,20,10", "100,150,200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpp) + " bits " + std::to_string(c.w) + "x" + std::to_string(c.h));
    Picture pic = makePicture(c.w, c.h, c.bpp);
    CDIBSectionLite dib;
    ASSERT_TRUE(dib.AttachBitmap(pic.bitmap));
    DeleteObject(pic.bitmap);  // the copy is the object's own
    const int n = CDIBSectionLite::PaletteEntries(c.bpp);
    const int stride = CDIBSectionLite::StrideBytes(c.w, c.bpp);
    EXPECT_EQ(dib.ColorEntries(), n);
    EXPECT_EQ(dib.Header().biSizeImage, static_cast<DWORD>(stride * c.h));
    // Pictures without a colour table still get a palette, the general one of 256 entries.
    EXPECT_EQ(dib.Palette().GetEntryCount(), n ? n : 256);
    const std::string path = file("pic" + std::to_string(c.bpp) + "_" + std::to_string(c.w) + ".bmp");
    ASSERT_TRUE(dib.SaveBmp(path.c_str()));

    std::istringstream parsed(run("/usr/bin/python3 " + file(parser) + " " + path));
    std::string type, first, last;
    long size, length, off, w, h, bpp, comp, isize, pstride;
    // The reading order must match the print call at the end of kParser.
    parsed >> type >> size >> length >> off >> w >> h >> bpp >> comp >> isize >> pstride >> first >> last;
    EXPECT_EQ(type, "BM");
    EXPECT_EQ(size, length);
    // 54 is the 14-byte file header plus the 40-byte info header, and each table entry takes 4
    // bytes: pixels start at 62 for 1 bit and at 1078 for 8 bits.
    EXPECT_EQ(off, 54 + 4 * n);
    EXPECT_EQ(size, 54 + 4 * n + stride * c.h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(bpp, c.bpp);
    EXPECT_EQ(comp, 0);
    EXPECT_EQ(isize, stride * c.h);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);

    // ImageMagick's reading: size, and the colour of the top-left pixel.
    const std::string id = run("identify -format '%w %h %[pixel:p{0,0}]' " + path + " 2>&1");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(id.rfind(std::to_string(c.w) + " " + std::to_string(c.h) + " ", 0), 0u) << id;
    if (c.bpp >= 24) {
      EXPECT_NE(id.find("(10,20,30)"), std::string::npos) << id;
    }
  }
}

// Rows round up to 32 bits: 3 x 24 = 72 bits become 96, or 12 bytes, and 37 bits become 64, or 8
// bytes. The file of 640 x 480 is 54 + 1920 x 480 = 921654 bytes.
TEST_F(DibSection, FixedSizesOfTheWorkedCases) {
  EXPECT_EQ(CDIBSectionLite::StrideBytes(640, 24), 1920);
  EXPECT_EQ(CDIBSectionLite::StrideBytes(3, 24), 12);
  EXPECT_EQ(CDIBSectionLite::StrideBytes(37, 1), 8);
  for (int bits : {16, 24, 32, 0, 2}) EXPECT_EQ(CDIBSectionLite::PaletteEntries(bits), 0) << bits;
  Picture pic = makePicture(640, 480, 24);
  CDIBSectionLite dib;
  ASSERT_TRUE(dib.AttachBitmap(pic.bitmap));
  ASSERT_TRUE(dib.SaveBmp(file("big.bmp").c_str()));
  EXPECT_EQ(fs::file_size(file("big.bmp")), 921654u);
  DeleteObject(pic.bitmap);
}

TEST_F(DibSection, PaletteIsFixedNotThePictures) {
  CPalette pal;
  PALETTEENTRY e[256];
  CDIBSectionLite::BuildPalette(2, &pal);
  ASSERT_EQ(pal.GetEntryCount(), 2);
  pal.GetPaletteEntries(0, 2, e);
  EXPECT_EQ(e[0].peRed + e[0].peGreen + e[0].peBlue, 0);
  // The AND is 255 only when all three channels are 255, so this entry is pure white.
  EXPECT_EQ(e[1].peRed & e[1].peGreen & e[1].peBlue, 255);
  // Asking for 0 colours gives the general 256-entry palette, which here has to replace the two
  // colours already in pal.
  CDIBSectionLite::BuildPalette(0, &pal);
  ASSERT_EQ(pal.GetEntryCount(), 256);
  pal.GetPaletteEntries(0, 256, e);
  EXPECT_EQ(e[2].peBlue, 255);
  EXPECT_EQ(e[2].peRed, 0);
  EXPECT_EQ(e[15].peRed, 192);
  // After 16 fixed colours comes a 6 x 6 x 6 cube with red changing fastest and steps of 51: entry
  // 137 is 51, 102, 153. The cube ends at 231.
  const int cube = 16 + 1 + 6 * 2 + 36 * 3;  // r 1, g 2, b 3
  EXPECT_EQ(e[cube].peRed, 51);
  EXPECT_EQ(e[cube].peGreen, 102);
  EXPECT_EQ(e[cube].peBlue, 153);
  EXPECT_EQ(e[233].peRed, 11);
  EXPECT_EQ(e[255].peRed, 255);
  pal.DeleteObject();
}

TEST_F(DibSection, EmptyObjectsAndBadPathsWriteNothing) {
  CDIBSectionLite dib;
  EXPECT_FALSE(dib.SaveBmp(file("empty.bmp").c_str()));
  EXPECT_FALSE(fs::exists(file("empty.bmp")));
  EXPECT_FALSE(dib.AttachBitmap(nullptr));
  EXPECT_FALSE(dib.AttachBitmap(reinterpret_cast<HBITMAP>(0x1234)));
  EXPECT_FALSE(dib.LoadResourceBitmap("NO_SUCH_BITMAP"));
  CDC none;
  EXPECT_EQ(dib.Draw(&none, 0, 0, 10, 10), 0);

  Picture pic = makePicture(8, 8, 24);
  // With a valid picture attached, the failures that follow can come only from the path.
  ASSERT_TRUE(dib.AttachBitmap(pic.bitmap));
  DeleteObject(pic.bitmap);
  EXPECT_FALSE(dib.SaveBmp(nullptr));
  fs::create_directories(file("folder"));
  EXPECT_FALSE(dib.SaveBmp(file("folder").c_str()));
  EXPECT_FALSE(dib.SaveBmp(file("missing/dir/x.bmp").c_str()));
  dib.Release();
  EXPECT_TRUE(dib.IsEmpty());
  EXPECT_FALSE(dib.SaveBmp(file("released.bmp").c_str()));
}

// Drawn onto the PDF printer: the picture lands stretched in its rectangle.
TEST_F(DibSection, DrawOntoThePdfPrinter) {
  Picture pic = makePicture(4, 4, 24);
  auto* b = static_cast<BYTE*>(pic.bits);
  for (int i = 0; i < 16; ++i) {  // every pixel (R 200, G 40, B 60)
    // Four pixels of 3 bytes fill the 12-byte row exactly, so there is no padding to step over.
    BYTE* p = b + (i / 4) * 12 + (i % 4) * 3;
    p[0] = 60, p[1] = 40, p[2] = 200;
  }
  CDIBSectionLite dib;
  ASSERT_TRUE(dib.AttachBitmap(pic.bitmap));
  DeleteObject(pic.bitmap);
  const std::string pdf = file("page.pdf");
  HDC hdc = CreateDCA(nullptr, "Print to File", pdf.c_str(), nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "dib";
  ASSERT_GT(StartDocA(hdc, &doc), 0);
  StartPage(hdc);
  CDC dc;
  dc.Attach(hdc);
  EXPECT_NE(dib.Draw(&dc, 600, 600, 1200, 600), 0);  // 1 x 2 inches at 600 dpi
  // Detached first, because CDC deletes a context it still holds when it is destroyed, and hdc is
  // deleted by hand below.
  dc.Detach();
  EndPage(hdc);
  EndDoc(hdc);
  DeleteDC(hdc);
  ASSERT_TRUE(fs::exists(pdf));
  // At 30 dpi an inch is 30 pixels, so the picture covers x 30 to 90 and y 30 to 60. The probes at
  // (60, 40), (20, 40) and (60, 70) fall inside, left of and below it.
  run("pdftoppm -r 30 -png -singlefile " + pdf + " " + file("page"));
  auto probe = [&](int x, int y) { return run("convert " + file("page.png") + " -format '%[pixel:p{" +
                                              std::to_string(x) + "," + std::to_string(y) + "}]' info: 2>&1"); };
  EXPECT_NE(probe(60, 40).find("(200,40,60)"), std::string::npos) << probe(60, 40);
  EXPECT_EQ(probe(20, 40).find("(200,40,60)"), std::string::npos) << "left of the picture";
  EXPECT_EQ(probe(60, 70).find("(200,40,60)"), std::string::npos) << "below the picture";
}

}  // namespace

}  // namespace dib_section_test
