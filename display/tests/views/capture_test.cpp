// The split-screen view captured into a bitmap with its on-screen data,
// saved as a .bmp file and read back by readers outside the program
// (ImageMagick's identify and a few lines of python).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../display_fixture.h"
#include "display/DIBSectionLite.h"
#include "display/IDisplay.h"
#include "display/Views.h"
#include "searchcore/FakeSearchCore.h"
#include "tests/support/test_home.h"
#include "display/tests/display_peer.h"

namespace capture_test {

namespace {

using display_test::Frame;

constexpr LONG kTime = 1700000000;

// Prints, for a 24-bit bottom-up BMP file, the pixel at each "x,y" given
// (top-left origin, as RRGGBB) and, for each "count:l,t,r,b,RRGGBB", how many
// pixels of that colour the rectangle holds.
constexpr const char* kProbe = R"(import struct, sys
d = open(sys.argv[1], 'rb').read()
off, = struct.unpack('<I', d[10:14])
w, h, planes, bpp = struct.unpack('<iiHH', d[18:30])
stride = (w * 3 + 3) & ~3
def px(x, y):
    o = off + (h - 1 - y) * stride + x * 3
    return '%02X%02X%02X' % (d[o + 2], d[o + 1], d[o])
out = []
for a in sys.argv[2:]:
    if a.startswith('count:'):
        l, t, r, b, c = a[6:].split(',')
        out.append(str(sum(px(x, y) == c for y in range(int(t), int(b)) for x in range(int(l), int(r)))))
    else:
        x, y = a.split(',')
        out.append(px(int(x), int(y)))
print(' '.join(out))
)";

std::string Command(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

struct CaptureShot : display_test::LayerFixture {
  vistrel::test::TempHome home;
  searchcore::FakeSearchCore core{nullptr};
  ISearchCore* savedCore = nullptr;
  std::unique_ptr<IDisplay> display;

  void SetUp() override {
    LayerFixture::SetUp();
    savedCore = g_pSearchCore;
    g_pSearchCore = &core;
    core.SetRecDates({kTime});
    g_appVersion.m_nCameraCount = 16;
    std::ofstream(home.path() + "/probe.py") << kProbe;
  }
  void TearDown() override {
    display.reset();
    g_pSearchCore = savedCore;
    LayerFixture::TearDown();
  }
  CMultiView& view() { return display->MultiView(); }
  void makeView(int w, int h, int mode) {
    display = std::make_unique<IDisplay>();
    view().m_pDisplay = display.get();
    view().m_pDDraw = dd;
    view().m_rcView = RECT{0, 0, w, h};
    view().m_bOpaqueText = true;
    display->SetOsdOptions(0x09);
    view().LayoutTiles(mode);
    view().ShowCameraPage(0);
    view().ClearView();
  }
  static int Luma(int camera) { return 60 + 30 * camera; }
  void drawTile(int tile) {
    const int cam = view().m_tiles[tile].nCamera;
    searchcore::OSDData d;
    d.time = kTime;
    d.resolution = 15;
    core.SetOSD(cam, d);
    core.SetCamTitle(cam, "Cam");
    Frame f(352, 288);
    f.fill(0, 0, 352, 288, Luma(cam), 128, 128);
    const RECT src{0, 0, 352, 288};
    view().DrawTile(tile, f.data(), src, 0, IPPI_INTER_NN, false, SIZE{352, 288});
  }
  // Saves the bitmap through the still export's class; its path.
  std::string save(CBitmap& bitmap, const std::string& name) {
    CDIBSectionLite dib;
    EXPECT_TRUE(dib.AttachBitmap(static_cast<HBITMAP>(bitmap.GetSafeHandle())));
    const std::string path = home.path() + "/" + name;
    EXPECT_TRUE(dib.SaveBmp(path.c_str()));
    return path;
  }
  std::string identify(const std::string& path) { return Command("identify -format '%w %h %z' " + path + " 2>&1"); }
  std::string probe(const std::string& path, const std::string& args) {
    return Command("python3 " + home.path() + "/probe.py " + path + " " + args + " 2>&1");
  }
};

}  // namespace

// Four tiles in a 640 x 480 view: a 640 x 480 picture with every tile's
// frame, colour and title; the first stored row is the picture's bottom.
TEST_F(CaptureShot, ViewWithEachTilesDataReadByOutsideReaders) {
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480, 1);
  for (int t = 0; t < 4; ++t) drawTile(t);
  CBitmap bitmap;
  ASSERT_TRUE(view().CaptureBitmap(bitmap, false));
  EXPECT_TRUE(view().m_bOpaqueText);
  EXPECT_EQ(view().m_hOSDDC, nullptr);
  const std::string path = save(bitmap, "view.bmp");
  EXPECT_EQ(identify(path), "640 480 8");
  // Tile centres, a frame pixel of each tile, white title pixels top left
  // of tile 0 and none in its bottom left corner.
  const std::string got = probe(path, "160,120 480,120 160,360 480,360 0,100 319,100 320,300 200,240 "
                                      "count:3,3,80,20,FFFFFF count:3,400,50,477,FFFFFF");
  std::istringstream in(got);
  std::string c[10];
  for (std::string& s : c) in >> s;
  // The picture went through the layer's 4:2:0 copy: within a step or two.
  for (int t = 0; t < 4; ++t)
    EXPECT_LE(display_test::channelDiff(std::stoul(c[t], nullptr, 16), display_test::bt601(Luma(t), 128, 128)), 3)
        << "tile " << t << ": " << got;
  EXPECT_EQ(c[4], "C0C0C0");
  EXPECT_EQ(c[5], "C0C0C0");
  EXPECT_EQ(c[6], "C0C0C0");
  EXPECT_EQ(c[7], "C0C0C0");
  EXPECT_GT(std::stoi(c[8]), 10) << got;
  EXPECT_EQ(c[9], "0") << "the title is at the top: rows are stored bottom up";
}

