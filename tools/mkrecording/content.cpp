/*
 * Computes deterministic test content for numbered cameras: I420 pictures, 16-bit tones and binary
 * receipts. Each drawing function builds a Canvas, which sizes and fills the caller's vector with
 * the camera's colour, and then paints boxes over it. The result depends on the arguments alone,
 * with no state kept between calls, so a caller can recompute what a given camera and time must
 * contain.
 */
#include "content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "searchcore/store/store_layout.h"

namespace mkrec {

void CameraColour(int camera, std::uint8_t* y, std::uint8_t* u, std::uint8_t* v) {
  // Hue camera x 137.5 degrees (neighbours far apart, no two of the 32
  // alike) at fixed saturation and value, then BT.601.
  const double h = std::fmod(camera * 137.5, 360.0) / 60.0, s = 0.7, val = 0.6;
  // x is the second-strongest channel and m lifts all three to the chosen value. Camera 1 has h =
  // 2.29, so green gets 0.42, blue 0.1225 and red 0, and adding 0.18 gives about 46, 153, 77 in
  // RGB.
  const double c = val * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = val - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  r = (r + m) * 255, g = (g + m) * 255, b = (b + m) * 255;
  auto clamp = [](double d) { return static_cast<std::uint8_t>(std::clamp(std::lround(d), 0L, 255L)); };
  *y = clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b);
  *u = clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b);
  *v = clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b);
}

// The bar moves 4 pixels every 40 ms, so 1000 ms gives column 100 before wrapping. The modulus
// keeps the whole bar inside the picture and needs width to be greater than kBarWidth.
int BarColumn(std::int64_t ms, int width) { return static_cast<int>(((ms / 40) * 4) % (width - kBarWidth)); }

namespace {

// An I420 picture filled with the camera's colour (luma divided by `dim`),
// with boxes drawn on it.
struct Canvas {
  int width, height;
  // These point into the caller's vector, which must not be resized while the canvas is in use.
  std::uint8_t *yp, *up, *vp;
  Canvas(int camera, int w, int h, int dim, std::vector<std::uint8_t>* out) : width(w), height(h) {
    std::uint8_t y0, u0, v0;
    CameraColour(camera, &y0, &u0, &v0);
    const std::size_t luma = static_cast<std::size_t>(w) * h;
    // Width and height must be even: each chroma plane is taken as a quarter of the luma and
    // addressed with rows of width / 2.
    out->assign(luma + luma / 2, 0);
    yp = out->data();
    up = yp + luma;
    vp = up + luma / 4;
    std::fill(yp, yp + luma, static_cast<std::uint8_t>(y0 / dim));
    std::fill(up, up + luma / 4, u0);
    std::fill(vp, vp + luma / 4, v0);
  }
  // Only the right and bottom edges are clipped, so x0 and y0 must not be negative. Even
  // coordinates and sizes keep the halved chroma box exactly under the luma box.
  void box(int x0, int y0, int w, int h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    for (int yy = y0; yy < y0 + h && yy < height; ++yy)
      for (int xx = x0; xx < x0 + w && xx < width; ++xx) yp[yy * width + xx] = y;
    for (int yy = y0 / 2; yy < (y0 + h) / 2 && yy < height / 2; ++yy)
      for (int xx = x0 / 2; xx < (x0 + w) / 2 && xx < width / 2; ++xx) {
        up[yy * (width / 2) + xx] = u;
        vp[yy * (width / 2) + xx] = v;
      }
  }
};

}  // namespace

void DrawPicture(int camera, int width, int height, std::int64_t ms, int motionStep, std::vector<std::uint8_t>* out) {
  Canvas p(camera, width, height, 1, out);
  p.box(BarColumn(ms, width), 0, kBarWidth, height, 235, 128, 128);
  // A negative step draws no block. At 320x240 the side is 40, so step 36 gives 288 % 280 = column
  // 8.
  if (motionStep >= 0) {
    const int side = std::max(8, (height / 6) & ~1);
    const int x = (motionStep * 8) % std::max(1, width - side);
    p.box(x & ~1, (height / 2) & ~1, side, side, 255, 128, 128);
  }
}

