// The shared look of the controls (see control_look.h), and DrawEdge /
// DrawFocusRect built on it.
#include "control_look.h"

#include "win32/dialog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace vistrel::win32::look {

namespace {

std::mutex& lookLock() {
  static std::mutex m;
  return m;
}

// One pen per colour index, made on demand (system colours do not change
// while the process runs).
HPEN sysPen(int index) {
  static std::array<HPEN, COLOR_INFOBK + 1> pens{};
  if (index < 0 || index > COLOR_INFOBK) index = COLOR_WINDOWTEXT;
  std::lock_guard<std::mutex> g(lookLock());
  if (!pens[static_cast<size_t>(index)])
    pens[static_cast<size_t>(index)] = CreatePen(PS_SOLID, 1, GetSysColor(index));
  return pens[static_cast<size_t>(index)];
}

void hline(HDC dc, int x0, int x1, int y, int colour) {
  RECT r{x0, y, x1, y + 1};
  if (x1 > x0) FillRect(dc, &r, sysBrush(colour));
}
void vline(HDC dc, int x, int y0, int y1, int colour) {
  RECT r{x, y0, x + 1, y1};
  if (y1 > y0) FillRect(dc, &r, sysBrush(colour));
}

// A one-pixel box: `tl` colour on the top and left, `br` on the bottom and
// right (the corners between them go to `br`).
void box(HDC dc, const RECT& r, int tl, int br) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  hline(dc, r.left, r.right - 1, r.top, tl);
  vline(dc, r.left, r.top, r.bottom - 1, tl);
  hline(dc, r.left, r.right, r.bottom - 1, br);
  vline(dc, r.right - 1, r.top, r.bottom, br);
}

