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
std::vector<std::uint8_t> Receipt(int camera, std::int32_t time, int number, int* lines, std::int64_t* totalCents);

}  // namespace mkrec
