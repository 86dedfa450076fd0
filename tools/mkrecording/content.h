// What the made recording shows and says: pictures a test can check, a tone
// per camera, receipt-like text-in transactions with known totals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkrec {

// Camera `camera`'s background in Y, U, V (its own hue).
void CameraColour(int camera, std::uint8_t* y, std::uint8_t* u, std::uint8_t* v);
// Column of the moving bar's left edge for a frame taken `ms` milliseconds
// after 1970.
int BarColumn(std::int64_t ms, int width);
constexpr int kBarWidth = 8;

// One I420 picture: background, the bar, and during a motion event (step
// >= 0) a white square that moves with the step.
void DrawPicture(int camera, int width, int height, std::int64_t ms, int motionStep, std::vector<std::uint8_t>* i420);

// The stamped picture (--stamp on): the camera's colour with, in place of
// the moving bar, the picture's time as a band over the third quarter of
// its height, split into kStampCells equal columns: a white guard, then
// kStampBits bits of StampValue (most significant first, white is 1), then
// a black guard. A test reads a picture's time from a screenshot with it at
// any tile size; the upper half keeps the camera's colour alone.
constexpr int kStampBits = 20;
constexpr int kStampCells = kStampBits + 2;
// Tenths of a second since 1970, modulo 2^kStampBits (a little over a day).
inline std::uint32_t StampValue(std::int64_t ms) {
  return static_cast<std::uint32_t>((ms / 100) % (std::int64_t{1} << kStampBits));
}
void DrawStampedPicture(int camera, int width, int height, std::int64_t ms, std::vector<std::uint8_t>* i420);

// One second of camera `camera`'s tone at 8000 samples/s.
void ToneSecond(int camera, std::int64_t second, std::vector<std::int16_t>* pcm);
int ToneHz(int camera);

// A transaction block (header, events) of `lines` receipt lines and a
// total line; `totalCents` receives the receipt's total.
// A receipt's text-in block; `korean` gives its heading and items in Korean
// (UTF-8), the total line stays "TOTAL  <units>.<cents>". `text` (when
// given) receives the lines.
std::vector<std::uint8_t> Receipt(int camera, std::int32_t time, int number, int* lines, std::int64_t* totalCents,
                                  bool korean = false, std::vector<std::string>* text = nullptr);

// The block scene: a flat, noise-free picture in the camera's colour, with
// a bright square block of BlockSide at (x, y) when x >= 0. The block stays
// inside the camera's BlockRect (even cameras the upper left, odd ones the
// lower right part of the picture).
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Rect BlockRect(int camera, int width, int height);
int BlockSide(int width, int height);
void DrawScene(int camera, int width, int height, int x, int y, std::vector<std::uint8_t>* i420);

}  // namespace mkrec
