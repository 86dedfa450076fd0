// Frame preparation of tile drawing: fields of paused interlaced frames,
// saturating brightness, the filter choice and the margins of a single tile.
#include "display/TileDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipp/ippi.h"

namespace tile_draw_test {

namespace {

// A frame whose every byte tells its plane and row: plane * 64 + row % 64.
std::vector<BYTE> RowFrame(int w, int h) {
  // Planar 4:2:0: w * h luma bytes, then two colour planes of a quarter of that each. Width and
  // height must be even for the planes to fill the buffer exactly.
  std::vector<BYTE> f(static_cast<size_t>(w) * h * 3 / 2);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) f[static_cast<size_t>(r) * w + x] = static_cast<BYTE>(r % 64);
  // Plane p starts after the luma and p quarter planes. Its values run from 64 or from 128, so a
  // byte taken from the wrong plane can't pass for the right one.
  for (int p = 0; p < 2; ++p) {
    BYTE* plane = f.data() + static_cast<size_t>(w) * h + static_cast<size_t>(p) * (w / 2) * (h / 2);
    for (int r = 0; r < h / 2; ++r)
      for (int x = 0; x < w / 2; ++x) plane[static_cast<size_t>(r) * (w / 2) + x] = static_cast<BYTE>(64 * (p + 1) + r % 64);
  }
  return f;
}

}  // namespace

TEST(TileDraw, PlaybackModeSets) {
  std::string moving, still;
  // Modes 7, 11 and 15 belong to neither set, so one predicate is not the negation of the other.
  for (int m = 0; m <= 15; ++m) {
    if (IsMovingMode(m)) moving += std::to_string(m) + " ";
    if (IsStillMode(m)) still += std::to_string(m) + " ";
  }
  EXPECT_EQ(moving, "0 1 3 4 ");
  EXPECT_EQ(still, "2 5 6 8 9 10 12 13 14 ");
}

