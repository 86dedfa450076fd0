/*
 * Checks the watermark that hides a 32-bit code for each row and each column in the lowest blue
 * bits of a 24-bit picture. A mark is made in three steps that must keep their order: clear the
 * mark bits, compute the codes, embed them. The tests pin down where each bit goes, that no other
 * bit changes, that marking twice gives the same picture, and which codes a changed pixel affects.
 * The last one takes a picture too narrow for the layout, where two places coincide and embedding
 * stops.
 */
#include "export/Watermark.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "win32/user.h"

namespace watermark_test {

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Rows follow each
// other without padding, three bytes to a pixel.
std::vector<uint8_t> RandomPicture(int w, int h, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
  for (auto& b : p) b = static_cast<uint8_t>(gen());
  return p;
}

// Every mark place of a picture, row codes first, as (row, column) pairs.
std::vector<std::pair<int, int>> Places(int w, int h) {
  // Holds 32 places for each row and each column, (w + h) * 32 in all; at 64 x 65 that is 4128 of
  // the 4160 pixels.
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < h; ++y)
    for (int b = 0; b < 32; ++b) {
      const auto p = CWatermark::RowPlace(h, y, b);
      out.emplace_back(p.row, p.column);
    }
  for (int x = 0; x < w; ++x)
    for (int b = 0; b < 32; ++b) {
      const auto p = CWatermark::ColumnPlace(h, x, b);
      out.emplace_back(p.row, p.column);
    }
  return out;
}

// Clearing comes first so that the codes are computed without any earlier mark; this is why a
// second marking changes nothing. Only the first call is given the pixels, so the buffer must stay
// in place until the codes are embedded.
void Mark(std::vector<uint8_t>& p, int w, int h) {
  CWatermark mark;
  mark.ClearMarkBits(p.data(), w, h);
  mark.ComputeCodes();
  EXPECT_TRUE(mark.EmbedCodes());
}

}  // namespace

TEST(Watermark, PlacesOfAFullFramePictureWithItsBand) {
  const int h = 596;
  const struct {
    bool column;
    int index, bit, row, col;
  } cases[] = {
      {false, 0, 0, 0, 0},     {false, 563, 31, 563, 31}, {false, 564, 0, 1, 32},
      {false, 595, 31, 32, 63}, {true, 0, 0, 595, 0},      {true, 703, 31, 564, 703},
  };
  // With h = 596 the column codes fill the lowest 32 rows, 564 to 595, bit 0 in the last. Rows 0
  // to 563 keep their codes in their own columns 0 to 31. Rows 564 to 595 would clash there, so
  // theirs move to rows 1 to 32, columns 32 to 63: row 595 lands on row 595 - 564 + 1 = 32.
  for (const auto& c : cases) {
    const auto p = c.column ? CWatermark::ColumnPlace(h, c.index, c.bit) : CWatermark::RowPlace(h, c.index, c.bit);
    EXPECT_EQ(p.row, c.row) << c.column << " " << c.index << " " << c.bit;
    EXPECT_EQ(p.column, c.col) << c.column << " " << c.index << " " << c.bit;
  }
  // From 64 x 65 on, no two places coincide.
  for (auto [w, hh] : {std::pair{64, 65}, std::pair{160, 140}}) {
    const auto places = Places(w, hh);
    const std::set<std::pair<int, int>> distinct(places.begin(), places.end());
    EXPECT_EQ(distinct.size(), places.size()) << w << "x" << hh;
  }
}

TEST(Watermark, OnlyTheLowBlueBitsOfThePlacesChangeAndMarkingAgainChangesNothing) {
  const int w = 160, h = 140;
  const auto original = RandomPicture(w, h, 7);
  auto marked = original;
  Mark(marked, w, h);
  std::set<size_t> placeBytes;
  // Blue is the first of a pixel's three bytes, so the pixel number times 3 is the offset of the
  // byte that carries the mark.
  for (auto [r, c] : Places(w, h)) placeBytes.insert((static_cast<size_t>(r) * w + c) * 3);
  int changed = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    if (placeBytes.count(i)) {
      EXPECT_EQ(marked[i] & 0xFE, original[i] & 0xFE) << i;
      changed += marked[i] != original[i];
    } else {
      ASSERT_EQ(marked[i], original[i]) << i;
    }
  }
  // Without this the test would also pass if nothing were embedded.
  EXPECT_GT(changed, 0);
  auto again = marked;
  Mark(again, w, h);
  EXPECT_EQ(again, marked);
}