// The current camera's whole 704 x 480 frame with tile 0's data laid over
// the whole image; without a record of the current camera: no bitmap.
TEST_F(CaptureShot, FullResolutionFrame) {
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480, 0);
  drawTile(0);
  IDisplayPeer::original411Image(*display) = ippsMalloc_8u(IDisplay::kPictureBytes);
  IDisplayPeer::originalRgbImage(*display) = ippsMalloc_8u(IDisplay::kRgbBytes);
  Frame f(704, 480);
  f.fill(0, 0, 704, 480, 150, 128, 128);
  std::memcpy(IDisplayPeer::original411Image(*display), f.data(), f.bytes.size());
  display->SetFrameSize(SIZE{704, 480});
  core.m_nCurrentCamera = 0;
  core.GetOSDData(0, false)->resolution = 13;  // 704 x 480

  CBitmap bitmap;
  ASSERT_TRUE(view().CaptureBitmap(bitmap, true));
  const std::string path = save(bitmap, "full.bmp");
  EXPECT_EQ(identify(path), "704 480 8");
  std::istringstream in(probe(path, "352,240 0,240 703,240 352,479 count:3,3,100,20,FFFFFF count:500,440,700,477,FFFFFF"));
  std::string centre, left, right, bottom, title, corner;
  in >> centre >> left >> right >> bottom >> title >> corner;
  EXPECT_LE(display_test::channelDiff(std::stoul(centre, nullptr, 16), display_test::bt601(150, 128, 128)), 1);
  EXPECT_EQ(left, "C0C0C0");
  EXPECT_EQ(right, "C0C0C0");
  EXPECT_EQ(bottom, "C0C0C0");
  EXPECT_GT(std::stoi(title), 10) << "the title at the image's top left";

  core.ClearOSD(0);
  HGDIOBJ before = bitmap.GetSafeHandle();
  EXPECT_FALSE(view().CaptureBitmap(bitmap, true));
  EXPECT_EQ(bitmap.GetSafeHandle(), before) << "the caller's bitmap is unchanged";
  EXPECT_TRUE(view().m_bOpaqueText);
}

// A single tile whose width makes rows of a byte count that is no multiple
// of 4: every row lands at the DIB's stride (the tile's right frame stays a
// straight vertical line).
TEST_F(CaptureShot, RowsAtTheBitmapsStride) {
  ASSERT_TRUE(make(0xF00, 0, 0, 640, 480));
  makeView(640, 480, 0);
  view().m_bFitSingle = false;
  drawTile(0);
  view().m_tiles[0].rc = RECT{100, 100, 422, 340};  // 322 wide: rows of 966 bytes
  CBitmap bitmap;
  ASSERT_TRUE(view().CaptureBitmap(bitmap, false));
  const std::string path = save(bitmap, "odd.bmp");
  EXPECT_EQ(identify(path), "322 240 8");
  EXPECT_EQ(probe(path, "count:321,0,322,240,C0C0C0 count:0,0,1,240,C0C0C0"), "240 240")
      << "the frame on the bitmap's outer edge in every row";
}

}  // namespace capture_test
