// CORNO_Image: a 24-bit picture holder. Rows of blue, green, red bytes, top
// row first, no row padding. m_pBits is the image's own copy; m_pAltBits,
// when not null, is used instead of it by readers.
#pragma once

#include <vector>

#include "win32/types.h"

class CORNO_Image {
 public:
  // Width and height of an empty picture and the bytes per pixel (3).
  CORNO_Image(int width, int height, int bytesPerPixel);
  ~CORNO_Image() = default;
  CORNO_Image(const CORNO_Image&) = delete;
  CORNO_Image& operator=(const CORNO_Image&) = delete;

  // Copies a width x height BGR picture; false (image unchanged) for a null
  // source or a size that is not positive.
  bool SetData(const BYTE* bgr24, int width, int height);
  // The pixels readers use: m_pAltBits when set, else m_pBits.
  const BYTE* pixels() const { return m_pAltBits ? m_pAltBits : m_pBits; }

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBytesPerPixel = 3;
  BYTE* m_pBits = nullptr;
  BYTE* m_pAltBits = nullptr;

 private:
  std::vector<BYTE> m_data;
};