TEST(TileDraw, FieldOnlyOfPausedInterlacedFrames) {
  struct Case {
    bool show;
    int mode, w, h;
    bool crop;
    int screen;
    bool want;
  };
  // The accepted sizes here are 704x576, 704x480 and 640x480; 720x480 and 352x288 are refused.
  // Mode 3 fails as a moving mode and mode 7 as one that is not still. Crop leaves the field on in
  // screen mode 0 but turns it off in mode 1.
  const Case cases[] = {
      {true, 2, 704, 576, false, 1, true},   {true, 2, 640, 480, false, 0, true},
      {true, 12, 704, 480, false, 2, true},  {true, 3, 704, 576, false, 0, false},
      {true, 7, 704, 576, false, 0, false},  {false, 2, 704, 576, false, 0, false},
      {true, 2, 720, 480, false, 0, false},  {true, 2, 704, 480, true, 0, true},
      {true, 2, 704, 480, true, 1, false},   {true, 2, 352, 288, false, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FieldApplies(c.show, c.mode, c.w, c.h, c.crop, c.screen), c.want)
        << c.mode << " " << c.w << "x" << c.h << " crop " << c.crop << " screen " << c.screen;
}

TEST(TileDraw, EvenFieldTakesEveryOtherRowOfEachPlane) {
  const int w = 704, h = 576;
  const std::vector<BYTE> frame = RowFrame(w, h);
  // A field has half the rows of each plane, so half the frame's w * h * 3 / 2 bytes. The 16 extra
  // bytes hold 0xEE to reveal a write past the end.
  std::vector<BYTE> field(static_cast<size_t>(w) * h * 3 / 4 + 16, 0xEE);
  ExtractEvenField(frame.data(), w, h, field.data());
  // Field row r must come from frame row 2r: row 33 comes from row 66 and holds 66 % 64 = 2. The
  // first and last columns together show that whole rows were copied.
  for (int r = 0; r < h / 2; ++r) {
    ASSERT_EQ(field[static_cast<size_t>(r) * w], (2 * r) % 64) << "luma row " << r;
    ASSERT_EQ(field[static_cast<size_t>(r) * w + w - 1], (2 * r) % 64);
  }
  // The field's luma takes w * h / 2 bytes and each colour plane w * h / 8, which puts the second
  // colour plane at 5/8 of w * h.
  const BYTE* v = field.data() + w * h / 2;
  const BYTE* u = field.data() + w * h * 5 / 8;
  for (int r = 0; r < h / 4; ++r) {
    ASSERT_EQ(v[r * (w / 2)], 64 + (2 * r) % 64) << "V row " << r;
    ASSERT_EQ(u[r * (w / 2) + w / 2 - 1], 128 + (2 * r) % 64) << "U row " << r;
  }
  EXPECT_EQ(field[static_cast<size_t>(w) * h * 3 / 4], 0xEE) << "nothing written past the field";
}

TEST(TileDraw, BrightnessTruncatesTowardZeroAndSaturates) {
  const int w = 4, h = 2;
  // Eight luma bytes of a 4 x 2 picture, followed by two bytes for each colour plane.
  const std::vector<BYTE> frame = {0, 1, 2, 100, 250, 253, 254, 255, 7, 9, 11, 13};
  struct Case {
    int brightness;
    std::vector<BYTE> luma;
  };
  // Half the brightness is added, rounded toward zero: 7 adds 3, -7 takes away 3 (a right shift
  // would take 4), and 1 and -1 change nothing. The change is limited too: -900 lowers 250 to 123,
  // by 127 and not by 450.
  const Case cases[] = {
      {7, {3, 4, 5, 103, 253, 255, 255, 255}},
      {-7, {0, 0, 0, 97, 247, 250, 251, 252}},
      {1, {0, 1, 2, 100, 250, 253, 254, 255}},
      {-1, {0, 1, 2, 100, 250, 253, 254, 255}},
      {255, {127, 128, 129, 227, 255, 255, 255, 255}},
      {-900, {0, 0, 0, 0, 123, 126, 127, 128}},
  };
  for (const Case& c : cases) {
    // Four guard bytes follow the picture, while the size passed to the call leaves them out.
    std::vector<BYTE> work(frame.size() + 4, 0xAA);
    ASSERT_TRUE(ApplyBrightness(frame.data(), w, h, c.brightness, work.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(std::vector<BYTE>(work.begin(), work.begin() + 8), c.luma) << c.brightness;
    EXPECT_EQ(std::vector<BYTE>(work.begin() + 8, work.begin() + 12), std::vector<BYTE>(frame.begin() + 8, frame.end()))
        << "colour planes copied unchanged";
    EXPECT_EQ(work[12], 0xAA);
  }
  // A frame larger than the work image is refused untouched.
  std::vector<BYTE> small(11, 0xAA);
  // The frame needs 12 bytes and the work image is said to have 11; the refusal must come before
  // the first write.
  EXPECT_FALSE(ApplyBrightness(frame.data(), w, h, 7, small.data(), 11));
  EXPECT_EQ(small, std::vector<BYTE>(11, 0xAA));
  // The largest frame fits the work image.
  EXPECT_GE(kTileWork1Bytes, 1920 * 1200 * 3 / 2);
}

TEST(TileDraw, FilterChoiceOfTheSingleTileView) {
  auto choose = [](int screen, int play, bool fit, int w, int h, double zoom, bool cubic, bool crop, int fw = 0,
                   int fh = 0) {
    FilterChoice c;
    c.screenMode = screen;
    // Nearest neighbour is the filter handed in, so that result means the choice left it alone.
    c.filter = IPPI_INTER_NN;
    c.playMode = play;
    c.fitSingle = fit;
    c.width = w;
    c.height = h;
    // With fw and fh left at 0, the source frame has the same size as the picture drawn, meaning
    // no field was taken out.
    c.frameWidth = fw ? fw : w;
    c.frameHeight = fh ? fh : h;
    c.zoom = zoom;
    c.cubicWhenStill = cubic;
    c.cropTop = crop;
    return ChooseTileFilter(c);
  };
  EXPECT_EQ(choose(0, 3, true, 352, 288, 1.0, false, false), IPPI_INTER_LINEAR);
  EXPECT_EQ(choose(0, 2, true, 352, 288, 1.0, false, false), IPPI_INTER_NN);
  EXPECT_EQ(choose(0, 2, true, 352, 288, 1.0, true, false), IPPI_INTER_CUBIC);
  EXPECT_EQ(choose(0, 7, true, 352, 288, 1.0, true, false), IPPI_INTER_NN);
  EXPECT_EQ(choose(0, 3, false, 352, 288, 1.0, false, false), IPPI_INTER_NN) << "native size, no zoom";
  EXPECT_EQ(choose(0, 3, false, 352, 288, 2.0, false, false), IPPI_INTER_LINEAR) << "zoomed";
  // The field has 288 of the frame's 576 rows and must be stretched, so it is filtered even
  // without fit or zoom.
  EXPECT_EQ(choose(0, 3, false, 704, 288, 1.0, false, false, 704, 576), IPPI_INTER_LINEAR) << "a field";
  EXPECT_EQ(choose(0, 2, true, 704, 576, 1.0, false, true), IPPI_INTER_CUBIC) << "crop-top still";
  EXPECT_EQ(choose(0, 3, true, 704, 576, 1.0, false, true), IPPI_INTER_LINEAR) << "crop-top playing";
  EXPECT_EQ(choose(0, 2, true, 640, 480, 1.0, false, true), IPPI_INTER_NN) << "crop-top below 704x480";
  EXPECT_EQ(choose(2, 3, true, 704, 576, 2.0, true, true), IPPI_INTER_NN) << "other screen modes";
}

TEST(TileDraw, MarginBandsTouchTheTile) {
  RECT b[4];
  // A 704 x 480 tile centred in 800 x 600. The top and bottom bands span the whole width and the
  // side bands just the tile's height, so the four corners are painted once and no band overlaps
  // the picture.
  MarginBands(RECT{48, 60, 752, 540}, 800, 600, b);
  const RECT want[4] = {{0, 0, 800, 60}, {0, 60, 48, 540}, {752, 60, 800, 540}, {0, 540, 800, 600}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b[i].left, want[i].left) << i;
    EXPECT_EQ(b[i].top, want[i].top) << i;
    EXPECT_EQ(b[i].right, want[i].right) << i;
    EXPECT_EQ(b[i].bottom, want[i].bottom) << i;
  }
}

}  // namespace tile_draw_test
