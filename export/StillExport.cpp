// Still pictures: pixels of the snapshot bitmap, the stamp band, the files.
#include "export/StillExport.h"

#include <cstring>
#include <memory>

#include "ITime.h"
#include "program_base/AppVersion.h"
#include "display/DIBSectionLite.h"
#include "searchcore/CORNO_JPEG.h"
#include "WholeFile.h"

namespace stills {
namespace {

// A borrowed look at a DIB section's own memory: it owns nothing and holds only while the bitmap
// lives. row() takes rows counted from the top, so callers need not know the storage order: in a
// bottom-up picture of 240 rows, top row 0 is stored row 239.
struct SectionView {
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool bottomUp = true;
  BYTE* row(int topIndex) const {
    const int stored = bottomUp ? height - 1 - topIndex : topIndex;
    return bits + static_cast<size_t>(stored) * stride;
  }
};

bool View(HBITMAP bitmap, SectionView& view) {
  // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
  // returns the smaller BITMAP size, and the bitmap is refused.
  DIBSECTION section{};
  if (!bitmap || GetObjectA(bitmap, sizeof section, &section) != static_cast<int>(sizeof section)) return false;
  if (!section.dsBm.bmBits || section.dsBm.bmBitsPixel != 24) return false;
  view.bits = static_cast<BYTE*>(section.dsBm.bmBits);
  view.width = section.dsBm.bmWidth;
  view.height = section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight : section.dsBm.bmHeight;
  view.stride = section.dsBm.bmWidthBytes;
  view.bottomUp = section.dsBmih.biHeight > 0;
  // Rows are padded to four bytes, so the stride may exceed the pixels: 161 pixels take 483 bytes
  // in a row of 484.
  return view.width > 0 && view.height > 0 && view.stride >= view.width * 3;
}

}  // namespace

bool ReadPixels(HBITMAP bitmap, Pixels& out) {
  SectionView view;
  if (!View(bitmap, view)) return false;
  out.width = view.width;
  out.height = view.height;
  out.rows.assign(static_cast<size_t>(view.width) * view.height * 3, 0);
  // Copies the pixel bytes alone and drops the padding. The width must already be set, as
  // out.row() computes its offset from it.
  for (int y = 0; y < view.height; ++y) std::memcpy(out.row(y), view.row(y), static_cast<size_t>(view.width) * 3);
  return true;
}

bool WritePixels(HBITMAP bitmap, const Pixels& pixels) {
  SectionView view;
  // The sizes must agree because the loop below uses the section's dimensions to read the rows of
  // `pixels`.
  if (!View(bitmap, view) || view.width != pixels.width || view.height != pixels.height) return false;
  for (int y = 0; y < view.height; ++y) std::memcpy(view.row(y), pixels.row(y), static_cast<size_t>(view.width) * 3);
  return true;
}

// The caller owns the returned bitmap and frees it with DeleteObject.
HBITMAP MakeSection(const Pixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  BITMAPINFO info{};
  BITMAPINFOHEADER& header = info.bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = pixels.width;
  header.biHeight = pixels.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!section) return nullptr;
  // A section that could not be filled is deleted here, so a null result leaves nothing to
  // release.
  if (!bits || !WritePixels(section, pixels)) {
    DeleteObject(section);
    return nullptr;
  }
  return section;
}

// The dot is not looked at, so "bmp" alone is enough; a null or shorter path gives false.
bool IsBmpPath(const char* path) {
  if (!path) return false;
  const size_t n = std::strlen(path);
  if (n < 3) return false;
  const char* end = path + n - 3;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(end[0]) == 'b' && lower(end[1]) == 'm' && lower(end[2]) == 'p';
}

CString BandTitle() { return g_appVersion.m_bTezPlayback ? "TEZPlayback" : "Vistrel"; }

CString BandTimeText(LONG time, int width) {
  ITime t;
  t.SetTime(time);
  CString text;
  if (width == 160)
    t.PrintDate(text, -1);
  else
    t.PrintDateTime(text, -1, -1);
  return text;
}

