// The recorders' picture sizes: the resolution table (shared by the core,
// the program's display and the bank store) and the sizes the core accepts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace searchcore {

constexpr std::size_t kFrameEntryBytes = 3456000;  // one frame-table entry: 1920 x 1200 x 3/2
constexpr int kMaxPictureWidth = 1920;
constexpr int kMaxPictureHeight = 1200;

// True for a picture size the core accepts: both even and non-zero, at most
// 1920 x 1200, and w x h x 3/2 within one frame-table entry.
constexpr bool IsAcceptedPictureSize(int width, int height) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width <= kMaxPictureWidth &&
         height <= kMaxPictureHeight &&
         static_cast<std::int64_t>(width) * height * 3 / 2 <= static_cast<std::int64_t>(kFrameEntryBytes);
}

// ---- Resolution table ----------------------------------------------------------
struct PictureSize {
  int width;
  int height;
};
constexpr int kResolutionCodes = 18;
constexpr std::array<PictureSize, kResolutionCodes> kResolutionTable{{
    {160, 120}, {320, 240}, {640, 480}, {640, 240}, {336, 224}, {672, 224},
    {672, 448}, {336, 272}, {672, 272}, {672, 544}, {176, 120}, {352, 240},
    {704, 240}, {704, 480}, {176, 144}, {352, 288}, {704, 288}, {704, 576},
}};
constexpr int kResolutionFromHeader = 99;  // clip records: size from the header
// Codes 3, 12 and 16 are field pictures.
constexpr bool IsFieldPicture(int code) { return code == 3 || code == 12 || code == 16; }
// The size of a resolution code (low 7 bits); false for codes without an entry.
constexpr bool ResolutionSize(int code, int& width, int& height) {
  code &= 0x7F;
  if (code >= kResolutionCodes) return false;
  width = kResolutionTable[static_cast<std::size_t>(code)].width;
  height = kResolutionTable[static_cast<std::size_t>(code)].height;
  return true;
}

}  // namespace searchcore
