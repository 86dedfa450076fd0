// GDI: device contexts, drawing objects, bitmaps and DIBs, blits and raster
// operations, lines and shapes, text, clipping regions, mapping modes and BMP
// files, drawn into 32-bpp (and 24-, 8- and 1-bpp) memory.
//
// Choices made where the platform leaves room:
// - GDI handles (HDC and every HGDIOBJ) live in a table of their own, apart
//   from the kernel's HANDLE table.
// - The screen is 32 bits per pixel at 96 dpi unless the desktop says another
//   depth; device-dependent colour bitmaps are 32 bpp (B,G,R,X), monochrome
//   bitmaps 1 bpp. A memory DC starts with a 1x1 monochrome bitmap, so
//   CreateCompatibleBitmap on a fresh memory DC makes a monochrome bitmap, as
//   on Windows.
// - Fonts: Windows face names map through a small table to installed fonts
//   (Latin faces to the metric-compatible Liberation families, Korean faces to Nanum; "Garmond", the printed
//   report's face, to the serif face, as a printer substitutes a face it
//   lacks); any installed family may also be named directly. A face that is neither installed nor in the table
//   fails to be created (null), so fallback chains work. Glyphs missing in a
//   face come from a Hangul-capable face. Glyphs are drawn without
//   anti-aliasing (one colour per pixel), so text on colour-keyed surfaces and
//   masks keeps exact colours.
// - Heights follow the Windows rule: negative = character (em) height,
//   positive = cell height, 0 = a default 16-pixel cell; point sizes use 96 dpi.
// - HALFTONE stretching averages the source pixels each destination pixel
//   covers; every other stretch mode samples the nearest source pixel.
// - Text is UTF-8; counts are in bytes.
// - A negative extent in a blit mirrors, the given pixel included.
// - Printer DCs (win32/print.h) take the same calls; their pages become PDF.
#pragma once

#include <cstdint>
#include <string>

#include "win32/types.h"

// ---- handles -----------------------------------------------------------------

using HGDIOBJ = void*;
VISTREL_DECLARE_HANDLE(HBITMAP);
VISTREL_DECLARE_HANDLE(HFONT);
VISTREL_DECLARE_HANDLE(HPEN);
VISTREL_DECLARE_HANDLE(HBRUSH);
VISTREL_DECLARE_HANDLE(HPALETTE);
VISTREL_DECLARE_HANDLE(HRGN);

constexpr DWORD CLR_INVALID = 0xFFFFFFFFu;
constexpr int GDI_ERROR = static_cast<int>(0xFFFFFFFFu);
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// ---- records -------------------------------------------------------------------

struct RGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; };
static_assert(sizeof(RGBQUAD) == 4);

// In-memory forms; files are read and written field by field (see below).
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0 bottom-up, < 0 top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];  // the colour table runs on past the record
};
using LPBITMAPINFO = BITMAPINFO*;

// 14 bytes in a file; the in-memory record has padding and is never written
// as a whole.
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM" = 0x4D42
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
constexpr size_t kBitmapFileHeaderBytes = 14;
constexpr size_t kBitmapInfoHeaderBytes = 40;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes per row of the bits
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;  // DIB sections only
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct LOGPEN { UINT lopnStyle; POINT lopnWidth; COLORREF lopnColor; };
struct LOGBRUSH { UINT lbStyle; COLORREF lbColor; ULONG_PTR lbHatch; };

constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTA;
using LPLOGFONT = LOGFONT*;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;
using LPTEXTMETRIC = TEXTMETRIC*;

struct PALETTEENTRY { BYTE peRed, peGreen, peBlue, peFlags; };
struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // runs on past the record
};


// ---- constants -------------------------------------------------------------------

// Object types (GetObjectType).
constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
                OBJ_REGION = 8, OBJ_MEMDC = 10;

// Stock objects.
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
              DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17;

// Ternary raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020u, SRCPAINT = 0x00EE0086u, SRCAND = 0x008800C6u,
                SRCINVERT = 0x00660046u, SRCERASE = 0x00440328u, NOTSRCCOPY = 0x00330008u,
                NOTSRCERASE = 0x001100A6u, MERGECOPY = 0x00C000CAu, MERGEPAINT = 0x00BB0226u,
                PATCOPY = 0x00F00021u, PATPAINT = 0x00FB0A09u, PATINVERT = 0x005A0049u,
                DSTINVERT = 0x00550009u, BLACKNESS = 0x00000042u, WHITENESS = 0x00FF0062u;