namespace {

// The bitmap in `dc` must be taller than the band: FillRect stops before its bottom edge and
// whitens rows 0 to 19, while the lower line is drawn in row 20, the picture's first.
void DrawBand(HDC dc, int width, LONG time) {
  const RECT band{0, 0, width, kBandRows};
  FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Loaded without LR_SHARED, so the icon is ours to destroy. If it cannot be loaded, the band is
  // drawn without it.
  if (HICON icon = static_cast<HICON>(
          LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kBandIcon), IMAGE_ICON, 16, 16, 0))) {
    DrawIconEx(dc, 2, 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
  }
  // Title and time share this rectangle, one aligned left and the other right; it starts at 20 to
  // clear the icon in columns 2 to 17.
  RECT text{20, 0, width - 2, kBandRows};
  const CString title = BandTitle();
  DrawTextA(dc, title, title.GetLength(), &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  const CString when = BandTimeText(time, width);
  DrawTextA(dc, when, when.GetLength(), &text, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, 0, 0, nullptr);
  // LineTo leaves out its end point, so ending at `width` still reaches the last column.
  LineTo(dc, width, 0);
  MoveToEx(dc, 0, kBandRows, nullptr);
  LineTo(dc, width, kBandRows);
  SelectObject(dc, oldPen);
}

}  // namespace

// Builds the taller picture apart, draws the band on it with GDI and swaps it in last; each
// failure returns before the swap. A 704 x 480 picture becomes 704 x 500, its old row 0 now row
// 20.
bool Stamp(CBitmap& bitmap, LONG time) {
  Pixels picture;
  if (!ReadPixels(static_cast<HBITMAP>(bitmap.GetSafeHandle()), picture)) return false;
  Pixels stamped;
  stamped.width = picture.width;
  stamped.height = picture.height + kBandRows;
  stamped.rows.assign(static_cast<size_t>(stamped.width) * stamped.height * 3, 0);
  // One copy is enough because both pictures have the same width, no padding and the top row
  // first.
  std::memcpy(stamped.row(kBandRows), picture.rows.data(), picture.rows.size());
  HBITMAP section = MakeSection(stamped);
  if (!section) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
  if (screen) ReleaseDC(nullptr, screen);
  if (!memory) {
    DeleteObject(section);
    return false;
  }
  HGDIOBJ old = SelectObject(memory, section);
  DrawBand(memory, stamped.width, time);
  // The section has to leave the memory context before it is handed on, as a bitmap can be
  // selected into only one context at a time.
  SelectObject(memory, old);
  DeleteDC(memory);
  // The old bitmap goes first, since Attach expects an empty CBitmap; from then on `bitmap` owns
  // the section.
  bitmap.DeleteObject();
  bitmap.Attach(section);
  return true;
}

// Encodes in memory before any file is opened, then writes under a temporary name; Commit is
// reached only after the whole file has been written and closed.
SaveResult SaveJpeg(const char* path, const Pixels& pixels) {
  auto encoder = std::make_unique<CORNO_JPEG>();
  // Goes in as the raw byte count, 304128 for 352 x 288, and is used afterwards as the length of
  // the encoded data.
  int size = static_cast<int>(pixels.rows.size());
  if (!encoder->Compress(pixels.rows.data(), pixels.width, pixels.height, nullptr, &size, kJpegQuality) ||
      size <= 0 || !encoder->GetData())
    return SaveResult::kNotEncoded;
  const std::string temp = wholefile::TempName(path);
  wholefile::RemoveLeftovers(temp.c_str());
  CFile file;
  if (!file.Open(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary))
    return SaveResult::kNotWritten;
  try {
    file.Write(encoder->GetData(), static_cast<UINT>(size));
    file.Flush();
    // Closed inside the try because closing can throw as well. Abort in the handler closes without
    // throwing and releases the exclusively opened file before it is discarded.
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    wholefile::Discard(temp.c_str());
    return SaveResult::kNotWritten;
  }
  return wholefile::Commit(temp.c_str(), path) ? SaveResult::kSaved : SaveResult::kNotWritten;
}

SaveResult SaveBmp(const char* path, HBITMAP bitmap) {
  CDIBSectionLite dib;
  if (!dib.AttachBitmap(bitmap)) return SaveResult::kNotEncoded;
  // Written beside its name, and given it when whole.
  const std::string temp = wholefile::TempName(path);
  wholefile::RemoveLeftovers(temp.c_str());
  // Stays false when SaveBmp throws, so an exception and a plain failure share the clean-up below.
  bool saved = false;
  try {
    saved = dib.SaveBmp(temp.c_str()) != FALSE;
  } catch (CFileException* e) {
    e->Delete();
  }
  if (!saved) {
    wholefile::Discard(temp.c_str());
    return SaveResult::kNotWritten;
  }
  return wholefile::Commit(temp.c_str(), path) ? SaveResult::kSaved : SaveResult::kNotWritten;
}

}  // namespace stills
