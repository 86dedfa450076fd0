// Tab control: one row of tabs over a framed display area. A click or the
// Left/Right keys change the current tab with TCN_SELCHANGING (which the
// parent may refuse) and TCN_SELCHANGE; TCM_SETCURSEL changes it silently.
#include <algorithm>
#include <string>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {
namespace {

struct Tab {
  std::string text;
  int image = -1;
  LPARAM lParam = 0;
  DWORD state = 0;
};

// The row of tabs and how it is measured. cur is the current tab or -1 for none, and focus is -1
// until a selection sets it. A fixed size of 0 means the size is measured from font, text and
// icons. No rectangles are stored: they are worked out afresh for painting and for hit tests, so
// the two always agree.
struct Tabs {
  std::vector<Tab> items;
  int cur = -1;
  int focus = -1;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  int fixedWidth = 0, fixedHeight = 0;
  int padX = 6;
};
cc::StateMap<Tabs> gTabs;

int count(const Tabs& s) { return static_cast<int>(s.items.size()); }
int rowHeight(const Tabs& s) {
  if (s.fixedHeight > 0) return s.fixedHeight;
  // The row fits the taller of text and icon. A line height of 13 gives 19 and a 16-pixel icon
  // gives 20, so the row is 20. A set height overrides both, even if the content is taller.
  int h = look::lineHeight(look::fontOr(s.font)) + 6;
  int cx = 0, cy = 0;
  if (s.images && ImageList_GetIconSize(s.images, &cx, &cy)) h = std::max(h, cy + 4);
  return h;
}
int tabWidth(HWND h, const Tabs& s, int i) {
  // With TCS_FIXEDWIDTH the set width is exact; without it, the same value serves below as a
  // minimum. The index is not checked, so callers must pass a valid one.
  if ((cc::styleOf(h) & TCS_FIXEDWIDTH) && s.fixedWidth > 0) return s.fixedWidth;
  const Tab& t = s.items[static_cast<size_t>(i)];
  int w = look::textWidth(look::fontOr(s.font), t.text) + 2 * s.padX;
  int cx = 0, cy = 0;
  // Text of 40 pixels with padding 6 and a 16-pixel icon needs 40 + 12 + 19 = 71. The 3 extra
  // pixels are the gap that paint leaves after the icon.
  if (s.images && t.image >= 0 && ImageList_GetIconSize(s.images, &cx, &cy)) w += cx + 3;
  return std::max(w, s.fixedWidth);
}
// The tabs start 2 pixels in; the selected one is drawn 2 pixels larger.
RECT tabRect(HWND h, const Tabs& s, int i) {
  int x = 2;
  // Widths can differ, so each tab starts after the sum of those before it: with widths 50 and 60,
  // tab 1 runs from 52 to 112.
  for (int k = 0; k < i; ++k) x += tabWidth(h, s, k);
  return RECT{x, 2, x + tabWidth(h, s, i), 2 + rowHeight(s)};
}
RECT displayFrame(HWND h, const Tabs& s) {
  RECT c = cc::clientRect(h);
  // The frame begins exactly where the row of tabs ends; tabRect uses the same 2-pixel margin, so
  // the two must change together.
  c.top = 2 + rowHeight(s);
  return c;
}

int hit(HWND h, const Tabs& s, int x, int y) {
  for (int i = 0; i < count(s); ++i)
    if (cc::inRect(tabRect(h, s, i), x, y)) return i;
  return -1;
}

// Changes the current tab as the user does: asks, changes, tells.
void userSelect(HWND h, Tabs& s, int i) {
  // Callers pass indexes unchecked, such as -1 from a missed hit or one step past the last tab,
  // and rely on this line to drop them. Choosing the current tab again sends no notification.
  if (i < 0 || i >= count(s) || i == s.cur) return;
  // A nonzero answer from the parent refuses the change, and nothing has been altered yet.
  if (cc::notifySimple(h, TCN_SELCHANGING)) return;
  // Set before TCN_SELCHANGE, so a parent that asks for the current tab in its handler gets the
  // new one.
  s.cur = s.focus = i;
  cc::invalidate(h);
  cc::notifySimple(h, TCN_SELCHANGE);
}

// Copies only the fields named by the mask, so a new tab keeps its defaults and an existing tab
// keeps the rest.
void apply(Tab& t, const TCITEMA& it) {
  if (it.mask & TCIF_TEXT) t.text = cc::textIn(it.pszText);
  if (it.mask & TCIF_IMAGE) t.image = it.iImage;
  if (it.mask & TCIF_PARAM) t.lParam = it.lParam;
  // Only bits in the state mask change: state 3 with mask 2 and new value 0 becomes 1.
  if (it.mask & TCIF_STATE) t.state = (t.state & ~it.dwStateMask) | (it.dwState & it.dwStateMask);
}

void paint(HWND h, Tabs& s) {
  cc::PaintBuffer pb(h);
  HDC dc = pb.dc;
  look::fillFace(dc, pb.rect());
  // The display frame is drawn before the tabs, so the selected tab can cover part of its top
  // edge.
  look::drawFrame(dc, displayFrame(h, s), look::Frame::Raised);
  HFONT font = look::fontOr(s.font);
  bool enabled = IsWindowEnabled(h) != 0;
  for (int i = 0; i < count(s); ++i) {
    RECT r = tabRect(h, s, i);
    bool sel = i == s.cur;
    // With a row height of 19, an ordinary tab spans 2 to 21. The selected one grows to 0 to 23,
    // and the next step takes it to 25, past the frame's top at 21.
    if (sel) InflateRect(&r, 2, 2);
    RECT frame = r;
    frame.bottom += sel ? 2 : 0;  // the selected tab opens into the display area
    look::fillFace(dc, frame);
    // Left, top and right edges only.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, frame.left, frame.bottom - 1, nullptr);
    LineTo(dc, frame.left, frame.top + 2);
    LineTo(dc, frame.left + 2, frame.top);
    LineTo(dc, frame.right - 2, frame.top);
    // Changing pens keeps the current point, so the dark line goes on from where the light one
    // stopped.
    SelectObject(dc, dark);
    LineTo(dc, frame.right - 1, frame.top + 2);
    LineTo(dc, frame.right - 1, frame.bottom);
    SelectObject(dc, shadow);
    MoveToEx(dc, frame.right - 2, frame.top + 2, nullptr);
    LineTo(dc, frame.right - 2, frame.bottom);
    // The old pen must be back in the DC before the others are deleted, as a pen still selected
    // can't be deleted properly.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
    DeleteObject(shadow);
    // The label is placed from the normal rectangle, not the enlarged one, so selecting a tab
    // lifts it by one pixel without moving it sideways.
    RECT tr = tabRect(h, s, i);
    if (sel) OffsetRect(&tr, 0, -1);
    const Tab& t = s.items[static_cast<size_t>(i)];
    int cx = 0, cy = 0;
    if (s.images && t.image >= 0 && ImageList_GetIconSize(s.images, &cx, &cy)) {
      ImageList_Draw(s.images, t.image, dc, tr.left + s.padX, tr.top + (tr.bottom - tr.top - cy) / 2, ILD_TRANSPARENT);
      // Moves the left edge past the icon, so the text is centred in what remains.
      tr.left += cx + 3;
    }
    look::drawText(dc, t.text, tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX, font, !enabled);
    if (sel && GetFocus() == h) {
      RECT fr = tabRect(h, s, i);
      InflateRect(&fr, -2, -2);
      look::drawFocus(dc, fr);
    }
  }
}

}  // namespace

