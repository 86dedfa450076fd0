// Screenshots as PNG files, through libpng's simplified writer.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "desktop/desktop.h"

namespace vistrel::desktop {

bool Desktop::savePng(const PixelView& view, const std::string& path) {
  if (!view.bits || view.width <= 0 || view.height <= 0 || path.empty()) return false;
  if (view.bpp != 24 && view.bpp != 32) return false;
  if (view.pitch < view.width * (view.bpp / 8)) return false;

  // The writer takes packed B,G,R rows; a 32-bpp view loses its X byte.
  const std::size_t rowBytes = static_cast<std::size_t>(view.width) * 3;
  std::vector<std::uint8_t> packed(rowBytes * view.height);
  for (int y = 0; y < view.height; ++y) {
    const std::uint8_t* in = view.bits + static_cast<std::size_t>(y) * view.pitch;
    std::uint8_t* out = packed.data() + rowBytes * y;
    if (view.bpp == 24) {
      std::memcpy(out, in, rowBytes);
    } else {
      for (int x = 0; x < view.width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(view.width);
  image.height = static_cast<png_uint_32>(view.height);
  image.format = PNG_FORMAT_BGR;

  // Written beside the target and renamed, so a reader never sees half a file.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return false;
  const bool written = png_image_write_to_stdio(&image, file, 0, packed.data(), static_cast<png_int_32>(rowBytes),
                                                nullptr) != 0;
  png_image_free(&image);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vistrel::desktop