RECT shrink(RECT r, int n) {
  r.left += n;
  r.top += n;
  r.right -= n;
  r.bottom -= n;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

HFONT makeFont(const char* const* faces, int points) {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (dpi <= 0) dpi = 96;
  int height = -MulDiv(points, dpi, 72);
  for (const char* const* f = faces; *f; ++f) {
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, *f);
    if (font) return font;
  }
  return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void fillPolygon(HDC dc, const POINT* pts, int n, int colour) {
  HGDIOBJ oldPen = SelectObject(dc, sysPen(colour));
  HGDIOBJ oldBrush = SelectObject(dc, sysBrush(colour));
  Polygon(dc, pts, n);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

}  // namespace

HBRUSH sysBrush(int colourIndex) {
  static std::array<HBRUSH, COLOR_INFOBK + 1> brushes{};
  if (colourIndex < 0 || colourIndex > COLOR_INFOBK) colourIndex = COLOR_3DFACE;
  std::lock_guard<std::mutex> g(lookLock());
  auto& b = brushes[static_cast<size_t>(colourIndex)];
  if (!b) b = CreateSolidBrush(GetSysColor(colourIndex));
  return b;
}

HFONT dialogFont() {
  static HFONT font = [] {
    static const char* const faces[] = {"MS Sans Serif", "DejaVu Sans", nullptr};
    return makeFont(faces, 8);
  }();
  return font;
}

HFONT fixedFont() {
  static HFONT font = [] {
    static const char* const faces[] = {"Courier New", "Lucida Console", "DejaVu Sans Mono", nullptr};
    return makeFont(faces, 8);
  }();
  return font;
}

int lineHeight(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 13;
  HGDIOBJ old = SelectObject(dc, fontOr(font));
  TEXTMETRICA tm{};
  int h = GetTextMetricsA(dc, &tm) ? tm.tmHeight + tm.tmExternalLeading : 13;
  SelectObject(dc, old);
  DeleteDC(dc);
  return h > 0 ? h : 13;
}

int textWidth(HFONT font, std::string_view text) {
  if (text.empty()) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, fontOr(font));
  SIZE s{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  return s.cx;
}

HBRUSH controlColours(HWND control, HDC dc, UINT message, int defaultBack, int defaultText) {
  SetTextColor(dc, GetSysColor(defaultText));
  SetBkColor(dc, GetSysColor(defaultBack));
  HWND parent = GetParent(control);
  if (parent && (GetWindowLongA(control, GWL_STYLE) & WS_CHILD)) {
    LRESULT r = SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    if (r) return reinterpret_cast<HBRUSH>(r);
    // The parent's default answer may have changed the colours: keep ours.
    SetTextColor(dc, GetSysColor(defaultText));
    SetBkColor(dc, GetSysColor(defaultBack));
  }
  return sysBrush(defaultBack);
}

int frameWidth(Frame frame) {
  switch (frame) {
    case Frame::Raised:
    case Frame::Sunken:
    case Frame::Etched: return 2;
    default: return 1;
  }
}

RECT drawFrame(HDC dc, const RECT& rect, Frame frame) {
  switch (frame) {
    case Frame::Raised:
      box(dc, rect, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW);
      box(dc, shrink(rect, 1), COLOR_3DLIGHT, COLOR_3DSHADOW);
      break;
    case Frame::Sunken:
      box(dc, rect, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
      box(dc, shrink(rect, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
      break;
    case Frame::Etched: {
      RECT outer{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
      RECT inner{rect.left + 1, rect.top + 1, rect.right, rect.bottom};
      box(dc, inner, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT);
      box(dc, outer, COLOR_3DSHADOW, COLOR_3DSHADOW);
      break;
    }
    case Frame::Flat: box(dc, rect, COLOR_3DSHADOW, COLOR_3DSHADOW); break;
    case Frame::RaisedThin: box(dc, rect, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW); break;
    case Frame::SunkenThin: box(dc, rect, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT); break;
  }
  return shrink(rect, frameWidth(frame));
}

void fillFace(HDC dc, const RECT& rect) { FillRect(dc, &rect, sysBrush(COLOR_3DFACE)); }

void fillColour(HDC dc, const RECT& rect, int colourIndex) { FillRect(dc, &rect, sysBrush(colourIndex)); }

RECT drawPushFace(HDC dc, const RECT& rect, bool pressed, bool isDefault) {
  RECT r = rect;
  fillFace(dc, r);
  if (isDefault) {
    FrameRect(dc, &r, sysBrush(COLOR_WINDOWFRAME));
    r = shrink(r, 1);
  }
  if (pressed) {
    r = drawFrame(dc, r, Frame::Flat);
    OffsetRect(&r, 1, 1);
  } else {
    r = drawFrame(dc, r, Frame::Raised);
  }
  return r;
}

void drawFocus(HDC dc, const RECT& rect) { DrawFocusRect(dc, &rect); }

void drawCheckMark(HDC dc, const RECT& box, UINT check, bool pushed, bool disabled) {
  RECT inner = drawFrame(dc, box, Frame::Sunken);
  fillColour(dc, inner, (pushed || disabled) ? COLOR_3DFACE : COLOR_WINDOW);
  if (check == BST_UNCHECKED) return;
  int colour = (disabled || check == BST_INDETERMINATE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  // A tick three pixels thick: down-right from the left, then up to the
  // top right.
  int w = inner.right - inner.left, h = inner.bottom - inner.top;
  if (w < 5 || h < 5) return;
  int x0 = inner.left + 1, yMid = inner.top + h / 2 - 1;
  int down = std::max(2, w / 3);
  int x = x0, y = yMid;
  for (int i = 0; i <= down && x < inner.right - 1; ++i, ++x, ++y) vline(dc, x, y, std::min(y + 3, inner.bottom), colour);
  --y;
  for (; x < inner.right - 1 && y > inner.top; ++x, --y) vline(dc, x, y - 1, std::min(y + 2, inner.bottom), colour);
}

void drawRadioMark(HDC dc, const RECT& box, bool checked, bool pushed, bool disabled) {
  HGDIOBJ oldPen = SelectObject(dc, sysPen(COLOR_3DSHADOW));
  HGDIOBJ oldBrush = SelectObject(dc, sysBrush((pushed || disabled) ? COLOR_3DFACE : COLOR_WINDOW));
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  if (checked) {
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int r = std::max(1, (box.right - box.left) / 5);
    int colour = disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
    SelectObject(dc, sysPen(colour));
    SelectObject(dc, sysBrush(colour));
    Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

void drawArrow(HDC dc, const RECT& rect, Arrow arrow, bool disabled) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  int size = std::max(2, std::min(w, h) / 4 + 1);  // half the base, and the height
  int cx = rect.left + w / 2, cy = rect.top + h / 2;
  POINT p[3];
  switch (arrow) {
    case Arrow::Up: p[0] = {cx - size, cy + size / 2}; p[1] = {cx + size, cy + size / 2}; p[2] = {cx, cy - size / 2 - 1}; break;
    case Arrow::Down: p[0] = {cx - size, cy - size / 2}; p[1] = {cx + size, cy - size / 2}; p[2] = {cx, cy + size / 2 + 1}; break;
    case Arrow::Left: p[0] = {cx + size / 2, cy - size}; p[1] = {cx + size / 2, cy + size}; p[2] = {cx - size / 2 - 1, cy}; break;
    case Arrow::Right: p[0] = {cx - size / 2, cy - size}; p[1] = {cx - size / 2, cy + size}; p[2] = {cx + size / 2 + 1, cy}; break;
  }
  if (disabled) {
    POINT q[3];
    for (int i = 0; i < 3; ++i) q[i] = {p[i].x + 1, p[i].y + 1};
    fillPolygon(dc, q, 3, COLOR_3DHIGHLIGHT);
    fillPolygon(dc, p, 3, COLOR_GRAYTEXT);
  } else {
    fillPolygon(dc, p, 3, COLOR_BTNTEXT);
  }
}

void drawArrowButton(HDC dc, const RECT& rect, Arrow arrow, bool pressed, bool disabled) {
  RECT inner = drawPushFace(dc, rect, pressed, false);
  drawArrow(dc, inner, arrow, disabled);
}

void drawText(HDC dc, std::string_view text, RECT rect, UINT format, HFONT font, bool disabled, int colourIndex) {
  if (text.empty()) return;
  int saved = SaveDC(dc);
  SelectObject(dc, fontOr(font));
  SetBkMode(dc, TRANSPARENT);
  std::string s(text);
  if (disabled) {
    RECT shadow = rect;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &shadow, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, GetSysColor(colourIndex));
  }
  DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &rect, format);
  RestoreDC(dc, saved);
}

void drawTextInDcColour(HDC dc, std::string_view text, RECT rect, UINT format, HFONT font, bool disabled) {
  if (disabled) {
    drawText(dc, text, rect, format, font, true);
    return;
  }
  if (text.empty()) return;
  int saved = SaveDC(dc);
  SelectObject(dc, fontOr(font));
  SetBkMode(dc, TRANSPARENT);
  std::string s(text);
  DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &rect, format);
  RestoreDC(dc, saved);
}

SIZE bitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP || !GetObjectA(bitmap, sizeof bm, &bm)) return {0, 0};
  return {bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

void drawBitmap(HDC dc, HBITMAP bitmap, int x, int y, const RECT* clip) {
  SIZE s = bitmapSize(bitmap);
  if (!s.cx || !s.cy) return;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  int saved = SaveDC(dc);
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  RestoreDC(dc, saved);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void drawIcon(HDC dc, HICON icon, int x, int y) {
  if (icon) DrawIcon(dc, x, y, icon);
}

SIZE iconSize(HICON icon) {
  ICONINFO info{};
  if (icon && GetIconInfo(icon, &info)) {
    SIZE s = bitmapSize(info.hbmColor ? info.hbmColor : info.hbmMask);
    if (!info.hbmColor && s.cy) s.cy /= 2;  // a monochrome icon stacks its mask and image
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (s.cx > 0 && s.cy > 0) return s;
  }
  return {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
}

std::string windowText(HWND window) {
  int n = GetWindowTextLengthA(window);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowTextA(window, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

bool holdsText(HWND window, LPARAM text) {
  const char* t = text ? reinterpret_cast<const char*>(text) : "";
  return windowText(window) == t;
}

bool passMouseThrough(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message < WM_MOUSEFIRST || message > WM_MOUSELAST || message == WM_MOUSEWHEEL) return false;
  POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(control, &screen);
  for (HWND s = GetWindow(control, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT)) {
    RECT r{};
    if (!IsWindowVisible(s) || !GetWindowRect(s, &r) || !PtInRect(&r, screen)) continue;
    if (!IsWindowEnabled(s)) return false;
    // The deepest enabled child there, as the desktop would have found it.
    HWND target = s;
    for (;;) {
      POINT p = screen;
      ScreenToClient(target, &p);
      HWND c = ChildWindowFromPointEx(target, p, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
      if (!c || c == target) break;
      target = c;
    }
    POINT p = screen;
    ScreenToClient(target, &p);
    bool dbl = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
    if (dbl && !(GetClassLongA(target, GCL_STYLE) & CS_DBLCLKS)) message -= 2;  // the plain press
    SendMessageA(target, message, wParam, MAKELPARAM(p.x, p.y));
    return true;
  }
  return false;
}

void paintWindow(HWND window, const std::function<void(HDC)>& draw) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc) draw(dc);
  EndPaint(window, &ps);
}

void notifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace vistrel::win32::look

using namespace vistrel::win32::look;

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  if (!hdc || !rect) return FALSE;
  RECT r = *rect;
  auto side = [&](UINT tlColour, UINT brColour) {
    int tl = static_cast<int>(tlColour), br = static_cast<int>(brColour);
    if (flags & BF_TOP) { RECT b{r.left, r.top, r.right, r.top + 1}; FillRect(hdc, &b, sysBrush(tl)); }
    if (flags & BF_LEFT) { RECT b{r.left, r.top, r.left + 1, r.bottom}; FillRect(hdc, &b, sysBrush(tl)); }
    if (flags & BF_BOTTOM) { RECT b{r.left, r.bottom - 1, r.right, r.bottom}; FillRect(hdc, &b, sysBrush(br)); }
    if (flags & BF_RIGHT) { RECT b{r.right - 1, r.top, r.right, r.bottom}; FillRect(hdc, &b, sysBrush(br)); }
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
  };
  bool flat = flags & (BF_FLAT | BF_MONO);
  if (edge & BDR_OUTER) {
    if (flat) side(flags & BF_MONO ? COLOR_WINDOWFRAME : COLOR_3DSHADOW, flags & BF_MONO ? COLOR_WINDOWFRAME : COLOR_3DSHADOW);
    else if (edge & BDR_RAISEDOUTER) side(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else side(COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
  }
  if ((edge & BDR_INNER) && r.right > r.left && r.bottom > r.top) {
    if (flat) side(COLOR_3DFACE, COLOR_3DFACE);
    else if (edge & BDR_RAISEDINNER) side(COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
    else side(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top) FillRect(hdc, &r, sysBrush(COLOR_3DFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!hdc || !rect) return FALSE;
  // Every other pixel of the outline, inverted.
  auto flip = [&](int x, int y) {
    COLORREF c = GetPixel(hdc, x, y);
    if (c != CLR_INVALID) SetPixelV(hdc, x, y, (~c) & 0x00FFFFFFu);
  };
  const RECT& r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  for (int x = r.left; x < r.right; x += 2) flip(x, r.top);
  if (r.bottom - 1 > r.top)
    for (int x = r.left + ((r.bottom - 1 - r.top) & 1); x < r.right; x += 2) flip(x, r.bottom - 1);
  for (int y = r.top + 2; y < r.bottom - 1; y += 2) flip(r.left, y);
  if (r.right - 1 > r.left)
    for (int y = r.top + 2 - ((r.right - 1 - r.left) & 1); y < r.bottom - 1; y += 2)
      if (y > r.top) flip(r.right - 1, y);
  return TRUE;
}
