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
