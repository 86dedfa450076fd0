// Tool bar: a row of buttons showing images of one bitmap strip. A click on
// an enabled button sends WM_COMMAND with the button's command id to the
// parent (BN_CLICKED, the tool bar's handle); check buttons toggle, and a
// check in a group (TBSTYLE_CHECKGROUP) clears the others of that group.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {
namespace {

// One entry of the row. In a BTNS_SEP entry, image is not a picture index but the width of the gap
// in pixels, and 0 or less stands for kSeparator. Ids need not be unique: a lookup by id takes the
// first entry that matches and is not a separator.
struct Button {
  int image = 0;
  int id = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = BTNS_BUTTON;
  DWORD_PTR data = 0;
  // Kept as the caller gave it and handed back by TB_GETBUTTON; paint draws images only.
  INT_PTR string = 0;
};

// State of one tool bar window, held in gBars. Button rectangles are not stored: buttonRect works
// them out from the row and the sizes each time, so a change to either needs no layout step, just
// a repaint.
struct Toolbar {
  std::vector<Button> buttons;
  HIMAGELIST images = nullptr;
  // True only while images is a list that addBitmap made. A list set with TB_SETIMAGELIST belongs
  // to the caller and must not be destroyed here.
  bool ownImages = false;
  // Set once the caller has chosen a size with TB_SETBITMAPSIZE; addBitmap then leaves bitmapCx
  // and bitmapCy alone.
  bool bitmapSizeSet = false;
  int bitmapCx = 16, bitmapCy = 15;
  int buttonCx = 0, buttonCy = 0;  // 0: from the bitmap size
  UINT structSize = sizeof(TBBUTTON);
  // Null means the window's parent, looked up anew for each command by target.
  HWND notifyTo = nullptr;
  HWND toolTips = nullptr;
  // Index of the button the mouse went down on, or -1. The row can change while the mouse is held,
  // so the mouse handlers compare it with count before they use it.
  int pressed = -1;
  // Whether the mouse is over the pressed button at the moment. A release sends the command only
  // if this is true.
  bool pressedIn = false;
};
cc::StateMap<Toolbar> gBars;

constexpr int kSeparator = 8;
constexpr int kIndent = 2;  // space before the first button and above the row

// The 7 extra pixels leave room for the frame and the shift of a pressed image. With the default
// 16 by 15 picture a button is 23 wide and 22 high.
int buttonW(const Toolbar& s) { return s.buttonCx > 0 ? s.buttonCx : s.bitmapCx + 7; }
int buttonH(const Toolbar& s) { return s.buttonCy > 0 ? s.buttonCy : s.bitmapCy + 7; }
int count(const Toolbar& s) { return static_cast<int>(s.buttons.size()); }

// Adds up the widths of the entries before index, so each call costs time in proportion to index.
// The caller must pass a valid index. With 23-pixel buttons and a default separator between two of
// them, the spans are 2 to 25, 25 to 33 and 33 to 56.
RECT buttonRect(const Toolbar& s, int index) {
  int x = kIndent;
  for (int i = 0; i < index; ++i) {
    const Button& b = s.buttons[static_cast<size_t>(i)];
    if (b.state & TBSTATE_HIDDEN) continue;
    x += (b.style & BTNS_SEP) ? (b.image > 0 ? b.image : kSeparator) : buttonW(s);
  }
  const Button& b = s.buttons[static_cast<size_t>(index)];
  // A hidden entry gets an empty rectangle at the place where it would stand, and the next visible
  // one starts at the same x.
  int w = (b.state & TBSTATE_HIDDEN) ? 0 : (b.style & BTNS_SEP) ? (b.image > 0 ? b.image : kSeparator) : buttonW(s);
  return RECT{x, kIndent, x + w, kIndent + buttonH(s)};
}

// Separators are passed over because their id may equal that of a real button. The result is a
// position in the whole row, separators and hidden buttons counted.
int indexOf(const Toolbar& s, WPARAM id) {
  for (int i = 0; i < count(s); ++i)
    if (s.buttons[static_cast<size_t>(i)].id == static_cast<int>(id) &&
        !(s.buttons[static_cast<size_t>(i)].style & BTNS_SEP))
      return i;
  return -1;
}

// Finds the button under a client point, or -1. Disabled buttons are returned too, so the caller
// has to test TBSTATE_ENABLED itself.
int hit(const Toolbar& s, int x, int y) {
  for (int i = 0; i < count(s); ++i) {
    const Button& b = s.buttons[static_cast<size_t>(i)];
    if ((b.style & BTNS_SEP) || (b.state & TBSTATE_HIDDEN)) continue;
    if (cc::inRect(buttonRect(s, i), x, y)) return i;
  }
  return -1;
}

// The buttons of the check group `index` belongs to: the run of
// TBSTYLE_CHECKGROUP buttons around it, up to separators or other buttons.
void groupRange(const Toolbar& s, int index, int& first, int& last) {
  auto inGroup = [&](int i) {
    const Button& b = s.buttons[static_cast<size_t>(i)];
    // BTNS_CHECKGROUP is two bits, BTNS_CHECK and BTNS_GROUP. Testing for a nonzero result would
    // also take in a plain check button, so the whole mask is compared.
    return (b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP;
  };
  // The button at index is taken as a member without a test; check calls this only for a button of
  // a group.
  first = last = index;
  while (first > 0 && inGroup(first - 1)) --first;
  while (last + 1 < count(s) && inGroup(last + 1)) ++last;
}

// Single place where a click and TB_CHECKBUTTON change the checked bit, so that checking one
// button of a group releases the rest. Unchecking touches just the one button, which can leave a
// group with none checked.
void check(HWND h, Toolbar& s, int index, bool on) {
  Button& b = s.buttons[static_cast<size_t>(index)];
  if (on && (b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
    int first = 0, last = 0;
    groupRange(s, index, first, last);
    // Clears the whole run, the button itself included; its own bit is set again right after the
    // loop.
    for (int i = first; i <= last; ++i) s.buttons[static_cast<size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
  }
  if (on) b.state |= TBSTATE_CHECKED;
  else b.state &= static_cast<BYTE>(~TBSTATE_CHECKED);
  cc::invalidate(h);
}

HWND target(HWND h, const Toolbar& s) { return s.notifyTo ? s.notifyTo : GetParent(h); }

// Adds a strip to the image list and returns the index of its first picture, or -1 on failure. The
// first strip also creates the list, which fixes the picture size for the strips that follow.
int addBitmap(HWND h, Toolbar& s, int images, const TBADDBITMAP* add) {
  if (!add) return -1;
  HBITMAP bitmap = nullptr;
  bool owned = false;
  if (add->hInst == nullptr) {
    // With no module, nID holds a bitmap handle instead of a resource id. That bitmap remains the
    // caller's, so owned stays false.
    bitmap = reinterpret_cast<HBITMAP>(add->nID);
  } else {
    bitmap = LoadBitmapA(add->hInst, MAKEINTRESOURCEA(add->nID));
    owned = true;
  }
  if (!bitmap) return -1;
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  if (!s.images) {
    // A strip of `images` pictures sets the picture size unless one was set.
    if (!s.bitmapSizeSet && images > 0 && bm.bmWidth % images == 0 && bm.bmWidth / images > 0) {
      // A strip 128 wide with 8 pictures gives 16. A strip 100 wide said to hold 3 does not divide
      // evenly, so the size in force is kept.
      s.bitmapCx = bm.bmWidth / images;
      s.bitmapCy = bm.bmHeight;
    }
    // The count may be 0 or negative as it comes straight from the message, hence the floor of 1
    // for the initial capacity.
    s.images = ImageList_Create(s.bitmapCx, s.bitmapCy, ILC_COLOR32 | ILC_MASK, std::max(images, 1), 4);
    s.ownImages = true;
  }
  // The light grey of tool bar bitmaps shows the button face.
  int first = ImageList_AddMasked(s.images, bitmap, RGB(192, 192, 192));
  // The image list holds its own copy of the pixels, so a bitmap loaded here can be deleted at
  // once.
  if (owned) DeleteObject(bitmap);
  cc::invalidate(h);
  return first;
}

Button fromRecord(const TBBUTTON& r) {
  Button b;
  b.image = r.iBitmap;
  b.id = r.idCommand;
  b.state = r.fsState;
  b.style = r.fsStyle;
  b.data = r.dwData;
  b.string = r.iString;
  return b;
}

// Fits the bar to the width of the parent's client area and to one row of buttons. It runs on
// creation and on TB_AUTOSIZE, so a parent that changes size has to send that message for the bar
// to follow.
void autoSize(HWND h, Toolbar& s) {
  DWORD style = cc::styleOf(h);
  HWND parent = GetParent(h);
  if (!parent || (style & CCS_NORESIZE)) return;
  RECT pc{};
  GetClientRect(parent, &pc);
  // One indent above the row and one below: default buttons give 22 + 4 = 26 pixels.
  int height = buttonH(s) + 2 * kIndent;
  if (style & CCS_NOPARENTALIGN) {
    RECT me{};
    GetWindowRect(h, &me);
    // CCS_NOPARENTALIGN gives up the docking but not the sizing: SWP_NOMOVE keeps the position,
    // while width and height are still set.
    SetWindowPos(h, nullptr, 0, 0, pc.right, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // CCS_BOTTOM shares its bits with CCS_TOP and CCS_NOMOVEY, so only a match of the full mask
  // means the bottom edge.
  int y = (style & CCS_BOTTOM) == CCS_BOTTOM ? pc.bottom - height : 0;
  SetWindowPos(h, nullptr, 0, y, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Draws the entire client area, background included, into the buffer; this is why WM_ERASEBKGND
// can report its work as done.
void paint(HWND h, Toolbar& s) {
  cc::PaintBuffer pb(h);
  HDC dc = pb.dc;
  look::fillFace(dc, pb.rect());
  DWORD style = cc::styleOf(h);
  for (int i = 0; i < count(s); ++i) {
    const Button& b = s.buttons[static_cast<size_t>(i)];
    if (b.state & TBSTATE_HIDDEN) continue;
    RECT r = buttonRect(s, i);
    if (b.style & BTNS_SEP) {
      // A line two pixels wide in the middle of the gap: for a gap from 25 to 33 it runs from 28
      // to 30.
      RECT line{(r.left + r.right) / 2 - 1, r.top + 1, (r.left + r.right) / 2 + 1, r.bottom - 1};
      look::drawFrame(dc, line, look::Frame::SunkenThin);
      continue;
    }
    // A button held by the mouse looks down only while the mouse is over it. One that is pressed
    // or checked by its state looks down regardless.
    bool down = (s.pressed == i && s.pressedIn) || (b.state & (TBSTATE_PRESSED | TBSTATE_CHECKED));
    if (b.state & TBSTATE_CHECKED) look::fillColour(dc, r, COLOR_3DLIGHT);
    if (down) look::drawFrame(dc, r, look::Frame::SunkenThin);
    else if (!(style & TBSTYLE_FLAT)) look::drawFrame(dc, r, look::Frame::Raised);
    if (s.images && b.image >= 0 && b.image < ImageList_GetImageCount(s.images)) {
      // Centres the picture and moves it one pixel right and down when the button is down. A
      // 16-pixel picture in a 23-pixel button starts 3 pixels in, or 4 when down.
      int x = r.left + (r.right - r.left - s.bitmapCx) / 2 + (down ? 1 : 0);
      int y = r.top + (r.bottom - r.top - s.bitmapCy) / 2 + (down ? 1 : 0);
      // Disabling the whole tool bar window dims every image without touching the buttons' own
      // state bits.
      bool enabled = (b.state & TBSTATE_ENABLED) && IsWindowEnabled(h);
      ImageList_DrawEx(s.images, b.image, dc, x, y, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE),
                       ILD_TRANSPARENT | (enabled ? 0 : ILD_BLEND50));
    }
  }
}

// Common path of the messages that turn one state bit on or off by command id. An unknown id
// changes nothing and gives FALSE.
LRESULT stateFlag(HWND h, Toolbar& s, WPARAM id, BYTE flag, bool on) {
  int i = indexOf(s, id);
  if (i < 0) return FALSE;
  if (flag == TBSTATE_CHECKED) {
    // Goes through check and not the plain bit change below, since a button of a group must also
    // clear its neighbours.
    check(h, s, i, on);
    return TRUE;
  }
  Button& b = s.buttons[static_cast<size_t>(i)];
  if (on) b.state |= flag;
  else b.state &= static_cast<BYTE>(~flag);
  cc::invalidate(h);
  return TRUE;
}

// Returns the bit's own value when it is set, not 1, and -1 for an unknown id, so a caller must
// not compare the result with TRUE.
LRESULT hasFlag(const Toolbar& s, WPARAM id, BYTE flag) {
  int i = indexOf(s, id);
  if (i < 0) return -1;
  return (s.buttons[static_cast<size_t>(i)].state & flag) ? flag : 0;
}

}  // namespace

LRESULT toolbarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE:
      autoSize(h, *gBars.get(h));
      break;
    case WM_NCDESTROY: {
      Toolbar& s = *gBars.get(h);
      if (s.ownImages && s.images) ImageList_Destroy(s.images);
      gBars.drop(h);
      break;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, *gBars.get(h));
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a fast double click arrives as this message in place of WM_LBUTTONDOWN.
    // Handling both alike makes each press count.
    case WM_LBUTTONDBLCLK: {
      Toolbar& s = *gBars.get(h);
      int i = hit(s, GET_X_LPARAM(l), GET_Y_LPARAM(l));
      if (i < 0 || !(s.buttons[static_cast<size_t>(i)].state & TBSTATE_ENABLED)) return 0;
      s.pressed = i;
      s.pressedIn = true;
      // Capture brings the moves and the release here even when the mouse has left the window, so
      // a press always finds its end.
      SetCapture(h);
      cc::invalidate(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      Toolbar& s = *gBars.get(h);
      if (s.pressed < 0 || s.pressed >= count(s)) return 0;
      bool in = cc::inRect(buttonRect(s, s.pressed), GET_X_LPARAM(l), GET_Y_LPARAM(l));
      if (in != s.pressedIn) {
        s.pressedIn = in;
        cc::invalidate(h);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      Toolbar& s = *gBars.get(h);
      int i = s.pressed;
      bool in = s.pressedIn;
      // The press is copied and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to
      // this window straight away; that handler then finds nothing left to cancel.
      s.pressed = -1;
      s.pressedIn = false;
      if (GetCapture() == h) ReleaseCapture();
      cc::invalidate(h);
      if (i < 0 || i >= count(s) || !in) return 0;
      Button& b = s.buttons[static_cast<size_t>(i)];
      // The id is read before the message goes out, and the state is not touched after it: the
      // parent's handler may change the row or destroy the tool bar.
      int id = b.id;
      // The group test has to come first because a group button has the BTNS_CHECK bit as well. A
      // click on a checked group button leaves it checked, while a plain check button toggles.
      if ((b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) check(h, s, i, true);
      else if (b.style & BTNS_CHECK) check(h, s, i, !(b.state & TBSTATE_CHECKED));
      HWND to = target(h, s);
      if (to) SendMessageA(to, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
      return 0;
    }
    case WM_CAPTURECHANGED: {
      Toolbar& s = *gBars.get(h);
      // Another window took the capture during a press, so the press is dropped and no command is
      // sent.
      if (reinterpret_cast<HWND>(l) != h && s.pressed >= 0) {
        s.pressed = -1;
        cc::invalidate(h);
      }
      return 0;
    }
    case WM_SIZE:
      cc::invalidate(h);
      break;
    case TB_BUTTONSTRUCTSIZE:
      gBars.get(h)->structSize = static_cast<UINT>(w);
      return 0;
    case TB_ADDBITMAP:
      return addBitmap(h, *gBars.get(h), static_cast<int>(w), reinterpret_cast<const TBADDBITMAP*>(l));
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA: {
      Toolbar& s = *gBars.get(h);
      auto* rec = reinterpret_cast<const TBBUTTON*>(l);
      if (!rec) return FALSE;
      // Records are read with the size the caller announced.
      UINT size = s.structSize >= offsetof(TBBUTTON, dwData) ? s.structSize : sizeof(TBBUTTON);
      auto at = [&](size_t k) {
        TBBUTTON b{};
        std::memcpy(&b, reinterpret_cast<const unsigned char*>(rec) + k * size, std::min<size_t>(size, sizeof b));
        return b;
      };
      if (m == TB_INSERTBUTTONA) {
        // An index beyond the last button appends.
        int pos = std::clamp(static_cast<int>(w), 0, count(s));
        s.buttons.insert(s.buttons.begin() + pos, fromRecord(at(0)));
      } else {
        for (size_t k = 0; k < w; ++k) s.buttons.push_back(fromRecord(at(k)));
      }
      cc::invalidate(h);
      return TRUE;
    }
    case TB_DELETEBUTTON: {
      Toolbar& s = *gBars.get(h);
      if (w >= s.buttons.size()) return FALSE;
      s.buttons.erase(s.buttons.begin() + static_cast<std::ptrdiff_t>(w));
      cc::invalidate(h);
      return TRUE;
    }
    case TB_BUTTONCOUNT:
      return count(*gBars.get(h));
    case TB_GETBUTTON: {
      Toolbar& s = *gBars.get(h);
      auto* rec = reinterpret_cast<TBBUTTON*>(l);
      if (!rec || w >= s.buttons.size()) return FALSE;
      const Button& b = s.buttons[w];
      *rec = TBBUTTON{};
      rec->iBitmap = b.image;
      rec->idCommand = b.id;
      rec->fsState = b.state;
      rec->fsStyle = b.style;
      rec->dwData = b.data;
      rec->iString = b.string;
      return TRUE;
    }
    case TB_COMMANDTOINDEX:
      return indexOf(*gBars.get(h), w);
    case TB_CHECKBUTTON:
      return stateFlag(h, *gBars.get(h), w, TBSTATE_CHECKED, LOWORD(static_cast<DWORD_PTR>(l)) != 0);
    case TB_ENABLEBUTTON:
      return stateFlag(h, *gBars.get(h), w, TBSTATE_ENABLED, LOWORD(static_cast<DWORD_PTR>(l)) != 0);
    case TB_PRESSBUTTON:
      return stateFlag(h, *gBars.get(h), w, TBSTATE_PRESSED, LOWORD(static_cast<DWORD_PTR>(l)) != 0);
    case TB_HIDEBUTTON:
      return stateFlag(h, *gBars.get(h), w, TBSTATE_HIDDEN, LOWORD(static_cast<DWORD_PTR>(l)) != 0);
    case TB_INDETERMINATE:
      return stateFlag(h, *gBars.get(h), w, TBSTATE_INDETERMINATE, LOWORD(static_cast<DWORD_PTR>(l)) != 0);
    case TB_ISBUTTONCHECKED:
      return hasFlag(*gBars.get(h), w, TBSTATE_CHECKED);
    case TB_ISBUTTONENABLED:
      return hasFlag(*gBars.get(h), w, TBSTATE_ENABLED);
    case TB_ISBUTTONPRESSED:
      return hasFlag(*gBars.get(h), w, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
      return hasFlag(*gBars.get(h), w, TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE:
      return hasFlag(*gBars.get(h), w, TBSTATE_INDETERMINATE);
    case TB_SETSTATE: {
      Toolbar& s = *gBars.get(h);
      int i = indexOf(s, w);
      if (i < 0) return FALSE;
      s.buttons[static_cast<size_t>(i)].state = static_cast<BYTE>(LOWORD(static_cast<DWORD_PTR>(l)));
      cc::invalidate(h);
      return TRUE;
    }
    case TB_GETSTATE: {
      Toolbar& s = *gBars.get(h);
      int i = indexOf(s, w);
      return i < 0 ? -1 : s.buttons[static_cast<size_t>(i)].state;
    }
    case TB_AUTOSIZE:
      autoSize(h, *gBars.get(h));
      return 0;
    case TB_SETBUTTONSIZE: {
      Toolbar& s = *gBars.get(h);
      s.buttonCx = LOWORD(static_cast<DWORD_PTR>(l));
      s.buttonCy = HIWORD(static_cast<DWORD_PTR>(l));
      cc::invalidate(h);
      return TRUE;
    }
    case TB_GETBUTTONSIZE: {
      Toolbar& s = *gBars.get(h);
      return MAKELRESULT(buttonW(s), buttonH(s));
    }
    case TB_SETBITMAPSIZE: {
      Toolbar& s = *gBars.get(h);
      s.bitmapCx = LOWORD(static_cast<DWORD_PTR>(l));
      s.bitmapCy = HIWORD(static_cast<DWORD_PTR>(l));
      s.bitmapSizeSet = true;
      return TRUE;
    }
    case TB_GETITEMRECT: {
      Toolbar& s = *gBars.get(h);
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r || w >= s.buttons.size()) return FALSE;
      *r = buttonRect(s, static_cast<int>(w));
      return TRUE;
    }
    case TB_GETRECT: {
      Toolbar& s = *gBars.get(h);
      auto* r = reinterpret_cast<RECT*>(l);
      int i = indexOf(s, w);
      if (!r || i < 0) return FALSE;
      *r = buttonRect(s, i);
      return TRUE;
    }
    case TB_SETIMAGELIST: {
      Toolbar& s = *gBars.get(h);
      HIMAGELIST old = s.images;
      // A list made here is destroyed and null is returned, as its handle is no longer valid. A
      // caller's list is returned intact for the caller to deal with.
      if (s.ownImages && s.images) {
        ImageList_Destroy(s.images);
        old = nullptr;
      }
      s.images = reinterpret_cast<HIMAGELIST>(l);
      s.ownImages = false;
      // The pictures of the new list decide the size from now on, so default button sizes change
      // with it.
      if (s.images) ImageList_GetIconSize(s.images, &s.bitmapCx, &s.bitmapCy);
      cc::invalidate(h);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(gBars.get(h)->images);
    case TB_SETPARENT: {
      Toolbar& s = *gBars.get(h);
      // Reports the window that has been receiving commands so far, which is the parent when none
      // was set.
      HWND old = target(h, s);
      s.notifyTo = reinterpret_cast<HWND>(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETTOOLTIPS:
      gBars.get(h)->toolTips = reinterpret_cast<HWND>(w);
      return 0;
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(gBars.get(h)->toolTips);
    case TB_SETSTYLE:
      SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(l));
      cc::invalidate(h);
      return 0;
    case TB_GETSTYLE:
      return cc::styleOf(h);
    case TB_GETROWS:
      return 1;
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
