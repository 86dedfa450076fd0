// A small AVI 1.0 writer for tests: one video stream of raw or compressed
// frames, with or without an "idx1" index, and pictures made to order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::test {

struct AviTestFrame {
  std::vector<std::uint8_t> data;
  bool key = true;
};

struct AviTestSpec {
  int width = 0, height = 0;  // height < 0: top-down rows (raw frames)
  int bitCount = 24;
  std::uint32_t compression = 0;  // 0: raw DIB rows; else the fourcc of the frames
  std::uint32_t handler = 0;      // the stream header's fccHandler
  std::uint32_t rate = 10, scale = 1, start = 0;
  std::vector<std::uint8_t> palette;  // RGBQUADs (blue, green, red, 0) for 8 bits and less
  bool index = true;                  // write "idx1"
  bool indexFromFileStart = false;    // idx1 offsets from the file's start, not from "movi"
  bool recLists = false;              // each frame inside a LIST "rec "
  std::vector<AviTestFrame> frames;
};

std::uint32_t fourccOf(const char (&text)[5]);

// The whole file.
std::vector<std::uint8_t> aviBytes(const AviTestSpec& spec);
// Writes the file at a Linux path; false on a write error.
bool writeAviFile(const std::string& path, const AviTestSpec& spec);

// Row size of a DIB of this width and depth.
std::size_t dibRowBytes(int width, int bitCount);

// One raw frame of 24 or 32 bits, every pixel (blue, green, red).
std::vector<std::uint8_t> solidRawFrame(int width, int height, int bitCount, std::uint8_t blue, std::uint8_t green,
                                        std::uint8_t red);
// The colour of frame `n` of a counting clip (a different colour per frame).
void countingColour(int n, std::uint8_t& blue, std::uint8_t& green, std::uint8_t& red);

// A clip of `frames` raw 24-bit frames at `fps` frames a second, frame n
// in countingColour(n): "a 100-frame, 10 s AVI" is countingAvi(w, h, 100, 10).
AviTestSpec countingAvi(int width, int height, int frames, int fps);

// A clip of raw 24-bit frames on one background colour (kMarkBackground)
// with a 16 x 16 block in countingColour(n) whose top-left corner is at
// markLeft(n, width), 8 rows from the top: a picture decoded without its
// reference frames shows a wrong background.
constexpr std::uint8_t kMarkBackground[3] = {40, 160, 90};  // blue, green, red
int markLeft(int n, int width);
AviTestSpec markedAvi(int width, int height, int frames, int fps);

// Pictures of a raw 24-bit clip encoded by libavcodec: "MJPG" (every frame a key
// frame) or "FMP4" (MPEG-4 part 2, a key frame every `keyEvery` frames).
// False when the encoder is missing.
bool encodeCountingAvi(AviTestSpec& spec, const char (&codec)[5], int keyEvery);

}  // namespace vistrel::test