// Binary raster operations (SetROP2).
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Background modes, stretch modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = 1, STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3, STRETCH_HALFTONE = 4;

// Pens and brushes.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0x0F;
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5;

// Mapping modes.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
              MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;

// GetDeviceCaps indexes and values.
constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
              BITSPIXEL = 12, PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18, NUMFONTS = 22, NUMCOLORS = 24,
              RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104, NUMRESERVED = 106,
              COLORRES = 108, PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112,
              PHYSICALOFFSETY = 113, VREFRESH = 116, DESKTOPVERTRES = 117, DESKTOPHORZRES = 118;
constexpr int DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 1, RC_BANDING = 2, RC_SCALING = 4, RC_BITMAP64 = 8, RC_DI_BITMAP = 0x80,
              RC_PALETTE = 0x100, RC_DIBTODEV = 0x200, RC_STRETCHBLT = 0x800, RC_STRETCHDIB = 0x2000;

// DIBs.
constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// Text: DrawText formats, ExtTextOut options, text alignment.
constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
               DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
               DT_TABSTOP = 0x80, DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400,
               DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000,
               DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000,
               DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_HIDEPREFIX = 0x100000;
constexpr UINT ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;
// Text is drawn with its cell's top-left corner at the given point.

// Font creation.
constexpr int FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_REGULAR = 400,
              FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, HANGUL_CHARSET = 129,
               SHIFTJIS_CHARSET = 128, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_STRING_PRECIS = 1, OUT_CHARACTER_PRECIS = 2,
               OUT_STROKE_PRECIS = 3, OUT_TT_PRECIS = 4, OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0, CLIP_CHARACTER_PRECIS = 1, CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
               ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0, FF_ROMAN = 0x10,
               FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;
constexpr BYTE TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04;

// Regions.
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

// Images loaded from files.
constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0, LR_MONOCHROME = 1, LR_LOADFROMFILE = 0x10, LR_CREATEDIBSECTION = 0x2000,
               LR_DEFAULTSIZE = 0x40;

// Palettes.
constexpr BYTE PC_RESERVED = 1, PC_EXPLICIT = 2, PC_NOCOLLAPSE = 4;

// ---- device contexts -------------------------------------------------------------

// A memory DC compatible with `hdc` (null: the screen); it starts with a 1x1
// monochrome bitmap selected.
HDC CreateCompatibleDC(HDC hdc);
// Deletes a DC made by CreateCompatibleDC (window DCs are
// released through ReleaseDC).
BOOL DeleteDC(HDC hdc);
// Saves the DC's state on its stack; returns the new depth (0 on failure).
int SaveDC(HDC hdc);
// Restores a saved state: `saved` > 0 is an absolute depth, < 0 relative.
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);
// Returns the previously selected object of the same kind (for a region: the
// region type), or null when the object cannot be selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Deleting a bitmap selected into a DC fails; any other object goes at once
// (a DC still using it keeps drawing with it until it selects another).
// Deleting a stock object does nothing and succeeds.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ object);
// BITMAP / DIBSECTION, LOGPEN, LOGBRUSH, LOGFONT, WORD (palette entries).
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
#define GetObject GetObjectA
BOOL GdiFlush();
HWND WindowFromDC(HDC hdc);

// Attributes.
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// Mapping.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE previous);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE previous);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out);
BOOL GetWindowExtEx(HDC hdc, LPSIZE out);
BOOL GetViewportExtEx(HDC hdc, LPSIZE out);
BOOL LPtoDP(HDC hdc, LPPOINT points, int count);
BOOL DPtoLP(HDC hdc, LPPOINT points, int count);
// a * b / c rounded to nearest, in 64 bits; -1 when c is 0 or it overflows.
int MulDiv(int a, int b, int c);

// ---- drawing objects -------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
// The bitmap is copied; a monochrome pattern draws 0 bits in the text colour
// and 1 bits in the background colour.
HBRUSH CreatePatternBrush(HBITMAP bitmap);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);

// ---- bitmaps -----------------------------------------------------------------------