LRESULT tabProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NCDESTROY:
      gTabs.drop(h);
      // Leaves the switch so that DefWindowProc still sees the message.
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(h, *gTabs.get(h));
      return 0;
    case WM_SETFONT:
      gTabs.get(h)->font = reinterpret_cast<HFONT>(w);
      if (l) cc::invalidate(h);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(gTabs.get(h)->font);
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave the arrow keys to this control; otherwise they would move
      // the focus between controls.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus rectangle is part of the painted tab, so gaining or losing the focus needs a
      // repaint.
      cc::invalidate(h);
      return 0;
    case WM_LBUTTONDOWN: {
      Tabs& s = *gTabs.get(h);
      int i = hit(h, s, GET_X_LPARAM(l), GET_Y_LPARAM(l));
      if (i >= 0 && !(cc::styleOf(h) & TCS_FOCUSNEVER)) SetFocus(h);
      userSelect(h, s, i);
      return 0;
    }
    case WM_RBUTTONUP:
      cc::notifySimple(h, NM_RCLICK);
      return 0;
    case WM_KEYDOWN: {
      Tabs& s = *gTabs.get(h);
      NMTCKEYDOWN nm{};
      nm.wVKey = static_cast<WORD>(w);
      nm.flags = static_cast<UINT>(HIWORD(static_cast<DWORD_PTR>(l)));
      // The parent hears of the key before the selection moves, and its answer is not used.
      cc::notify(h, TCN_KEYDOWN, &nm.hdr);
      // At either end the step leads to an index that userSelect drops, so the selection doesn't
      // wrap round.
      if (w == VK_LEFT) userSelect(h, s, s.cur - 1);
      else if (w == VK_RIGHT) userSelect(h, s, s.cur + 1);
      else if (w == VK_HOME) userSelect(h, s, 0);
      else if (w == VK_END) userSelect(h, s, count(s) - 1);
      return 0;
    }
    case TCM_GETITEMCOUNT:
      return count(*gTabs.get(h));
    case TCM_INSERTITEMA: {
      Tabs& s = *gTabs.get(h);
      auto* it = reinterpret_cast<const TCITEMA*>(l);
      if (!it || static_cast<int>(w) < 0) return -1;
      // An index past the end appends; a negative one was refused above.
      int at = std::min(static_cast<int>(w), count(s));
      Tab t;
      apply(t, *it);
      s.items.insert(s.items.begin() + at, t);
      // The first tab becomes current with no notification. Otherwise an insertion at or before
      // the current tab moves its index up, so the same tab stays selected: current 1 with an
      // insertion at 0 becomes 2.
      if (s.cur < 0) s.cur = 0;
      else if (at <= s.cur) ++s.cur;
      cc::invalidate(h);
      return at;
    }
    case TCM_DELETEITEM: {
      Tabs& s = *gTabs.get(h);
      int i = static_cast<int>(w);
      if (i < 0 || i >= count(s)) return FALSE;
      s.items.erase(s.items.begin() + i);
      // Deleting the current tab leaves none selected, and the parent gets no notification.
      // Deleting an earlier one moves the index down to stay with the same tab.
      if (i == s.cur) s.cur = -1;
      else if (i < s.cur) --s.cur;
      if (s.focus >= count(s)) s.focus = -1;
      cc::invalidate(h);
      return TRUE;
    }
    case TCM_DELETEALLITEMS: {
      Tabs& s = *gTabs.get(h);
      s.items.clear();
      s.cur = s.focus = -1;
      cc::invalidate(h);
      return TRUE;
    }
    case TCM_GETITEMA: {
      Tabs& s = *gTabs.get(h);
      auto* it = reinterpret_cast<TCITEMA*>(l);
      int i = static_cast<int>(w);
      if (!it || i < 0 || i >= count(s)) return FALSE;
      const Tab& t = s.items[static_cast<size_t>(i)];
      if (it->mask & TCIF_TEXT) cc::copyOut(t.text, it->pszText, it->cchTextMax);
      if (it->mask & TCIF_IMAGE) it->iImage = t.image;
      if (it->mask & TCIF_PARAM) it->lParam = t.lParam;
      if (it->mask & TCIF_STATE) it->dwState = t.state & it->dwStateMask;
      return TRUE;
    }
    case TCM_SETITEMA: {
      Tabs& s = *gTabs.get(h);
      auto* it = reinterpret_cast<const TCITEMA*>(l);
      int i = static_cast<int>(w);
      if (!it || i < 0 || i >= count(s)) return FALSE;
      apply(s.items[static_cast<size_t>(i)], *it);
      cc::invalidate(h);
      return TRUE;
    }
    case TCM_GETCURSEL:
      return gTabs.get(h)->cur;
    case TCM_SETCURSEL: {
      Tabs& s = *gTabs.get(h);
      int i = static_cast<int>(w);
      // A bad index leaves the selection as it was; -1 can't be used to clear it.
      if (i < 0 || i >= count(s)) return -1;
      int old = s.cur;
      s.cur = s.focus = i;
      cc::invalidate(h);
      return old;
    }
    case TCM_GETCURFOCUS:
      // Falls back to the current tab when no focus is recorded, as after the first insertion.
      return gTabs.get(h)->focus >= 0 ? gTabs.get(h)->focus : gTabs.get(h)->cur;
    case TCM_SETCURFOCUS: {
      Tabs& s = *gTabs.get(h);
      int i = static_cast<int>(w);
      if (i >= 0 && i < count(s)) {
        // Goes the user's way, so the parent is asked and may refuse, unlike with TCM_SETCURSEL.
        if (i != s.cur) userSelect(h, s, i);
      }
      return 0;
    }
    case TCM_GETITEMRECT: {
      Tabs& s = *gTabs.get(h);
      auto* r = reinterpret_cast<RECT*>(l);
      int i = static_cast<int>(w);
      if (!r || i < 0 || i >= count(s)) return FALSE;
      *r = tabRect(h, s, i);
      return TRUE;
    }
    case TCM_HITTEST: {
      Tabs& s = *gTabs.get(h);
      auto* info = reinterpret_cast<TCHITTESTINFO*>(l);
      if (!info) return -1;
      int i = hit(h, s, info->pt.x, info->pt.y);
      info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return i;
    }
    case TCM_ADJUSTRECT: {
      // FALSE: the window rectangle becomes the display area; TRUE: the
      // other way round.
      Tabs& s = *gTabs.get(h);
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return 0;
      // The row, its 2-pixel margin and 2 pixels of frame lie above the content. With a row height
      // of 19 the top is 23, so a window of 0, 0, 200, 100 gives a display area of 4, 23, 196, 96,
      // and the other direction undoes this exactly.
      int top = 2 + rowHeight(s) + 2, edge = 4;
      if (w) {
        r->left -= edge;
        r->right += edge;
        r->top -= top;
        r->bottom += edge;
      } else {
        r->left += edge;
        r->right -= edge;
        r->top += top;
        r->bottom -= edge;
      }
      return 0;
    }
    case TCM_SETITEMSIZE: {
      Tabs& s = *gTabs.get(h);
      // The old size must be measured before the fields change. With no tabs there is no width to
      // measure, so it is given as 0.
      LRESULT old = MAKELRESULT(s.items.empty() ? 0 : tabWidth(h, s, 0), rowHeight(s));
      // Each size is a 16-bit half of lParam; a zero brings back measuring for that direction.
      s.fixedWidth = LOWORD(static_cast<DWORD_PTR>(l));
      s.fixedHeight = HIWORD(static_cast<DWORD_PTR>(l));
      cc::invalidate(h);
      return old;
    }
    case TCM_SETPADDING:
      // Only the horizontal padding is kept; the row height doesn't depend on the padding.
      gTabs.get(h)->padX = LOWORD(static_cast<DWORD_PTR>(l));
      cc::invalidate(h);
      return 0;
    case TCM_GETROWCOUNT:
      return gTabs.get(h)->items.empty() ? 0 : 1;
    case TCM_SETIMAGELIST: {
      Tabs& s = *gTabs.get(h);
      // The former list is handed back, not destroyed, so it stays the caller's to free.
      HIMAGELIST old = s.images;
      s.images = reinterpret_cast<HIMAGELIST>(l);
      cc::invalidate(h);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(gTabs.get(h)->images);
    case TCM_SETITEMEXTRA:
      return TRUE;
    default:
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