TEST(Watermark, BlueBytesAtTheEndsOfTheirRangeTakeTheCodeBit) {
  const int w = 64, h = 65;
  // At 0 and 255 an embedding that added or subtracted would wrap around. The bit has to be
  // replaced: 255 becomes 254 or 255, and 0 becomes 0 or 1.
  for (uint8_t fill : {uint8_t{0}, uint8_t{255}}) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3, fill);
    CWatermark mark;
    mark.ClearMarkBits(p.data(), w, h);
    mark.ComputeCodes();
    ASSERT_TRUE(mark.EmbedCodes());
    for (int y = 0; y < h; ++y)
      for (int b = 0; b < 32; ++b) {
        const auto pl = CWatermark::RowPlace(h, y, b);
        const uint8_t blue = p[(static_cast<size_t>(pl.row) * w + pl.column) * 3];
        EXPECT_EQ(blue, static_cast<uint8_t>((fill & 0xFE) | ((mark.RowCode(y) >> b) & 1))) << +fill;
      }
    for (int x = 0; x < w; ++x)
      for (int b = 0; b < 32; ++b) {
        const auto pl = CWatermark::ColumnPlace(h, x, b);
        const uint8_t blue = p[(static_cast<size_t>(pl.row) * w + pl.column) * 3];
        EXPECT_EQ(blue, static_cast<uint8_t>((fill & 0xFE) | ((mark.ColumnCode(x) >> b) & 1))) << +fill;
      }
  }
}

TEST(Watermark, APixelOffThePlacesChangesOnlyItsRowAndColumnCodes) {
  const int w = 160, h = 140;
  auto a = RandomPicture(w, h, 11);
  auto b = a;
  const int row = 70, col = 100;  // below the column zone, right of the row codes
  // Offset 1 is the green byte, which carries no mark, so clearing the mark bits cannot undo the
  // change.
  b[(static_cast<size_t>(row) * w + col) * 3 + 1] ^= 0x40;
  CWatermark ma, mb;
  ma.ClearMarkBits(a.data(), w, h);
  ma.ComputeCodes();
  mb.ClearMarkBits(b.data(), w, h);
  mb.ComputeCodes();
  // Compares two truth values: the codes must differ at the changed row and agree at every other
  // one.
  for (int y = 0; y < h; ++y) EXPECT_EQ(ma.RowCode(y) != mb.RowCode(y), y == row) << y;
  for (int x = 0; x < w; ++x) EXPECT_EQ(ma.ColumnCode(x) != mb.ColumnCode(x), x == col) << x;
}

TEST(Watermark, APictureTooNarrowStopsAtTheFirstCoincidingOneWithError) {
  // One column short of the 64 that the moved row codes need.
  const int w = 63, h = 140;
  std::vector<std::string> boxes;
  vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord& box) {
    boxes.push_back(box.text);
    return IDOK;
  });
  auto p = RandomPicture(w, h, 5);
  CWatermark mark;
  mark.ClearMarkBits(p.data(), w, h);
  mark.ComputeCodes();
  const bool complete = mark.EmbedCodes();
  // The script refers to a local vector, so it is removed before the fatal checks below can leave
  // the test early.
  vistrel::win32::setMessageBoxScript(nullptr);
  // Bit 31 of a top row's code falls past the right edge, on the first pixel
  // of the next row: bit 0 of a lower row's code, written before it.
  bool collides = false;
  // Row 108 has its code on row 1 from column 32, so bit 31 belongs in column 63, which at this
  // width is column 0 of row 2. That place holds bit 0 of row 2's code, and 108 - 107 + 1 = 2
  // finds it. Only two ones count as a meeting.
  for (int y = h - 32; y < h; ++y)
    if (((mark.RowCode(y) >> 31) & 1) && (mark.RowCode(y - (h - 33) + 1) & 1)) collides = true;
  ASSERT_TRUE(collides) << "the fixture must make two ones meet";
  EXPECT_FALSE(complete);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error");
  // Writing stopped among the row codes: no column code was written.
  for (int x = 0; x < w; ++x)
    for (int b = 0; b < 32; ++b) {
      // The column places were cleared beforehand, so a zero there shows that embedding did not
      // reach them.
      const auto pl = CWatermark::ColumnPlace(h, x, b);
      EXPECT_EQ(p[(static_cast<size_t>(pl.row) * w + pl.column) * 3] & 1, 0) << x << " " << b;
    }
}

}  // namespace watermark_test