// Planes must be 1; bits per pixel 1, 8, 24 or 32. `bits` (may be null)
// holds rows padded to 2 bytes, top-down.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// 1, 4, 8, 16 (5-5-5), 24 or 32 bits, BI_RGB (BI_BITFIELDS with the standard
// masks for 16 and 32 bits). Rows padded to 4 bytes; biHeight < 0 = top-down.
// `section` must be null (no file mapping).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// The bitmap's own rows (bmWidthBytes each, top-down for device bitmaps, in
// memory order for DIB sections); returns the bytes copied.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID out);
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* in);
// Lines `start`..`start+lines` (counted from the bottom for a bottom-up
// request) converted to the format of `info`. With `bits` null, fills in the
// header (size, biSizeImage, colour table) and returns the line count.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);

// ---- blits -------------------------------------------------------------------------

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Source coordinates of a bottom-up DIB count from its bottom row.
int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour);

// ---- lines and shapes ---------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);

// ---- fonts and text -----------------------------------------------------------------

HFONT CreateFontIndirectA(const LOGFONT* font);
#define CreateFontIndirect CreateFontIndirectA
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face);
#define CreateFont CreateFontA
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
#define TextOut TextOutA
// `dx` (may be null) gives the advance of each character.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx);
#define ExtTextOut ExtTextOutA
// `count` -1 = up to the terminating zero. Returns the text's height (from
// the top of the rectangle; for DT_VCENTER/DT_BOTTOM the offset plus height).
int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);
#define DrawText DrawTextA
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size);
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPoint32A
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRIC out);
#define GetTextMetrics GetTextMetricsA

// ---- regions and clipping ------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// `result` must be an existing region; returns the region type or ERROR.
int CombineRgn(HRGN result, HRGN a, HRGN b, int mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// The region is copied (device coordinates); null removes the clip region.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
// 1: a copy of the clip region into `out`; 0: no clip region; -1: error.
int GetClipRgn(HDC hdc, HRGN out);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
// The bounds of what can be drawn, in logical coordinates.
int GetClipBox(HDC hdc, LPRECT out);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);

// ---- images from files -----------------------------------------------------------------

// With LR_LOADFROMFILE, IMAGE_BITMAP only (the name is a file path; a Windows
// path goes through the drive map): a device bitmap, or a DIB section with
// LR_CREATEDIBSECTION; other types fail (null) with ERROR_NOT_SUPPORTED.
// Without it, IMAGE_BITMAP, IMAGE_ICON and IMAGE_CURSOR come from the
// resources of `instance` (win32/resource.h), sized to cx x cy when given.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
#define LoadImage LoadImageA

namespace vistrel::win32 {

// BMP file records, read and written field by field (little-endian).
void storeBitmapFileHeader(const BITMAPFILEHEADER& header, BYTE out[kBitmapFileHeaderBytes]);
BITMAPFILEHEADER loadBitmapFileHeader(const BYTE in[kBitmapFileHeaderBytes]);
void storeBitmapInfoHeader(const BITMAPINFOHEADER& header, BYTE out[kBitmapInfoHeaderBytes]);
BITMAPINFOHEADER loadBitmapInfoHeader(const BYTE in[kBitmapInfoHeaderBytes]);

// Reads a BMP file (1, 4, 8, 24 or 32 bits, BI_RGB, either row order) into
// a DIB section (or a 32-bpp device bitmap). Null on a missing or bad file.
HBITMAP loadBitmapFile(const std::string& path, bool dibSection);
// A BMP file held in memory, checked: its header and masks or colour table
// as a BITMAPINFO, and where its rows start (stride of the depth, bottom-up
// unless topDown). The bits point into the bytes given.
struct BitmapFileBytes {
  alignas(BITMAPINFO) BYTE info[40 + 256 * 4 + 12] = {};  // 40-byte header, then masks or colours
  const BYTE* bits = nullptr;
  int width = 0, height = 0;  // height > 0
  bool topDown = false;
  int bpp = 0;
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info); }
};
// Reads the BMP file in data[0..size) (the depths and masks a DIB section
// takes). False for anything cut short or not understood.
bool readBitmapFileBytes(const BYTE* data, size_t size, BitmapFileBytes& out);
// Writes a bitmap as a BMP file: its own depth for 1, 8, 24 and 32 bits (a
// 32-bpp device bitmap as 24 bits unless keep32), bottom-up. False on a
// write error. `path` is a Linux path or a Windows path on the drive map.
bool saveBitmapFile(HBITMAP bitmap, const std::string& path, bool keep32 = false);

}  // namespace vistrel::win32
