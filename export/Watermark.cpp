// The still pictures' fragile watermark.
#include "export/Watermark.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "md5.h"
#include "windows.h"

namespace {

uint32_t CodeOf(const uint8_t* bytes, std::size_t length) {
  unsigned char digest[16];
  MD5Digest(bytes, static_cast<unsigned int>(length), digest);
  return static_cast<uint32_t>(digest[0]) | static_cast<uint32_t>(digest[1]) << 8 |
         static_cast<uint32_t>(digest[2]) << 16 | static_cast<uint32_t>(digest[3]) << 24;
}

}  // namespace

CWatermark::CWatermark() = default;

CWatermark::~CWatermark() { Free(); }

void CWatermark::Free() {
  delete[] m_pColumnCodes;
  delete[] m_pRowCodes;
  m_pColumnCodes = nullptr;
  m_pRowCodes = nullptr;
}

void CWatermark::ClearMarkBits(uint8_t* pixels, int width, int height) {
  Free();
  m_pPixels = pixels;
  m_nWidth = std::max(width, 0);
  m_nHeight = std::max(height, 0);
  m_pColumnCodes = new uint32_t[m_nWidth]();
  m_pRowCodes = new uint32_t[m_nHeight]();
  if (!m_pPixels) return;
  auto inside = [this](Place p) { return Inside(p); };
  auto clear = [&](Place p) {
    if (inside(p) && (Blue(p) & 1)) Blue(p) -= 1;
  };
  for (int x = 0; x < m_nWidth; ++x)
    for (int b = 0; b < kBits; ++b) clear(ColumnPlace(m_nHeight, x, b));
  for (int y = 0; y < m_nHeight; ++y)
    for (int b = 0; b < kBits; ++b) clear(RowPlace(m_nHeight, y, b));
}

void CWatermark::ComputeCodes() {
  if (!m_pPixels || m_nWidth == 0 || m_nHeight == 0) return;
  const std::size_t rowBytes = static_cast<std::size_t>(m_nWidth) * 3;
  std::vector<uint8_t> scratch(static_cast<std::size_t>(std::max(m_nWidth, m_nHeight)) * 3);
  for (int y = 0; y < m_nHeight; ++y) {
    std::memcpy(scratch.data(), m_pPixels + y * rowBytes, rowBytes);
    m_pRowCodes[y] = CodeOf(scratch.data(), rowBytes);
  }
  for (int x = 0; x < m_nWidth; ++x) {
    for (int y = 0; y < m_nHeight; ++y) std::memcpy(&scratch[y * 3u], m_pPixels + y * rowBytes + x * 3u, 3);
    m_pColumnCodes[x] = CodeOf(scratch.data(), static_cast<std::size_t>(m_nHeight) * 3);
  }
}

bool CWatermark::EmbedCodes() {
  if (!m_pPixels) return true;
  auto inside = [this](Place p) { return Inside(p); };
  auto write = [&](Place p, uint32_t code, int b) {
    if (!inside(p)) return true;
    uint8_t& blue = Blue(p);
    if (blue & 1) {
      MessageBoxA(nullptr, "Error", nullptr, MB_OK);
      return false;
    }
    blue = static_cast<uint8_t>(blue + ((code >> b) & 1));
    return true;
  };
  for (int y = 0; y < m_nHeight; ++y)
    for (int b = 0; b < kBits; ++b)
      if (!write(RowPlace(m_nHeight, y, b), m_pRowCodes[y], b)) return false;
  for (int x = 0; x < m_nWidth; ++x)
    for (int b = 0; b < kBits; ++b)
      if (!write(ColumnPlace(m_nHeight, x, b), m_pColumnCodes[x], b)) return false;
  return true;
}
