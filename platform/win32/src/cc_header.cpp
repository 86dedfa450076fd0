// Header control: a row of column buttons. A click on a button sends
// HDN_ITEMCLICK; dragging a divider resizes the column on its left and sends
// HDN_ITEMCHANGING / HDN_ITEMCHANGED; a double click on a divider sends
// HDN_DIVIDERDBLCLICK.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/controls.h"

namespace vistrel::win32::ctl {
namespace {

// Keeps a list of columns for each header window and turns window messages into changes to it,
// repaints and notifications to the parent. Columns lie side by side from x = 0, and only their
// widths are stored: itemRect() and hit() add the widths up again on each call, so painting, hit
// tests and dragging agree without a cached layout. A left press starts either a divider drag or a
// button press and captures the mouse; moves then update that state, and the release or a loss of
// capture ends it. The state is dropped when the window is destroyed.
struct Column {
  int cxy = 0;
  std::string text;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int image = -1;
};

// `pressed` and `tracking` are indexes into `items`, or -1 when idle. Inserting or deleting items
// does not adjust them, so the mouse-move code checks them against the size before use.
struct Header {
  std::vector<Column> items;
  HFONT font = nullptr;
  int pressed = -1;      // button held down
  bool pressedIn = false;
  int tracking = -1;     // divider being dragged (the column on its left)
  // Distance from the divider to the pointer when the drag began, from -4 to 4, so the divider
  // does not jump to the pointer on the first move.
  int trackOffset = 0;
};
cc::StateMap<Header> gHeaders;

// Pixels on each side of a divider that still grab it, a band 9 pixels wide.
constexpr int kDividerSlop = 4;

// `index` must be valid; it is not checked here. With widths 50, 80 and 30, item 1 spans x from 50
// to 130.
RECT itemRect(HWND h, const Header& s, int index) {
  RECT client = cc::clientRect(h);
  int x = 0;
  for (int i = 0; i < index; ++i) x += s.items[static_cast<size_t>(i)].cxy;
  return RECT{x, 0, x + s.items[static_cast<size_t>(index)].cxy, client.bottom};
}

// The item under x and whether x is on its right divider.
int hit(HWND h, const Header& s, int x, int y, UINT* flags) {
  RECT client = cc::clientRect(h);
  *flags = HHT_NOWHERE;
  if (y < 0 || y >= client.bottom) return -1;
  int left = 0;
  for (size_t i = 0; i < s.items.size(); ++i) {
    int right = left + s.items[i].cxy;
    // With widths 50 and 80, x = 47 and x = 53 both give divider 0, while x = 60 gives item 1.
    // Where dividers coincide, as with a zero-width column, the leftmost column is found first and
    // wins.
    if (std::abs(x - right) <= kDividerSlop && (i + 1 == s.items.size() || x <= right + kDividerSlop)) {
      // The divider wins over the next item's left edge.
      *flags = HHT_ONDIVIDER;
      return static_cast<int>(i);
    }
    if (x >= left && x < right) {
      *flags = HHT_ONHEADER;
      return static_cast<int>(i);
    }
    left = right;
  }
  return -1;
}

// Writes only the members the mask asks for. Text goes into the caller's own buffer, cut to
// cchTextMax.
void fill(const Column& c, HDITEMA& it) {
  if (it.mask & HDI_WIDTH) it.cxy = c.cxy;
  if (it.mask & HDI_TEXT) cc::copyOut(c.text, it.pszText, it.cchTextMax);
  if (it.mask & HDI_FORMAT) it.fmt = c.fmt;
  if (it.mask & HDI_LPARAM) it.lParam = c.lParam;
  if (it.mask & HDI_IMAGE) it.iImage = c.image;
  if (it.mask & HDI_BITMAP) it.hbm = nullptr;
}

// Members outside the mask keep their value, which for a newly inserted column is the default in
// Column. A negative width becomes 0, and a null or callback text is stored as an empty string.
void apply(Column& c, const HDITEMA& it) {
  if (it.mask & HDI_WIDTH) c.cxy = std::max(0, it.cxy);
  if (it.mask & HDI_TEXT) c.text = cc::textIn(it.pszText);
  if (it.mask & HDI_FORMAT) c.fmt = it.fmt;
  if (it.mask & HDI_LPARAM) c.lParam = it.lParam;
  if (it.mask & HDI_IMAGE) c.image = it.iImage;
}

// Hands back the parent's answer, or 0 without a parent. Callers treat a nonzero answer to
// HDN_BEGINTRACK or HDN_ITEMCHANGING as a refusal. The structure can live on the stack because
// SendMessage returns only after the parent has handled it.
LRESULT notifyHeader(HWND h, UINT code, int item, HDITEMA* pitem) {
  NMHEADERA nm{};
  nm.iItem = item;
  nm.iButton = 0;
  nm.pitem = pitem;
  return cc::notify(h, code, &nm.hdr);
}

void paint(HWND h, Header& s) {
  // The drawing reaches the window when `pb` is destroyed, so it has to live until the end of the
  // function.
  cc::PaintBuffer pb(h);
  look::fillFace(pb.dc, pb.rect());
  HFONT font = look::fontOr(s.font);
  for (size_t i = 0; i < s.items.size(); ++i) {
    RECT r = itemRect(h, s, static_cast<int>(i));
    if (r.right <= r.left) continue;
    // A held button looks raised again while the pointer is outside it, which shows that letting
    // go there will not click.
    bool down = s.pressed == static_cast<int>(i) && s.pressedIn;
    RECT in = look::drawFrame(pb.dc, r, down ? look::Frame::Flat : look::Frame::Raised);
    InflateRect(&in, -4, 0);
    if (down) OffsetRect(&in, 1, 1);
    int align = s.items[i].fmt & HDF_JUSTIFYMASK;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                  (align == HDF_CENTER ? DT_CENTER : align == HDF_RIGHT ? DT_RIGHT : DT_LEFT);
    look::drawText(pb.dc, s.items[i].text, in, format, font, !IsWindowEnabled(h));
  }
}

}  // namespace

// Cases that `return` are finished here; those that `break` go on to DefWindowProc.
LRESULT headerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NCDESTROY:
      gHeaders.drop(h);
      break;
    case WM_ERASEBKGND:
      // Claims the erase as done: paint() fills the whole client area itself, and a separate erase
      // would flicker.
      return 1;
    case WM_PAINT:
      paint(h, *gHeaders.get(h));
      return 0;
    case WM_SETFONT:
      gHeaders.get(h)->font = reinterpret_cast<HFONT>(w);
      if (l) cc::invalidate(h);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(gHeaders.get(h)->font);
    case HDM_GETITEMCOUNT:
      return static_cast<LRESULT>(gHeaders.get(h)->items.size());
    case HDM_INSERTITEMA: {
      Header& s = *gHeaders.get(h);
      auto* it = reinterpret_cast<const HDITEMA*>(l);
      if (!it) return -1;
      // An index past the end appends: 10 with three items becomes 3. A negative index, being
      // unsigned here, does the same.
      size_t at = std::min(static_cast<size_t>(w), s.items.size());
      Column c;
      apply(c, *it);
      s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(at), c);
      cc::invalidate(h);
      return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM: {
      Header& s = *gHeaders.get(h);
      if (w >= s.items.size()) return FALSE;
      s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(w));
      cc::invalidate(h);
      return TRUE;
    }
    case HDM_GETITEMA: {
      Header& s = *gHeaders.get(h);
      auto* it = reinterpret_cast<HDITEMA*>(l);
      if (!it || w >= s.items.size()) return FALSE;
      fill(s.items[w], *it);
      return TRUE;
    }
    case HDM_SETITEMA: {
      Header& s = *gHeaders.get(h);
      auto* it = reinterpret_cast<const HDITEMA*>(l);
      if (!it || w >= s.items.size()) return FALSE;
      // Changes made this way send no HDN_ITEMCHANGING or HDN_ITEMCHANGED; those come from a drag.
      apply(s.items[w], *it);
      cc::invalidate(h);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      Header& s = *gHeaders.get(h);
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r || w >= s.items.size()) return FALSE;
      *r = itemRect(h, s, static_cast<int>(w));
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(l);
      if (!info) return -1;
      info->iItem = hit(h, *gHeaders.get(h), info->pt.x, info->pt.y, &info->flags);
      return info->iItem;
    }
    case HDM_LAYOUT: {
      // The header takes a line of the dialog font plus its frame at the
      // top of the rectangle.
      auto* lay = reinterpret_cast<HDLAYOUT*>(l);
      if (!lay || !lay->prc || !lay->pwpos) return FALSE;
      // A hidden header gets height 0 and leaves the rectangle as it was. Otherwise, a line height
      // of 16 gives 22, and the rectangle's top moves down by 22 for the parent's remaining
      // content.
      int height = (cc::styleOf(h) & HDS_HIDDEN) ? 0 : look::lineHeight(look::fontOr(gHeaders.get(h)->font)) + 6;
      lay->pwpos->hwnd = h;
      lay->pwpos->hwndInsertAfter = nullptr;
      lay->pwpos->x = lay->prc->left;
      lay->pwpos->y = lay->prc->top;
      lay->pwpos->cx = lay->prc->right - lay->prc->left;
      lay->pwpos->cy = height;
      lay->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
      lay->prc->top += height;
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Header& s = *gHeaders.get(h);
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      UINT flags = 0;
      int i = hit(h, s, x, y, &flags);
      if (i < 0) return 0;
      if (flags == HHT_ONDIVIDER) {
        if (m == WM_LBUTTONDBLCLK) {
          notifyHeader(h, HDN_DIVIDERDBLCLICKA, i, nullptr);
          return 0;
        }
        HDITEMA it{};
        it.mask = HDI_WIDTH;
        it.cxy = s.items[static_cast<size_t>(i)].cxy;
        // The parent can refuse the drag; nothing has been changed or captured at this point.
        if (notifyHeader(h, HDN_BEGINTRACKA, i, &it)) return 0;
        s.tracking = i;
        // With the divider at 50 and the press at 52 the offset is 2; moving to 72 then makes a
        // column that starts at 0 exactly 70 wide.
        s.trackOffset = x - itemRect(h, s, i).right;
        SetCapture(h);
        return 0;
      }
      // Without HDS_BUTTONS a press on an item does nothing, so no HDN_ITEMCLICK follows. A double
      // click on an item counts as another press.
      if (cc::styleOf(h) & HDS_BUTTONS) {
        s.pressed = i;
        s.pressedIn = true;
        SetCapture(h);
        cc::invalidate(h);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      Header& s = *gHeaders.get(h);
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      if (s.tracking >= 0 && s.tracking < static_cast<int>(s.items.size())) {
        RECT r = itemRect(h, s, s.tracking);
        HDITEMA it{};
        it.mask = HDI_WIDTH;
        it.cxy = std::max(0, x - s.trackOffset - r.left);
        // The parent is asked before the width is stored. A refusal skips this step only; the drag
        // goes on and the next move asks again.
        if (it.cxy != s.items[static_cast<size_t>(s.tracking)].cxy &&
            !notifyHeader(h, HDN_ITEMCHANGINGA, s.tracking, &it)) {
          s.items[static_cast<size_t>(s.tracking)].cxy = it.cxy;
          cc::invalidate(h);
          notifyHeader(h, HDN_ITEMCHANGEDA, s.tracking, &it);
        }
      } else if (s.pressed >= 0 && s.pressed < static_cast<int>(s.items.size())) {
        RECT r = itemRect(h, s, s.pressed);
        bool in = cc::inRect(r, x, y);
        if (in != s.pressedIn) {
          s.pressedIn = in;
          cc::invalidate(h);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      Header& s = *gHeaders.get(h);
      // The state is copied and reset before ReleaseCapture(), because that call sends
      // WM_CAPTURECHANGED, whose handler would otherwise treat the release as a cancelled action.
      // It also means the parent is notified with the control already idle.
      int tracked = s.tracking, pressed = s.pressed;
      bool in = s.pressedIn;
      s.tracking = -1;
      s.pressed = -1;
      s.pressedIn = false;
      if (GetCapture() == h) ReleaseCapture();
      cc::invalidate(h);
      if (tracked >= 0 && tracked < static_cast<int>(s.items.size())) {
        HDITEMA it{};
        it.mask = HDI_WIDTH;
        it.cxy = s.items[static_cast<size_t>(tracked)].cxy;
        notifyHeader(h, HDN_ENDTRACKA, tracked, &it);
      } else if (pressed >= 0 && in) {
        notifyHeader(h, HDN_ITEMCLICKA, pressed, nullptr);
      }
      return 0;
    }
    case WM_CAPTURECHANGED: {
      Header& s = *gHeaders.get(h);
      // Another window took the mouse: the press or drag ends without a click or HDN_ENDTRACK, and
      // a dragged column keeps the width it has reached.
      if (reinterpret_cast<HWND>(l) != h && (s.pressed >= 0 || s.tracking >= 0)) {
        s.pressed = s.tracking = -1;
        cc::invalidate(h);
      }
      return 0;
    }
    case WM_SETCURSOR: {
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(h, &p);
      UINT flags = 0;
      Header& s = *gHeaders.get(h);
      // During a drag the resize cursor stays even when the pointer leaves the divider.
      if (s.tracking >= 0 || (hit(h, s, p.x, p.y, &flags) >= 0 && flags == HHT_ONDIVIDER)) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
