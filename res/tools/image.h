// Pictures the skin generator draws: a plain pixel canvas, a few drawing
// operations, a small built-in font and glyph set, and the BMP forms the
// resource packs carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::res {

// 0xAARRGGBB
using Pixel = std::uint32_t;
constexpr Pixel rgb(int r, int g, int b, int a = 255) {
  return Pixel(a & 255) << 24 | Pixel(r & 255) << 16 | Pixel(g & 255) << 8 | Pixel(b & 255);
}
constexpr int red(Pixel p) { return (p >> 16) & 255; }
constexpr int green(Pixel p) { return (p >> 8) & 255; }
constexpr int blue(Pixel p) { return p & 255; }
constexpr int alpha(Pixel p) { return (p >> 24) & 255; }

// `p` with each channel moved towards black (amount < 0) or white (> 0);
// amount in -100..100 percent.
Pixel shade(Pixel p, int amount);
// The grey of the same brightness, faded towards light grey.
Pixel greyed(Pixel p);

struct Image {
  int width = 0, height = 0;
  std::vector<Pixel> px;  // rows top first

  Image() = default;
  Image(int w, int h, Pixel fill) : width(w), height(h), px(static_cast<std::size_t>(w) * h, fill) {}
  Pixel at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
  void set(int x, int y, Pixel p) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[static_cast<std::size_t>(y) * width + x] = p;
  }
  void fill(int x, int y, int w, int h, Pixel p);
  // A 3D frame `depth` pixels wide: light top-left and dark bottom-right when
  // raised, the other way round when sunken.
  void frame3d(int x, int y, int w, int h, Pixel face, bool raised, int depth = 1);
  void frame(int x, int y, int w, int h, Pixel p);
  // A filled polygon with corners in pixel coordinates (even-odd rule,
  // pixel centres sampled).
  void polygon(const std::vector<std::pair<double, double>>& pts, Pixel p);
  void disc(double cx, double cy, double r, Pixel p);
  void ring(double cx, double cy, double r, double thickness, Pixel p);
  void line(double x0, double y0, double x1, double y1, double thickness, Pixel p);
  // Text in the built-in 5 x 7 font at `scale`, centred in the box.
  void text(std::string_view s, int x, int y, int w, int h, Pixel p, int scale = 1);
  // A named glyph drawn inside the box; false for an unknown name.
  bool glyph(std::string_view name, int x, int y, int w, int h, Pixel p);
  void vgradient(int x, int y, int w, int h, Pixel top, Pixel bottom);
};

// Width in pixels of `s` in the built-in font at scale 1.
int textWidth(std::string_view s);
// The names the glyph set knows.
const std::vector<std::string>& glyphNames();

// A whole BMP file: 24 bits per pixel (alpha dropped), or 32 bits with alpha
// in the fourth byte. Bottom-up rows, BI_RGB.
std::vector<unsigned char> bmp24(const Image& img);
std::vector<unsigned char> bmp32(const Image& img);

}  // namespace vistrel::res
