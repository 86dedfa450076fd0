// Rich edit control, as far as text layout goes: a text, one character
// format for all of it (face, size in twips, charset, bold/italic/underline,
// colour), and EM_FORMATRANGE, which wraps the text into a rectangle given in
// twips on a target DC, optionally draws it, and returns the index of the
// first character that did not fit. Positions count bytes of the UTF-8 text
// and never split a character.
#include <algorithm>
#include <cstring>
#include <string>

#include "cc_common.h"
#include "control_procs.h"

namespace vistrel::win32::ctl {
namespace {

struct RichEdit {
  std::string text;
  CHARFORMATA format{};
  bool formatSet = false;
  DWORD eventMask = 0;
  LONG limit = 32767;
  COLORREF back = CLR_DEFAULT;
  HFONT font = nullptr;
};
cc::StateMap<RichEdit> gEdits;

void defaultFormat(CHARFORMATA& f) {
  f = CHARFORMATA{};
  f.cbSize = sizeof f;
  f.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET | CFM_EFFECTS;
  f.dwEffects = CFE_AUTOCOLOR;
  f.yHeight = 200;  // 10 points
  f.bCharSet = DEFAULT_CHARSET;
  std::strcpy(f.szFaceName, "Arial");
}

RichEdit& state(HWND h) {
  RichEdit& s = *gEdits.get(h);
  if (!s.formatSet) {
    defaultFormat(s.format);
    s.formatSet = true;
  }
  return s;
}

void applyFormat(CHARFORMATA& to, const CHARFORMATA& from) {
  DWORD m = from.dwMask;
  if (m & CFM_SIZE) to.yHeight = from.yHeight;
  if (m & CFM_FACE) {
    std::memcpy(to.szFaceName, from.szFaceName, sizeof to.szFaceName);
    to.szFaceName[sizeof to.szFaceName - 1] = '\0';
    to.bPitchAndFamily = from.bPitchAndFamily;
  }
  if (m & CFM_CHARSET) to.bCharSet = from.bCharSet;
  if (m & CFM_OFFSET) to.yOffset = from.yOffset;
  const DWORD effects[][2] = {{CFM_BOLD, CFE_BOLD}, {CFM_ITALIC, CFE_ITALIC}, {CFM_UNDERLINE, CFE_UNDERLINE},
                              {CFM_STRIKEOUT, CFE_STRIKEOUT}, {CFM_PROTECTED, CFE_PROTECTED}, {CFM_LINK, CFE_LINK}};
  for (auto& e : effects)
    if (m & e[0]) to.dwEffects = (to.dwEffects & ~e[1]) | (from.dwEffects & e[1]);
  if (m & CFM_COLOR) {
    to.crTextColor = from.crTextColor;
    to.dwEffects = (to.dwEffects & ~CFE_AUTOCOLOR) | (from.dwEffects & CFE_AUTOCOLOR);
  }
}

// The font of the format on a DC whose pixels are `dpiY` per inch.
HFONT makeFont(const CHARFORMATA& f, int dpiY) {
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(static_cast<int>(f.yHeight), dpiY, 1440);
  lf.lfWeight = (f.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (f.dwEffects & CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = (f.dwEffects & CFE_UNDERLINE) ? 1 : 0;
  lf.lfStrikeOut = (f.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
  lf.lfCharSet = f.bCharSet;
  std::memcpy(lf.lfFaceName, f.szFaceName, sizeof lf.lfFaceName);
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) {
    // A face that is not installed: the default face at the same size.
    lf.lfFaceName[0] = '\0';
    font = CreateFontIndirectA(&lf);
  }
  return font;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int widthOf(HDC dc, const std::string& t, size_t from, size_t to) {
  SIZE sz{};
  if (to <= from) return 0;
  GetTextExtentPoint32A(dc, t.c_str() + from, static_cast<int>(to - from), &sz);
  return sz.cx;
}

// The end of the line that starts at `p` and fits in `width` pixels (at
// least one character), and where the next line starts.
void lineBreak(HDC dc, const std::string& t, size_t p, size_t end, int width, size_t& lineEnd, size_t& next) {
  size_t nl = t.find('\n', p);
  size_t hard = nl == std::string::npos || nl > end ? end : nl;
  // Longest prefix that fits, by halving.
  size_t lo = p, hi = hard;
  while (lo < hi) {
    size_t mid = lo + (hi - lo + 1) / 2;
    while (mid < hard && continuation(t[mid])) ++mid;
    if (widthOf(dc, t, p, mid) <= width) lo = mid;
    else {
      size_t m = mid - 1;
      while (m > p && continuation(t[m])) --m;
      hi = m;
    }
  }
  size_t fit = lo;
  if (fit == hard) {
    lineEnd = hard;
    if (lineEnd > p && t[lineEnd - 1] == '\r') --lineEnd;
    next = hard < end && hard == nl ? hard + 1 : hard;
    return;
  }
  // Break after the last blank that fits; a word longer than the line is cut.
  size_t blank = t.rfind(' ', fit);
  if (blank != std::string::npos && blank >= p && blank < fit + 1 && blank > p) {
    lineEnd = blank;
    next = blank + 1;
    while (next < hard && t[next] == ' ') ++next;
    return;
  }
  if (fit == p) {  // not even one character fits: take one anyway
    fit = p + 1;
    while (fit < hard && continuation(t[fit])) ++fit;
  }
  lineEnd = next = fit;
}

LRESULT formatRange(HWND h, RichEdit& s, bool draw, const FORMATRANGE* fr) {
  if (!fr) return 0;  // frees the layout cache: nothing is cached
  HDC target = fr->hdcTarget ? fr->hdcTarget : fr->hdc;
  HDC out = fr->hdc ? fr->hdc : target;
  if (!target) return 0;
  (void)h;
  int dpiX = GetDeviceCaps(target, LOGPIXELSX), dpiY = GetDeviceCaps(target, LOGPIXELSY);
  if (dpiX <= 0) dpiX = 96;
  if (dpiY <= 0) dpiY = 96;
  RECT r{MulDiv(fr->rc.left, dpiX, 1440), MulDiv(fr->rc.top, dpiY, 1440), MulDiv(fr->rc.right, dpiX, 1440),
         MulDiv(fr->rc.bottom, dpiY, 1440)};
  LONG len = static_cast<LONG>(s.text.size());
  LONG from = std::clamp<LONG>(fr->chrg.cpMin, 0, len);
  LONG to = fr->chrg.cpMax < 0 ? len : std::clamp<LONG>(fr->chrg.cpMax, from, len);
  HFONT font = makeFont(s.format, dpiY);
  HGDIOBJ oldTarget = SelectObject(target, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(target, &tm);
  int lineH = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  int width = std::max<int>(1, r.right - r.left);
  HGDIOBJ oldOut = nullptr;
  if (draw && out != target) oldOut = SelectObject(out, font);
  if (draw) {
    SetBkMode(out, TRANSPARENT);
    SetTextColor(out, (s.format.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : s.format.crTextColor);
  }
  size_t p = static_cast<size_t>(from);
  int y = r.top;
  while (p < static_cast<size_t>(to)) {
    if (y + lineH > r.bottom) break;
    size_t lineEnd = 0, next = 0;
    lineBreak(target, s.text, p, static_cast<size_t>(to), width, lineEnd, next);
    if (draw && lineEnd > p) TextOutA(out, r.left, y, s.text.c_str() + p, static_cast<int>(lineEnd - p));
    y += lineH;
    p = next;
  }
  if (oldOut) SelectObject(out, oldOut);
  SelectObject(target, oldTarget);
  DeleteObject(font);
  return static_cast<LRESULT>(p);
}

void paint(HWND h, RichEdit& s) {
  cc::PaintBuffer pb(h);
  look::fillColour(pb.dc, pb.rect(), COLOR_WINDOW);
  HFONT font = makeFont(s.format, 96);
  HGDIOBJ old = SelectObject(pb.dc, font);
  SetBkMode(pb.dc, TRANSPARENT);
  RECT r = pb.rect();
  InflateRect(&r, -1, -1);
  DrawTextA(pb.dc, s.text.c_str(), static_cast<int>(s.text.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(pb.dc, old);
  DeleteObject(font);
}

}  // namespace

LRESULT richEditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
      if (cs && cs->lpszName) state(h).text = cs->lpszName;
      break;
    }
    case WM_NCDESTROY:
      gEdits.drop(h);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, state(h));
      return 0;
    case WM_SETTEXT: {
      RichEdit& s = state(h);
      s.text = cc::textIn(reinterpret_cast<LPCSTR>(l));
      cc::invalidate(h);
      return TRUE;
    }
    case WM_GETTEXT:
      return cc::copyOut(state(h).text, reinterpret_cast<LPSTR>(l), static_cast<int>(w));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(state(h).text.size());
    case WM_SETFONT: {
      RichEdit& s = state(h);
      s.font = reinterpret_cast<HFONT>(w);
      LOGFONTA lf{};
      if (s.font && GetObjectA(s.font, sizeof lf, &lf)) {
        CHARFORMATA f{};
        f.cbSize = sizeof f;
        f.dwMask = CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC;
        std::memcpy(f.szFaceName, lf.lfFaceName, sizeof f.szFaceName);
        f.bCharSet = lf.lfCharSet;
        f.dwEffects = (lf.lfWeight >= FW_BOLD ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0);
        applyFormat(s.format, f);
      }
      if (l) cc::invalidate(h);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state(h).font);
    case EM_SETCHARFORMAT: {
      auto* f = reinterpret_cast<const CHARFORMATA*>(l);
      if (!f || f->cbSize < sizeof(CHARFORMATA)) return FALSE;
      // One format for the whole text: every SCF_ form sets it.
      applyFormat(state(h).format, *f);
      cc::invalidate(h);
      return TRUE;
    }
    case EM_GETCHARFORMAT: {
      auto* f = reinterpret_cast<CHARFORMATA*>(l);
      if (!f || f->cbSize < sizeof(CHARFORMATA)) return 0;
      *f = state(h).format;
      f->cbSize = sizeof(CHARFORMATA);
      return static_cast<LRESULT>(f->dwMask);
    }
    case EM_FORMATRANGE:
      return formatRange(h, state(h), w != 0, reinterpret_cast<const FORMATRANGE*>(l));
    case EM_SETEVENTMASK: {
      RichEdit& s = state(h);
      DWORD old = s.eventMask;
      s.eventMask = static_cast<DWORD>(l);
      return old;
    }
    case EM_GETEVENTMASK:
      return state(h).eventMask;
    case EM_EXLIMITTEXT:
      state(h).limit = l > 0 ? static_cast<LONG>(l) : 65536;
      return 0;
    case EM_SETBKGNDCOLOR: {
      RichEdit& s = state(h);
      COLORREF old = s.back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.back;
      s.back = w ? CLR_DEFAULT : static_cast<COLORREF>(l);
      return static_cast<LRESULT>(old);
    }
    case EM_SETTARGETDEVICE:
    case EM_DISPLAYBAND:
    case EM_REQUESTRESIZE:
      return TRUE;
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
