/*
 * Decides how a frame is to be drawn and prepares its pixels in buffers the caller owns, keeping
 * no state between calls. The field and filter decisions share the same still-mode test.
 * Extracting a field halves the height, and the filter choice recognises those halved sizes. The
 * pixel functions expect packed 4:2:0 planes whose rows are exactly as wide as the picture.
 */
#include "display/TileDraw.h"

#include <algorithm>

#include "ipp/ippi.h"

bool IsMovingMode(int playMode) { return playMode == 0 || playMode == 1 || playMode == 3 || playMode == 4; }

bool IsStillMode(int playMode) {
  switch (playMode) {
    case 2:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 14:
      return true;
    default:
      return false;
  }
}

bool FieldApplies(bool showField, int playMode, int width, int height, bool cropTop, int screenMode) {
  if (!showField || !IsStillMode(playMode)) return false;
  const bool interlaced =
      (width == 640 && height == 480) || (width == 704 && height == 480) || (width == 704 && height == 576);
  return interlaced && (!cropTop || screenMode == 0);
}

void ExtractEvenField(const BYTE* frame, int width, int height, BYTE* field) {
  const int cw = width / 2;
  const BYTE* y = frame;
  const BYTE* v = frame + width * height;
  const BYTE* u = v + cw * (height / 2);
  BYTE* fy = field;
  BYTE* fv = field + width * (height / 2);
  // The field's first plane takes w*h/2 bytes and the next w*h/8, so the last starts at 5/8. For
  // 704 x 480 the planes start at 0, 168960 and 211200.
  BYTE* fu = field + width * height * 5 / 8;
  for (int r = 0; r < height / 2; ++r) ippsCopy_8u(y + 2 * r * width, fy + r * width, width);
  for (int r = 0; r < height / 4; ++r) {
    ippsCopy_8u(v + 2 * r * cw, fv + r * cw, cw);
    ippsCopy_8u(u + 2 * r * cw, fu + r * cw, cw);
  }
}

int ChooseTileFilter(const FilterChoice& c) {
  if (c.screenMode != 0) return c.filter;
  int filter = c.filter;
  const bool fieldSize = (c.width == 640 && c.height == 240) || (c.width == 704 && c.height == 240) ||
                         (c.width == 704 && c.height == 288);
  if (c.fitSingle || fieldSize || c.zoom != 1.0) {
    if (IsMovingMode(c.playMode))
      filter = IPPI_INTER_LINEAR;
    else if (IsStillMode(c.playMode) && c.cubicWhenStill)
      filter = IPPI_INTER_CUBIC;
  }
  // Comes last so that it overrides the choice above, whatever the zoom or cubicWhenStill.
  if (c.cropTop && c.frameWidth >= 704 && c.frameHeight >= 480 && IsStillMode(c.playMode)) filter = IPPI_INTER_CUBIC;
  return filter;
}

bool ApplyBrightness(const BYTE* frame, int width, int height, int brightness, BYTE* work, int workBytes) {
  // Computed in 64 bits so that a huge size cannot overflow before it is compared with the buffer.
  const long long luma = static_cast<long long>(width) * height;
  if (width <= 0 || height <= 0 || luma * 3 / 2 > workBytes) return false;
  ippsCopy_8u(frame + luma, work + luma, static_cast<int>(luma / 2));
  // Division drops the fraction: 5 and -5 give 2 and -2. A result of 0 takes the subtract branch,
  // which then just copies the plane.
  const int v = std::clamp(brightness, -255, 255) / 2;
  const IppiSize roi{width, height};
  if (v > 0)
    ippiAddC_8u_C1RSfs(frame, width, static_cast<Ipp8u>(v), work, width, roi, 0);
  else
    ippiSubC_8u_C1RSfs(frame, width, static_cast<Ipp8u>(-v), work, width, roi, 0);
  return true;
}

void MarginBands(const RECT& t, int areaW, int areaH, RECT bands[4]) {
  bands[0] = RECT{0, 0, areaW, t.top};
  bands[1] = RECT{0, t.top, t.left, t.bottom};
  bands[2] = RECT{t.right, t.top, areaW, t.bottom};
  bands[3] = RECT{0, t.bottom, areaW, areaH};
}
