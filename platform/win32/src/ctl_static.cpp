// Static controls: text, icons and bitmaps, filled rectangles and frames.
#include <cstdlib>
#include <string>

#include "control_look.h"
#include "control_procs.h"
#include "ctl_state.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {

namespace {

// One record per static control. The image is a bitmap when imageType is IMAGE_BITMAP and is
// otherwise handled as an icon, cursors included, so the two fields must change together; setImage
// does that.
struct Static {
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

StateMap<Static>& statics() {
  static StateMap<Static> m;
  return m;
}

// The type is a number held in the low style bits, not a set of flags, so it has to be masked and
// compared whole.
DWORD typeOf(HWND h) { return styleOf(h) & SS_TYPEMASK; }

// A resource name as a template gives it: "#1000" stands for id 1000.
LPCSTR resourceName(const std::string& text) {
  // The result is either an id packed into a pointer or a pointer into text, so the string must
  // outlive its use. "#12a", "#0" and "#70000" fail the checks and are taken as names: the whole
  // rest must be digits and the id must fit 16 bits.
  if (text.size() > 1 && text[0] == '#') {
    char* end = nullptr;
    long id = std::strtol(text.c_str() + 1, &end, 10);
    if (end && !*end && id > 0 && id < 0x10000) return MAKEINTRESOURCEA(id);
  }
  return text.c_str();
}

UINT textFormat(DWORD style) {
  UINT f = DT_EXPANDTABS;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: f |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: f |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: f |= DT_LEFT | DT_SINGLELINE; break;
    // Left-aligned text, and any type not listed above, wraps at words.
    default: f |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
  // DrawText centres vertically only on a single line, so word wrapping has to go when
  // SS_CENTERIMAGE is set.
  if (style & SS_CENTERIMAGE) f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // The ellipsis styles share a two-bit field, and the word style sets both bits. Testing single
  // bits would confuse it with the other two.
  if ((style & SS_ELLIPSISMASK) == SS_ENDELLIPSIS) f |= DT_END_ELLIPSIS;
  else if ((style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS) f |= DT_PATH_ELLIPSIS;
  else if ((style & SS_ELLIPSISMASK) == SS_WORDELLIPSIS) f |= DT_WORD_ELLIPSIS;
  return f;
}

void paint(HWND h, Static& s, HDC dc) {
  RECT client{};
  GetClientRect(h, &client);
  DWORD style = styleOf(h);
  DWORD type = style & SS_TYPEMASK;
  bool enabled = IsWindowEnabled(h);
  // These types draw themselves completely and return, so the parent is asked for colours only for
  // text and pictures further down.
  switch (type) {
    case SS_BLACKRECT: look::fillColour(dc, client, COLOR_3DDKSHADOW); return;
    case SS_GRAYRECT: look::fillColour(dc, client, COLOR_3DSHADOW); return;
    case SS_WHITERECT: look::fillColour(dc, client, COLOR_3DHIGHLIGHT); return;
    case SS_BLACKFRAME: FrameRect(dc, &client, look::sysBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(dc, &client, look::sysBrush(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &client, look::sysBrush(COLOR_3DHIGHLIGHT)); return;
    case SS_ETCHEDFRAME: look::drawFrame(dc, client, look::Frame::Etched); return;
    case SS_ETCHEDHORZ: {
      // The etched line is two pixels thick at the top of the control, however tall the control
      // is.
      RECT line{client.left, client.top, client.right, client.top + 2};
      look::drawFrame(dc, line, look::Frame::Etched);
      return;
    }
    case SS_ETCHEDVERT: {
      RECT line{client.left, client.top, client.left + 2, client.bottom};
      look::drawFrame(dc, line, look::Frame::Etched);
      return;
    }
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT di{};
      di.CtlType = ODT_STATIC;
      di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = enabled ? 0u : ODS_DISABLED;
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = client;
      // Must be sent, not posted: the structure lives on this stack frame and the DC is good only
      // during the paint.
      if (HWND parent = GetParent(h)) SendMessageA(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      return;
    }
    default: break;
  }
  // Comes before the text, because the parent may set the text colours in this DC as well as
  // choose the brush.
  HBRUSH brush = look::controlColours(h, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, brush);
  RECT inner = client;
  if (style & SS_SUNKEN) inner = look::drawFrame(dc, client, look::Frame::SunkenThin);
  if (type == SS_ICON || type == SS_BITMAP) {
    // A picture control without a picture shows just its background and frame; its window text is
    // not drawn in its place.
    if (!s.image) return;
    SIZE size = s.imageType == IMAGE_BITMAP ? look::bitmapSize(static_cast<HBITMAP>(s.image))
                                            : look::iconSize(static_cast<HICON>(s.image));
    int x = inner.left, y = inner.top;
    if (style & SS_CENTERIMAGE) {
      // A 32-pixel picture in a 100-pixel width starts at 34. One of 120 pixels starts at -10, so
      // it overhangs both sides equally.
      x = (inner.left + inner.right - size.cx) / 2;
      y = (inner.top + inner.bottom - size.cy) / 2;
    }
    if (s.imageType == IMAGE_BITMAP) look::drawBitmap(dc, static_cast<HBITMAP>(s.image), x, y, &inner);
    else look::drawIcon(dc, static_cast<HICON>(s.image), x, y);
    return;
  }
  look::drawTextInDcColour(dc, look::windowText(h), inner, textFormat(style), s.font, !enabled);
}

// Sizes an image control to its picture, as the control does unless told
// not to.
void fitToImage(HWND h, Static& s) {
  DWORD style = styleOf(h);
  if (!s.image || (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL))) return;
  SIZE size = s.imageType == IMAGE_BITMAP ? look::bitmapSize(static_cast<HBITMAP>(s.image))
                                          : look::iconSize(static_cast<HICON>(s.image));
  // A picture whose size can't be found would otherwise collapse the control to nothing. The top
  // left corner stays where it is.
  if (size.cx > 0 && size.cy > 0)
    SetWindowPos(h, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HANDLE setImage(HWND h, Static& s, UINT type, HANDLE image) {
  // The old handle goes back to the caller and is not destroyed here. The new one is stored before
  // fitToImage, which measures what the record holds. A null image clears the picture and leaves
  // the control's size alone.
  HANDLE old = s.image;
  s.image = image;
  s.imageType = type;
  fitToImage(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

}  // namespace

LRESULT staticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCDESTROY) {
    statics().drop(h);
    return DefWindowProcA(h, m, w, l);
  }
  auto sp = statics().get(h);
  Static& s = *sp;
  // Without SS_NOTIFY the control takes no part in mouse input, so such messages are offered
  // elsewhere before the switch sees them.
  if (!(styleOf(h) & SS_NOTIFY) && look::passMouseThrough(h, m, w, l)) return 0;
  switch (m) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
      DWORD type = typeOf(h);
      // For picture types the window text given at creation names a resource. If loading fails,
      // the control is still created, with no picture.
      if (cs && cs->lpszName && *cs->lpszName && (type == SS_BITMAP || type == SS_ICON)) {
        // This copy keeps the pointer from resourceName valid during the load.
        std::string name = cs->lpszName;
        if (type == SS_BITMAP) {
          if (HBITMAP b = LoadBitmapA(cs->hInstance, resourceName(name))) setImage(h, s, IMAGE_BITMAP, b);
        } else if (HICON i = LoadIconA(cs->hInstance, resourceName(name))) {
          setImage(h, s, IMAGE_ICON, i);
        }
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE:
      if (w != IMAGE_BITMAP && w != IMAGE_ICON && w != IMAGE_CURSOR) return 0;
      return reinterpret_cast<LRESULT>(setImage(h, s, static_cast<UINT>(w), reinterpret_cast<HANDLE>(l)));
    // Asking for a type other than the stored one gives null, so a caller never gets an icon
    // handle in place of a bitmap.
    case STM_GETIMAGE: return s.imageType == w ? reinterpret_cast<LRESULT>(s.image) : 0;
    case STM_SETICON: return reinterpret_cast<LRESULT>(setImage(h, s, IMAGE_ICON, reinterpret_cast<HANDLE>(w)));
    case STM_GETICON: return s.imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s.image) : 0;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(w);
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
      // When this holds, the message succeeds without storing the text or redrawing, which spares
      // a repaint.
      if (look::holdsText(h, l)) return TRUE;
      LRESULT r = DefWindowProcA(h, m, w, l);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: look::paintWindow(h, [&](HDC dc) { paint(h, s, dc); }); return 0;
    case WM_LBUTTONDOWN:
      if (styleOf(h) & SS_NOTIFY) look::notifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (styleOf(h) & SS_NOTIFY) look::notifyParent(h, STN_DBLCLK);
      return 0;
    case WM_NCHITTEST:
      // HTTRANSPARENT makes the system look for a window underneath, so clicks on a plain label
      // reach what lies behind it.
      return (styleOf(h) & SS_NOTIFY) ? DefWindowProcA(h, m, w, l) : HTTRANSPARENT;
    default: return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace vistrel::win32::ctl
