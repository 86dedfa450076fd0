/*
 * Holds 24-bit pixels in an owned buffer, zero-filled at construction or copied from the caller,
 * with m_pBits pointing into it.
 */
#include "searchcore/CORNO_Image.h"

#include <cstring>

CORNO_Image::CORNO_Image(int width, int height, int bytesPerPixel) : m_nBytesPerPixel(3) {
  if (width > 0 && height > 0) {
    m_data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    m_nWidth = width;
    m_nHeight = height;
    m_pBits = m_data.data();
  }
}

bool CORNO_Image::SetData(const BYTE* bgr24, int width, int height) {
  if (!bgr24 || width <= 0 || height <= 0) return false;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  m_data.assign(bgr24, bgr24 + bytes);
  m_nWidth = width;
  m_nHeight = height;
  // The assign may reallocate, so the pointer has to be taken again after it.
  m_pBits = m_data.data();
  m_pAltBits = nullptr;
  return true;
}
