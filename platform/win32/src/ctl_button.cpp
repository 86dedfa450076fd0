// Push, check, radio and group buttons, owner-drawn buttons and buttons
// with an icon or bitmap.
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control_look.h"
#include "control_procs.h"
#include "ctl_state.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {

namespace {

// Holds the state of a button window beyond its style bits and turns window messages into presses,
// check changes, painting and parent notifications. buttonProc looks up the state by window handle
// and reads the button type from the style afresh for every message. Mouse and Space input go
// through setPushed, and a completed press ends in click, which updates the checks and then sends
// BN_CLICKED. Painting branches on the type in paintInto. The press flags must be cleared before
// capture is released, because WM_CAPTURECHANGED comes back into the same procedure.
struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed (BST_PUSHED)
  bool focus = false;
  bool tracking = false;  // the left button went down on it
  bool spaceDown = false;
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_ICON;
};

StateMap<Button>& buttons() {
  static StateMap<Button> m;
  return m;
}

DWORD typeOf(HWND h) { return styleOf(h) & BS_TYPEMASK; }

// Types are numbers under BS_TYPEMASK, not separate bits: BS_3STATE is 5 and BS_RADIOBUTTON 4, so
// they have to be compared whole.
bool isCheckType(DWORD t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool isRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Draws an owner-drawn button now, through the parent's WM_DRAWITEM.
void drawOwner(HWND h, Button& b, HDC dc, UINT action) {
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_BUTTON;
  di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
  di.itemID = 0;
  di.itemAction = action;
  // The parent draws from these bits alone, so pressed, focus, disabled and checked are gathered
  // afresh for every WM_DRAWITEM.
  di.itemState = (b.pushed ? ODS_SELECTED : 0u) | (b.focus ? ODS_FOCUS : 0u) |
                 (IsWindowEnabled(h) ? 0u : ODS_DISABLED) | (b.check == BST_CHECKED ? ODS_CHECKED : 0u);
  di.hwndItem = h;
  di.hDC = dc;
  GetClientRect(h, &di.rcItem);
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

// The picture or text of a push button or the label of a check box / radio
// button, inside `area`.
void drawContent(HWND h, Button& b, HDC dc, RECT area, UINT format, bool dcColour) {
  DWORD style = styleOf(h);
  bool enabled = IsWindowEnabled(h);
  // A picture needs both the style bit and a stored handle of the matching kind; otherwise the
  // window text is drawn. Centring example: a 32-pixel icon in an area from 10 to 74 starts at (10
  // + 74 - 32) / 2 = 26.
  if ((style & BS_ICON) && b.image && b.imageType == IMAGE_ICON) {
    SIZE s = look::iconSize(static_cast<HICON>(b.image));
    look::drawIcon(dc, static_cast<HICON>(b.image), (area.left + area.right - s.cx) / 2,
                   (area.top + area.bottom - s.cy) / 2);
    return;
  }
  if ((style & BS_BITMAP) && b.image && b.imageType == IMAGE_BITMAP) {
    SIZE s = look::bitmapSize(static_cast<HBITMAP>(b.image));
    look::drawBitmap(dc, static_cast<HBITMAP>(b.image), (area.left + area.right - s.cx) / 2,
                     (area.top + area.bottom - s.cy) / 2, &area);
    return;
  }
  std::string text = look::windowText(h);
  // DT_SINGLELINE has to go, since DrawText would otherwise keep the text on one line despite
  // DT_WORDBREAK.
  if (style & BS_MULTILINE) format = (format & ~DT_SINGLELINE) | DT_WORDBREAK;
  if (dcColour) look::drawTextInDcColour(dc, text, area, format, b.font, !enabled);
  else look::drawText(dc, text, area, format, b.font, !enabled);
}

// BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask too. With neither bit set
// the caller's fallback applies: centred for push faces, left for check and radio labels.
UINT horizontalFormat(DWORD style, UINT fallback) {
  switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
  }
}

void paintPush(HWND h, Button& b, HDC dc, const RECT& client) {
  DWORD style = styleOf(h);
  // A checked push-like check box or radio button stays down after the mouse is released.
  bool pressed = b.pushed || ((style & BS_PUSHLIKE) && b.check == BST_CHECKED);
  // The returned brush is not needed, as drawPushFace paints the face itself; the parent is still
  // asked.
  look::controlColours(h, dc, WM_CTLCOLORBTN);
  // The returned area is already shifted while pressed, so label and focus rectangle move with the
  // face.
  RECT inner = look::drawPushFace(dc, client, pressed, typeOf(h) == BS_DEFPUSHBUTTON);
  RECT content = inner;
  InflateRect(&content, -2, -1);
  drawContent(h, b, dc, content, horizontalFormat(style, DT_CENTER) | DT_VCENTER | DT_SINGLELINE, false);
  if (b.focus) {
    RECT f = inner;
    InflateRect(&f, -1, -1);
    look::drawFocus(dc, f);
  }
}

void paintMarked(HWND h, Button& b, HDC dc, const RECT& client, bool radio) {
  DWORD style = styleOf(h);
  HBRUSH brush = look::controlColours(h, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, brush);
  if (style & BS_PUSHLIKE) {
    paintPush(h, b, dc, client);
    return;
  }
  // With BS_LEFTTEXT the mark sits at the right edge. In a client 100 wide the mark covers 87 to
  // 100 and the text ends at 83; without the style the mark covers 0 to 13 and the text starts at
  // 17.
  bool right = (style & BS_LEFTTEXT) != 0;
  int y = (client.top + client.bottom - look::kMarkSize) / 2;
  if (style & BS_TOP) y = client.top;
  int x = right ? client.right - look::kMarkSize : client.left;
  RECT mark{x, y, x + look::kMarkSize, y + look::kMarkSize};
  bool enabled = IsWindowEnabled(h);
  if (radio) look::drawRadioMark(dc, mark, b.check == BST_CHECKED, b.pushed, !enabled);
  else look::drawCheckMark(dc, mark, b.check, b.pushed, !enabled);
  RECT text = client;
  if (right) text.right = mark.left - 4;
  else text.left = mark.right + 4;
  drawContent(h, b, dc, text, horizontalFormat(style, DT_LEFT) | DT_VCENTER | DT_SINGLELINE, true);
  if (b.focus) {
    std::string label = look::windowText(h);
    // Limited to the room beside the mark, so a long label does not push the focus rectangle past
    // the text area. A 50-pixel label starting at 17 gets a rectangle from 16 to 68.
    int width = std::min<int>(look::textWidth(b.font, label), text.right - text.left);
    int height = look::lineHeight(b.font);
    int top = (client.top + client.bottom - height) / 2;
    RECT f{text.left - 1, top - 1, text.left + width + 1, top + height + 1};
    look::drawFocus(dc, f);
  }
}

void paintGroup(HWND h, Button& b, HDC dc, const RECT& client) {
  HBRUSH brush = look::controlColours(h, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, brush);
  int height = look::lineHeight(b.font);
  RECT frame = client;
  // The top edge runs through the middle of the caption line: with a line height of 13 it lies 6
  // pixels down.
  frame.top += height / 2;
  look::drawFrame(dc, frame, look::Frame::Etched);
  std::string text = look::windowText(h);
  if (text.empty()) return;
  int width = look::textWidth(b.font, text);
  // Two pixels of gap on either side of the caption: a 50-pixel text in a client starting at 0
  // gives a label from 8 to 62, with the text at 10. The right end stays clear of the frame's
  // corner.
  RECT label{client.left + 8, client.top, std::min<LONG>(client.left + 8 + width + 4, client.right - 2),
             client.top + height};
  // Wipes out the piece of frame behind the caption, so this must come after drawFrame and before
  // the text.
  FillRect(dc, &label, brush);
  label.left += 2;
  look::drawTextInDcColour(dc, text, label, DT_LEFT | DT_TOP | DT_SINGLELINE, b.font, !IsWindowEnabled(h));
}

void paintInto(HWND h, Button& b, HDC dc) {
  RECT client{};
  GetClientRect(h, &client);
  DWORD t = typeOf(h);
  if (t == BS_OWNERDRAW) drawOwner(h, b, dc, ODA_DRAWENTIRE);
  else if (t == BS_GROUPBOX) paintGroup(h, b, dc, client);
  else if (isCheckType(t)) paintMarked(h, b, dc, client, false);
  else if (isRadioType(t)) paintMarked(h, b, dc, client, true);
  else paintPush(h, b, dc, client);
}

// A change of look: owner-drawn buttons are told at once what changed;
// the others are drawn again at the next paint.
void changed(HWND h, Button& b, UINT ownerAction) {
  if (typeOf(h) == BS_OWNERDRAW && IsWindowVisible(h)) {
    HDC dc = GetDC(h);
    if (dc) {
      drawOwner(h, b, dc, ownerAction);
      ReleaseDC(h, dc);
    }
    // The parent has just drawn the new state, so no WM_PAINT is needed for it.
    ValidateRect(h, nullptr);
    return;
  }
  InvalidateRect(h, nullptr, FALSE);
}

// Types without a check ignore the call. BST_INDETERMINATE on a two-state button and values above
// it become BST_CHECKED, and an unchanged value causes no repaint. The parent is not notified from
// here.
void setCheck(HWND h, Button& b, UINT check) {
  DWORD t = typeOf(h);
  if (!isCheckType(t) && !isRadioType(t)) return;
  if (check == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (b.check == check) return;
  b.check = check;
  InvalidateRect(h, nullptr, FALSE);
}

// The siblings of `h` in its WS_GROUP group, in dialog order.
std::vector<HWND> groupOf(HWND h) {
  HWND first = h;
  // Walks back to the nearest window with WS_GROUP, which may be h itself, or to the first sibling
  // if none has it.
  for (HWND p = h; p; p = GetWindow(p, GW_HWNDPREV)) {
    first = p;
    if (styleOf(p) & WS_GROUP) break;
  }
  std::vector<HWND> out;
  for (HWND p = first; p; p = GetWindow(p, GW_HWNDNEXT)) {
    // The first window carries WS_GROUP itself and must not end the walk. With A (WS_GROUP), B, C,
    // D (WS_GROUP), asking for C gives A, B, C.
    if (p != first && (styleOf(p) & WS_GROUP)) break;
    out.push_back(p);
    if (out.size() > 4096) break;
  }
  return out;
}

// What a click does: automatic buttons change their check, then the parent
// hears BN_CLICKED.
void click(HWND h) {
  auto bp = buttons().get(h);
  Button& b = *bp;
  DWORD t = typeOf(h);
  if (t == BS_AUTOCHECKBOX) setCheck(h, b, b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  else if (t == BS_AUTO3STATE) setCheck(h, b, (b.check + 1) % 3);
  else if (t == BS_AUTORADIOBUTTON) {
    setCheck(h, b, BST_CHECKED);
    for (HWND other : groupOf(h)) {
      if (other == h) continue;
      char cls[16] = {};
      GetClassNameA(other, cls, sizeof cls);
      // The type bits mean something else in other window classes, so the class is tested first. A
      // longer class name is cut to 15 characters and still cannot match.
      if (strcasecmp(cls, "BUTTON") != 0) continue;
      // Plain BS_RADIOBUTTON siblings keep their check; their owner manages them.
      if ((GetWindowLongA(other, GWL_STYLE) & BS_TYPEMASK) != static_cast<LONG>(BS_AUTORADIOBUTTON)) continue;
      SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
  // Comes last so that the parent's handler reads the new checks. The handler may destroy the
  // window, so callers do nothing with it after click returns.
  look::notifyParent(h, BN_CLICKED);
}

void setPushed(HWND h, Button& b, bool pushed) {
  // Mouse moves call this repeatedly; without the test an owner-drawn button would be redrawn on
  // every move.
  if (b.pushed == pushed) return;
  b.pushed = pushed;
  changed(h, b, ODA_SELECT);
}

// The dialog manager uses these codes to move the default button and to handle radio groups.
// Owner-drawn buttons and check boxes report plain DLGC_BUTTON.
LRESULT dlgCode(HWND h) {
  switch (typeOf(h)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

}  // namespace

LRESULT buttonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Handled before the state lookup below, so that the entry is dropped and not fetched again for
  // a dying window.
  if (m == WM_NCDESTROY) {
    buttons().drop(h);
    return DefWindowProcA(h, m, w, l);
  }
  auto bp = buttons().get(h);
  Button& b = *bp;
  DWORD t = typeOf(h);
  // A group box lets the mouse through to the controls it frames.
  if (t == BS_GROUPBOX && look::passMouseThrough(h, m, w, l)) return 0;
  switch (m) {
    case WM_GETDLGCODE: return dlgCode(h);
    case BM_GETCHECK: return (isCheckType(t) || isRadioType(t)) ? b.check : BST_UNCHECKED;
    case BM_SETCHECK: setCheck(h, b, static_cast<UINT>(w)); return 0;
    case BM_GETSTATE:
      // The check takes the low two bits, with BST_PUSHED (4) and BST_FOCUS (8) above them:
      // checked, pressed and focused gives 1 + 4 + 8 = 13.
      return ((isCheckType(t) || isRadioType(t)) ? b.check : 0u) | (b.pushed ? BST_PUSHED : 0u) |
             (b.focus ? BST_FOCUS : 0u);
    case BM_SETSTATE: setPushed(h, b, w != 0); return 0;
    case BM_SETSTYLE: {
      DWORD style = styleOf(h);
      // Replaces the low word, which holds the button styles, and keeps the window styles above
      // it: 0x50010001 with w = 0 becomes 0x50010000, a default button turned into a plain one.
      DWORD next = (style & ~0xFFFFu) | (static_cast<DWORD>(w) & 0xFFFFu);
      if (next != style) SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(next));
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(h) && t != BS_GROUPBOX) click(h);
      return 0;
    case BM_SETIMAGE: {
      if (w != IMAGE_ICON && w != IMAGE_BITMAP) return 0;
      // One slot serves both kinds, and the previous handle is returned if it was of the same
      // kind. Handles are never deleted here; they stay the caller's.
      HANDLE old = b.imageType == w ? b.image : nullptr;
      b.image = reinterpret_cast<HANDLE>(l);
      b.imageType = static_cast<UINT>(w);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return b.imageType == w ? reinterpret_cast<LRESULT>(b.image) : 0;
    case WM_SETFONT:
      b.font = reinterpret_cast<HFONT>(w);
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b.font);
    case WM_SETTEXT: {
      if (look::holdsText(h, l)) return TRUE;
      LRESULT r = DefWindowProcA(h, m, w, l);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      if (!w) {
        // Disabling abandons a press without a click. With tracking cleared first, the
        // WM_CAPTURECHANGED from ReleaseCapture finds nothing to do.
        b.tracking = b.spaceDown = false;
        b.pushed = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    // Claims the erase as done, since painting covers the background and a separate erase would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: look::paintWindow(h, [&](HDC dc) { paintInto(h, b, dc); }); return 0;
    case WM_SETFOCUS:
      b.focus = true;
      changed(h, b, ODA_FOCUS);
      if (styleOf(h) & BS_NOTIFY) look::notifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b.focus = false;
      if (b.spaceDown || b.tracking) {
        b.spaceDown = b.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        // Set directly, not through setPushed, because the changed call below redraws anyway.
        b.pushed = false;
      }
      changed(h, b, ODA_FOCUS);
      if (styleOf(h) & BS_NOTIFY) look::notifyParent(h, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (t == BS_GROUPBOX) return 0;
      // No press is started here, so the WM_LBUTTONUP that follows finds tracking off and sends no
      // second BN_CLICKED. Other buttons treat the double click as another press.
      if ((isRadioType(t) || t == BS_OWNERDRAW) && (styleOf(h) & BS_NOTIFY)) {
        look::notifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (t == BS_GROUPBOX) return 0;
      if (GetFocus() != h) SetFocus(h);
      b.tracking = true;
      // Capture keeps moves and the release coming when the pointer leaves the button.
      SetCapture(h);
      setPushed(h, b, true);
      return 0;
    case WM_MOUSEMOVE:
      if (b.tracking) {
        RECT r{};
        GetClientRect(h, &r);
        // The coordinates are signed: under capture, a point left of or above the button is
        // negative.
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // Dragging off lifts the button and dragging back presses it again; tracking stays on
        // throughout.
        setPushed(h, b, PtInRect(&r, p) != 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b.tracking) return 0;
      b.tracking = false;
      RECT r{};
      GetClientRect(h, &r);
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      bool inside = PtInRect(&r, p) != 0;
      setPushed(h, b, false);
      if (GetCapture() == h) ReleaseCapture();
      // setPushed can send WM_DRAWITEM to the parent, whose handler may have destroyed the window
      // by now.
      if (inside && IsWindow(h)) click(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture ends the press without a click.
      if (b.tracking) {
        b.tracking = false;
        setPushed(h, b, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (w == VK_SPACE && t != BS_GROUPBOX) {
        // A held key repeats WM_KEYDOWN; the first one alone starts the press.
        if (!b.spaceDown) {
          b.spaceDown = true;
          setPushed(h, b, true);
        }
        return 0;
      }
      return DefWindowProcA(h, m, w, l);
    case WM_KEYUP:
      // If focus was lost while Space was down, spaceDown is already false and the release does
      // not click.
      if (w == VK_SPACE && b.spaceDown) {
        b.spaceDown = false;
        setPushed(h, b, false);
        click(h);
        return 0;
      }
      return DefWindowProcA(h, m, w, l);
    case WM_CHAR:
      return 0;
    default: return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace vistrel::win32::ctl
