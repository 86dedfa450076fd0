// CORNO_JPEG: baseline JPEG encoder for saved still pictures (libjpeg-turbo).
// One object per save; the JPEG bytes stay in the object until the next
// Compress or its destruction.
#pragma once

#include <vector>

#include "win32/types.h"

class CORNO_JPEG {
 public:
  CORNO_JPEG() = default;
  ~CORNO_JPEG() = default;
  CORNO_JPEG(const CORNO_JPEG&) = delete;
  CORNO_JPEG& operator=(const CORNO_JPEG&) = delete;

  // Encodes a width x height picture of B, G, R bytes, top row first, at
  // `quality` (1..100; other values are brought into range). `reserved`
  // is not used. On success returns non-zero and writes the JPEG's length to
  // *size (what *size held on entry is not read); on failure returns 0 and
  // leaves *size and the held bytes empty.
  int Compress(const BYTE* bgrTopFirst, int width, int height, void* reserved, int* size, int quality);

  const BYTE* GetData() const { return m_jpeg.empty() ? nullptr : m_jpeg.data(); }
  int GetSize() const { return static_cast<int>(m_jpeg.size()); }

 private:
  std::vector<BYTE> m_jpeg;
};
