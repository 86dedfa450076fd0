// Still pictures: the 24-bit pixels of the main window's snapshot bitmap,
// the 20-row stamp band above the picture (icon, product title, the
// picture's date and time), and the JPEG and BMP files the stills are
// written as.
#pragma once

#include <afxwin.h>

#include <vector>

namespace stills {

constexpr int kBandRows = 20;
constexpr int kJpegQuality = 90;
constexpr UINT kBandIcon = 1000;
// The save dialog's filter and default extension.
constexpr const char* kFilter = "JPEG Files (*.jpg)|*.jpg|BMP Files (*.bmp)|*.bmp||";
constexpr const char* kDefaultExtension = "JPG";
constexpr const char* kCannotSave = "Cannot Save File";

// One 24-bit picture as packed blue-green-red rows of 3 x width bytes, top
// row first.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<BYTE> rows;
  BYTE* row(int y) { return rows.data() + static_cast<size_t>(y) * width * 3; }
  const BYTE* row(int y) const { return rows.data() + static_cast<size_t>(y) * width * 3; }
};

// The pixels of a 24-bit DIB section, whichever way up it is stored and
// whatever its row padding; false for another kind of bitmap.
bool ReadPixels(HBITMAP bitmap, Pixels& out);
// Writes pixels of the bitmap's own size back into a 24-bit DIB section.
bool WritePixels(HBITMAP bitmap, const Pixels& pixels);
// A new bottom-up 24-bit DIB section holding the pixels; null when the
// screen's drawing context or the section cannot be had.
HBITMAP MakeSection(const Pixels& pixels);

// True when the last three characters of the path are "bmp" in any letter
// case: such a path gets a BMP file, every other a JPEG file.
bool IsBmpPath(const char* path);

// The band's texts: the product title and the picture time's text (the date
// alone for a picture 160 pixels wide, else date and time).
CString BandTitle();
CString BandTimeText(LONG time, int width);

// Replaces the picture in `bitmap` by its stamped form: width x (height +
// 20), the band in rows 0..19, the picture below it unchanged except its top
// row, which the band's lower line covers. False leaves `bitmap` as it was.
bool Stamp(CBitmap& bitmap, LONG time);

enum class SaveResult { kSaved, kNotEncoded, kNotWritten };
// Encodes the pixels as a JPEG of quality 90 and writes it, replacing an
// existing file.
SaveResult SaveJpeg(const char* path, const Pixels& pixels);
// Writes the bitmap as a standard 24-bit BMP file.
SaveResult SaveBmp(const char* path, HBITMAP bitmap);

}  // namespace stills