void DrawStampedPicture(int camera, int width, int height, std::int64_t ms, std::vector<std::uint8_t>* out) {
  Canvas p(camera, width, height, 1, out);
  const std::uint32_t value = StampValue(ms);
  const int top = (height / 2) & ~1, bottom = (height * 3 / 4) & ~1;
  for (int cell = 0; cell < kStampCells; ++cell) {
    // Cell 0 is white whatever the value; cells 1 to kStampBits carry it highest bit first, and
    // any later cells are black.
    const bool white = cell == 0 || (cell <= kStampBits && (value >> (kStampBits - cell)) & 1);
    // Each cell ends where the next begins, using the same rounding, so no gaps appear when the
    // width does not divide evenly.
    const int x0 = (width * cell / kStampCells) & ~1, x1 = (width * (cell + 1) / kStampCells) & ~1;
    p.box(x0, top, x1 - x0, bottom - top, white ? 235 : 16, 128, 128);
  }
}

int ToneHz(int camera) { return 300 + 50 * camera; }

void ToneSecond(int camera, std::int64_t second, std::vector<std::int16_t>* pcm) {
  constexpr int kRate = searchcore::store::kAudioSamplesPerSecond;
  pcm->resize(kRate);
  const double f = ToneHz(camera);
  for (int i = 0; i < kRate; ++i) {
    // Whole-hertz tones keep the phase continuous from block to block.
    (*pcm)[i] = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * f * i / kRate)));
  }
  (void)second;
}

std::vector<std::uint8_t> Receipt(int camera, std::int32_t time, int number, int* lines, std::int64_t* totalCents,
                                  bool korean, std::vector<std::string>* textOut) {
  using searchcore::store::PutLe32;
  std::vector<std::string> text;
  // Two to four items. Number 5 gives four, costing 125, 250, 375 and 400 cents, for a total of
  // 11.50 on six lines.
  const int items = 2 + (number % 3);
  std::int64_t total = 0;
  char line[64];
  std::snprintf(line, sizeof line, korean ? "영수증 %04d  카메라 %02d" : "RECEIPT %04d  CAM %02d", number, camera + 1);
  text.push_back(line);
  for (int i = 0; i < items; ++i) {
    const std::int64_t cents = 100 * (i + 1) + 25 * ((number + i) % 4);
    total += cents;
    std::snprintf(line, sizeof line, korean ? "상품 %d  %lld.%02lld" : "ITEM %d  %lld.%02lld", i + 1,
                  static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
    text.push_back(line);
  }
  std::snprintf(line, sizeof line, "TOTAL  %lld.%02lld", static_cast<long long>(total / 100),
                static_cast<long long>(total % 100));
  text.push_back(line);
  // Bytes 24 to 39 of this header stay zero. Each text line follows with its own 12-byte head,
  // whose length counts bytes, not characters, and no terminator is stored.
  std::vector<std::uint8_t> block(40, 0);
  PutLe32(&block[0], 1);
  PutLe32(&block[4], static_cast<std::uint32_t>(time));
  PutLe32(&block[8], 0);
  PutLe32(&block[12], static_cast<std::uint32_t>(camera));
  PutLe32(&block[16], static_cast<std::uint32_t>(number));
  PutLe32(&block[20], static_cast<std::uint32_t>(text.size()));
  for (const std::string& t : text) {
    std::uint8_t head[12];
    PutLe32(head, static_cast<std::uint32_t>(t.size()));
    PutLe32(head + 4, static_cast<std::uint32_t>(time));
    PutLe32(head + 8, 0);
    block.insert(block.end(), head, head + 12);
    block.insert(block.end(), t.begin(), t.end());
  }
  *lines = static_cast<int>(text.size());
  *totalCents = total;
  if (textOut) *textOut = text;
  return block;
}

// Even cameras get a rectangle in the upper left, odd ones in the lower right, and the two do not
// overlap. At 320x240 camera 0 spans 40,30 to 160,120.
Rect BlockRect(int camera, int width, int height) {
  Rect r;
  const bool lower = camera % 2 != 0;
  r.left = (lower ? width / 2 : width / 8) & ~1;
  r.top = (lower ? height / 2 : height / 8) & ~1;
  r.right = r.left + ((width * 3 / 8) & ~1);
  r.bottom = r.top + ((height * 3 / 8) & ~1);
  return r;
}

int BlockSide(int width, int height) { return std::max(8, (std::min(width, height) / 9) & ~1); }

void DrawScene(int camera, int width, int height, int x, int y, std::vector<std::uint8_t>* out) {
  Canvas p(camera, width, height, 2, out);  // dark, so the block stands out
  // A negative x means an empty scene.
  if (x >= 0) {
    const int side = BlockSide(width, height);
    p.box(x, y, side, side, 235, 128, 128);
  }
}

}  // namespace mkrec
