/*
 * Encodes BGR pixels to JPEG through TurboJPEG and keeps the result in m_jpeg, returning 1 on
 * success and the length through size.
 */
#include "searchcore/CORNO_JPEG.h"

#include <turbojpeg.h>

#include <algorithm>

int CORNO_JPEG::Compress(const BYTE* bgrTopFirst, int width, int height, void*, int* size, int quality) {
  m_jpeg.clear();
  // Resetting both first means a failed call leaves no earlier picture or length behind.
  if (size) *size = 0;
  if (!bgrTopFirst || !size || width <= 0 || height <= 0) return 0;
  // Keep the row and picture byte counts within what the encoder's int
  // arithmetic handles.
  if (static_cast<long long>(width) * 3 * height > 0x7FFFFFFFLL) return 0;
  tjhandle encoder = tjInitCompress();
  if (!encoder) return 0;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  const int rc = tjCompress2(encoder, bgrTopFirst, width, width * 3, height, TJPF_BGR, &jpeg, &jpegSize, TJSAMP_420,
                             std::clamp(quality, 1, 100), 0);
  if (rc == 0 && jpeg && jpegSize > 0 && jpegSize <= 0x7FFFFFFFul) {
    m_jpeg.assign(jpeg, jpeg + jpegSize);
    *size = static_cast<int>(jpegSize);
  }
  // TurboJPEG allocated this buffer, so tjFree releases it, once the bytes are copied out.
  tjFree(jpeg);
  tjDestroy(encoder);
  return m_jpeg.empty() ? 0 : 1;
}
