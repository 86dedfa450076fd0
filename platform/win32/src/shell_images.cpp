// The shell's system image list: one small (16 x 16) image per kind of item,
// drawn here once and shared by every caller.
#include <cstdint>
#include <mutex>
#include <vector>

#include "shell_internal.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/shlobj.h"

namespace vistrel::win32::shell {
namespace {

constexpr int kSize = 16;

struct Canvas {
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(kSize * kSize, 0);  // 0xAARRGGBB, top-down
  void fill(int l, int t, int r, int b, std::uint32_t c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) px[static_cast<size_t>(y * kSize + x)] = c;
  }
  void frame(int l, int t, int r, int b, std::uint32_t c) {
    fill(l, t, r, t + 1, c);
    fill(l, b - 1, r, b, c);
    fill(l, t, l + 1, b, c);
    fill(r - 1, t, r, b, c);
  }
};

Canvas drawImage(int kind) {
  Canvas c;
  constexpr std::uint32_t outline = 0xFF404040;
  switch (kind) {
    case kImageFolder:
    case kImageFolderOpen:
      c.fill(1, 3, 7, 5, 0xFFE8C050);
      c.fill(1, 5, 15, 14, kind == kImageFolder ? 0xFFF0D060 : 0xFFF8E8A0);
      c.frame(1, 5, 15, 14, 0xFF907020);
      break;
    case kImageFile:
      c.fill(3, 1, 13, 15, 0xFFFFFFFF);
      c.frame(3, 1, 13, 15, outline);
      for (int y = 4; y < 13; y += 2) c.fill(5, y, 11, y + 1, 0xFF8080A0);
      break;
    default: {
      const std::uint32_t stripe = kind == kImageRemovableDrive ? 0xFF3070D0
                                   : kind == kImageCdDrive      ? 0xFFC0C0C0
                                   : kind == kImageNetworkDrive ? 0xFF30A040
                                   : kind == kImageRamDrive     ? 0xFFD08030
                                                                : 0xFF707070;
      c.fill(1, 5, 15, 12, 0xFFD0D0D0);
      c.frame(1, 5, 15, 12, outline);
      c.fill(3, 8, 9, 10, stripe);
      c.fill(11, 8, 13, 10, 0xFF20C020);
      break;
    }
  }
  return c;
}

HIMAGELIST makeList() {
  HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR32 | ILC_MASK, 8, 0);
  if (!list) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSize;
  info.bmiHeader.biHeight = -kSize;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  for (int kind = kImageFolder; kind <= kImageFolderOpen; ++kind) {
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, nullptr);
    if (!image || !bits) {
      if (image) DeleteObject(image);
      if (mask) DeleteObject(mask);
      ImageList_Destroy(list);
      return nullptr;
    }
    const Canvas c = drawImage(kind);
    auto* out = static_cast<std::uint32_t*>(bits);
    std::vector<BYTE> maskBits(static_cast<size_t>(2 * kSize), 0);  // 1 bpp rows padded to 16 bits
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const std::uint32_t p = c.px[static_cast<size_t>(y * kSize + x)];
        out[y * kSize + x] = p;
        if ((p >> 24) == 0) maskBits[static_cast<size_t>(y * 2 + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
    }
    if (mask) SetBitmapBits(mask, static_cast<DWORD>(maskBits.size()), maskBits.data());
    ImageList_Add(list, image, mask);
    DeleteObject(image);
    if (mask) DeleteObject(mask);
  }
  return list;
}

}  // namespace

DWORD_PTR systemImageList() {
  // Made again when the image lists were let go (a machine reset).
  static std::mutex lock;
  static HIMAGELIST list = nullptr;
  std::lock_guard guard(lock);
  int cx = 0, cy = 0;
  if (!list || !ImageList_GetIconSize(list, &cx, &cy)) list = makeList();
  return reinterpret_cast<DWORD_PTR>(list);
}

}  // namespace vistrel::win32::shell
