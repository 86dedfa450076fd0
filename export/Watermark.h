// A fragile watermark in the lowest bit of the blue byte of a 24-bit
// picture, computed from the picture itself with no key: every pixel row and
// every pixel column receives the first 32 bits of the MD5 digest of its own
// bytes (taken with every mark bit cleared).
//
// The picture as the mark sees it: width x height 3-byte pixels (blue,
// green, red), rows of width x 3 bytes without padding, row 0 the bottom row
// (as a bottom-up BMP file stores it), column 0 the leftmost. Where bit b of
// each code goes:
//   column x: pixel (height - 1 - b, x), the top 32 rows;
//   row y below those rows (y <= height - 33): pixel (y, b);
//   row y of the top 32 rows: pixel (y - (height - 33), 32 + b).
// With a width of at least 64 and a height of at least 65 all places are
// distinct.
#pragma once

#include <cstdint>

class CWatermark {
 public:
  // The number of code bits of each row and column.
  static constexpr int kBits = 32;

  CWatermark();
  virtual ~CWatermark();
  CWatermark(const CWatermark&) = delete;
  CWatermark& operator=(const CWatermark&) = delete;

  // Takes the picture (not owned), makes both code arrays (all zero) and
  // clears the mark bit of every mark place.
  void ClearMarkBits(uint8_t* pixels, int width, int height);
  // The row and column codes of the picture as it stands.
  void ComputeCodes();
  // Writes every code into its places; false when a place about to be
  // written already holds a 1 (places that coincide in a picture too small
  // for the mark): "Error" is shown once and writing stops there.
  bool EmbedCodes();

  uint32_t RowCode(int y) const { return m_pRowCodes[y]; }
  uint32_t ColumnCode(int x) const { return m_pColumnCodes[x]; }

  // Where bit b of a code lies, as (row, column) of the picture above.
  struct Place {
    int row;
    int column;
  };
  static Place ColumnPlace(int height, int x, int b) { return {height - 1 - b, x}; }
  static Place RowPlace(int height, int y, int b) {
    return y <= height - 33 ? Place{y, b} : Place{y - (height - 33), 32 + b};
  }

 private:
  uint8_t& Blue(Place p) const {
    return m_pPixels[(static_cast<std::size_t>(p.row) * m_nWidth + p.column) * 3];
  }
  // A place is a pixel offset in the picture: in a picture narrower than 64
  // a column past the right edge is a pixel of the next row up. Places past
  // the picture's last byte (a picture too small for the mark) are skipped.
  bool Inside(Place p) const {
    const long long index = static_cast<long long>(p.row) * m_nWidth + p.column;
    return p.row >= 0 && p.column >= 0 && index < static_cast<long long>(m_nWidth) * m_nHeight;
  }
  void Free();

  uint8_t* m_pPixels = nullptr;
  uint32_t* m_pColumnCodes = nullptr;
  uint32_t* m_pRowCodes = nullptr;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
};
