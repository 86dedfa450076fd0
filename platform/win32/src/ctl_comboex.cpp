// Extended combo box: a window holding an owner-drawn "COMBOBOX" child of the
// same size. Items carry a text, an image, a selected image, an indent and an
// lParam (kept as the inner box's item data); the images come from the image
// list CBEM_SETIMAGELIST gives. CB_* messages go to the inner box, and its
// notifications reach our parent as ours (WM_COMMAND with our id and handle).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cc_common.h"
#include "control_procs.h"
#include "win32/controls.h"

namespace vistrel::win32::ctl {
namespace {

// An image-capable combo box is built here by wrapping a plain one. create makes the inner box,
// which keeps the texts, the item data and the selection, while the images and indents are kept
// per item in a vector beside it. The two must stay the same length and order, so inserting and
// deleting go through insertItem and deleteItem, whichever message asked for it. comboExProc
// passes remaining CB_* messages straight to the inner box and answers its WM_DRAWITEM through
// drawItem, which joins the vector's data with the text. An image index of -1 means none.
struct ExItem {
  int image = -1, selImage = -1, overlay = -1, indent = 0;
};

// State of one window. The image list and the font belong to the caller: they are stored and
// handed back, and not destroyed here.
struct ComboEx {
  HWND combo = nullptr;
  std::vector<ExItem> items;  // parallel to the inner box's items
  HIMAGELIST images = nullptr;
  DWORD exStyle = 0;
  HFONT font = nullptr;
};
cc::StateMap<ComboEx> gBoxes;

// Pixels for each indent level, so an indent of 2 shifts a list row by 20.
constexpr int kIndentStep = 10;

int count(const ComboEx& s) { return static_cast<int>(s.items.size()); }

// The larger of the text line and the image, each with 2 pixels to spare: a 13 pixel line gives
// 15, and images 16 high raise that to 18.
int itemHeight(const ComboEx& s) {
  int h = look::lineHeight(look::fontOr(s.font)) + 2;
  int cx = 0, cy = 0;
  if (s.images && ImageList_GetIconSize(s.images, &cx, &cy)) h = std::max(h, cy + 2);
  return h;
}

// Tells the parent about an item and returns its answer. The item must still be in both stores for
// its details to be filled in; for an index out of range only the index is sent, with an empty
// mask.
LRESULT notifyItem(HWND h, UINT code, const ComboEx& s, int index) {
  NMCOMBOBOXEXA nm{};
  nm.ceItem.iItem = index;
  if (index >= 0 && index < count(s)) {
    const ExItem& it = s.items[static_cast<size_t>(index)];
    nm.ceItem.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
    nm.ceItem.iImage = it.image;
    nm.ceItem.iSelectedImage = it.selImage;
    nm.ceItem.iOverlay = it.overlay;
    nm.ceItem.iIndent = it.indent;
    nm.ceItem.lParam = SendMessageA(s.combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  }
  return cc::notify(h, code, &nm.hdr);
}

// Changes just the fields named in the mask, so a new item keeps the defaults for the rest. The
// index is not checked here; callers pass one that is within the vector.
void apply(ComboEx& s, int index, const COMBOBOXEXITEMA& ci) {
  ExItem& it = s.items[static_cast<size_t>(index)];
  if (ci.mask & CBEIF_IMAGE) it.image = ci.iImage;
  if (ci.mask & CBEIF_SELECTEDIMAGE) it.selImage = ci.iSelectedImage;
  if (ci.mask & CBEIF_OVERLAY) it.overlay = ci.iOverlay;
  if (ci.mask & CBEIF_INDENT) it.indent = ci.iIndent;
  if (ci.mask & CBEIF_LPARAM) SendMessageA(s.combo, CB_SETITEMDATA, static_cast<WPARAM>(index), ci.lParam);
}

LRESULT insertItem(HWND h, ComboEx& s, const COMBOBOXEXITEMA& ci) {
  // A negative position or one past the end means append: with three items, 7 becomes 3.
  int at = ci.iItem < 0 || ci.iItem > count(s) ? count(s) : static_cast<int>(ci.iItem);
  std::string text = (ci.mask & CBEIF_TEXT) ? cc::textIn(ci.pszText) : std::string();
  LRESULT got = SendMessageA(s.combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
  // The inner box goes first, so a failure leaves the vector untouched and the two still match.
  // After a success the vector uses the position the box reports.
  if (got < 0) return -1;
  at = static_cast<int>(got);
  s.items.insert(s.items.begin() + at, ExItem{});
  apply(s, at, ci);
  InvalidateRect(s.combo, nullptr, FALSE);
  // Sent last, when the item is complete and the parent can query it.
  notifyItem(h, CBEN_INSERTITEM, s, at);
  return at;
}

LRESULT deleteItem(HWND h, ComboEx& s, int index) {
  if (index < 0 || index >= count(s)) return CB_ERR;
  // The parent is told while the item still exists, so the notification can carry its lParam, for
  // instance to free what it points to.
  notifyItem(h, CBEN_DELETEITEM, s, index);
  // The parent may have deleted items while handling the notification, so the index is checked
  // again.
  if (index >= count(s)) return CB_ERR;
  s.items.erase(s.items.begin() + index);
  return SendMessageA(s.combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

// Fills in the fields the caller's mask names and leaves the others as they are.
BOOL getItem(ComboEx& s, COMBOBOXEXITEMA& ci) {
  int index = static_cast<int>(ci.iItem);
  if (index == -1) index = static_cast<int>(SendMessageA(s.combo, CB_GETCURSEL, 0, 0));  // the shown item
  if (index < 0 || index >= count(s)) return FALSE;
  const ExItem& it = s.items[static_cast<size_t>(index)];
  if (ci.mask & CBEIF_TEXT) {
    LRESULT len = SendMessageA(s.combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // A failed length call gives -1, which becomes 0, so there is still one byte for the null. The
    // resize after the read trims the buffer to the text actually written.
    std::string text(static_cast<size_t>(std::max<LRESULT>(len, 0)) + 1, '\0');
    SendMessageA(s.combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    cc::copyOut(text, ci.pszText, ci.cchTextMax);
  }
  if (ci.mask & CBEIF_IMAGE) ci.iImage = it.image;
  if (ci.mask & CBEIF_SELECTEDIMAGE) ci.iSelectedImage = it.selImage;
  if (ci.mask & CBEIF_OVERLAY) ci.iOverlay = it.overlay;
  if (ci.mask & CBEIF_INDENT) ci.iIndent = it.indent;
  if (ci.mask & CBEIF_LPARAM) ci.lParam = SendMessageA(s.combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return TRUE;
}

void drawItem(ComboEx& s, const DRAWITEMSTRUCT& di) {
  HDC dc = di.hDC;
  RECT r = di.rcItem;
  bool selected = (di.itemState & ODS_SELECTED) != 0;
  bool inField = (di.itemState & ODS_COMBOBOXEDIT) != 0;
  // Filled before the index check, so a row without an item, where itemID is -1, still gets its
  // background.
  look::fillColour(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  int index = static_cast<int>(di.itemID);
  if (index < 0 || index >= count(s)) return;
  const ExItem& it = s.items[static_cast<size_t>(index)];
  // Indentation shows the hierarchy in the list and is left out in the selection field. For an
  // indent of 2 and images 16 wide, the text starts at 2 + 20 + 16 + 4 = 42 pixels in the list and
  // at 22 in the field.
  int x = r.left + 2 + (inField ? 0 : it.indent * kIndentStep);
  int cx = 0, cy = 0;
  if (s.images && ImageList_GetIconSize(s.images, &cx, &cy)) {
    // A selected item without a selected image falls back to its normal one.
    int image = selected && it.selImage >= 0 ? it.selImage : it.image;
    if (image >= 0 && !(inField && (s.exStyle & CBES_EX_NOEDITIMAGE)))
      ImageList_Draw(s.images, image, dc, x, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
    // The space is reserved even when the item has no image, so the texts line up. In the field,
    // CBES_EX_NOEDITIMAGEINDENT gives it up.
    if (!(inField && (s.exStyle & CBES_EX_NOEDITIMAGEINDENT))) x += cx + 4;
  }
  LRESULT len = SendMessageA(s.combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  std::string text(static_cast<size_t>(std::max<LRESULT>(len, 0)) + 1, '\0');
  SendMessageA(s.combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  RECT tr{x, r.top, r.right - 2, r.bottom};
  look::drawText(dc, text, tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, look::fontOr(s.font), false,
                 selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  if ((di.itemState & ODS_FOCUS) && !(di.itemState & ODS_NOFOCUSRECT)) look::drawFocus(dc, r);
}

LRESULT create(HWND h, ComboEx& s, const CREATESTRUCTA* cs) {
  DWORD style = cc::styleOf(h);
  // The low two style bits are one number. A style that names no kind becomes CBS_DROPDOWNLIST.
  DWORD kind = (style & 0x3) == CBS_DROPDOWN ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
  if ((style & 0x3) == CBS_SIMPLE) kind = CBS_SIMPLE;
  // CBS_HASSTRINGS makes the owner-drawn box keep the texts that drawItem and getItem read back.
  // CBS_SORT is not passed on, since a sorted box would choose positions of its own.
  DWORD inner = WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                (style & (CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT | CBS_DISABLENOSCROLL)) | (style & WS_TABSTOP);
  // The inner box takes our id and has us as parent, so its notifications arrive at comboExProc.
  // The full height is passed on, as the inner box works out its list's height from it.
  s.combo = CreateWindowExA(0, "COMBOBOX", "", inner, 0, 0, cs ? cs->cx : 100, cs ? cs->cy : 100, h,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(h))), nullptr, nullptr);
  return s.combo ? 0 : -1;
}

}  // namespace

// Handles what concerns the wrapper and sends the rest inward. The tests of s.combo cover messages
// that arrive while there is no inner box, such as during creation.
LRESULT comboExProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE:
      return create(h, *gBoxes.get(h), reinterpret_cast<const CREATESTRUCTA*>(l));
    case WM_NCDESTROY:
      gBoxes.drop(h);
      break;
    case WM_SIZE: {
      ComboEx& s = *gBoxes.get(h);
      if (s.combo) MoveWindow(s.combo, 0, 0, LOWORD(static_cast<DWORD_PTR>(l)), HIWORD(static_cast<DWORD_PTR>(l)), TRUE);
      return 0;
    }
    // The inner box covers the client area, so there is nothing to erase.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS: {
      ComboEx& s = *gBoxes.get(h);
      if (s.combo) SetFocus(s.combo);
      return 0;
    }
    case WM_ENABLE: {
      ComboEx& s = *gBoxes.get(h);
      if (s.combo) EnableWindow(s.combo, w != 0);
      return 0;
    }
    case WM_SETFONT: {
      ComboEx& s = *gBoxes.get(h);
      s.font = reinterpret_cast<HFONT>(w);
      if (s.combo) SendMessageA(s.combo, WM_SETFONT, w, l);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(gBoxes.get(h)->font);
    // The text of this window is the text the inner box shows, so all three messages are answered
    // there.
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      ComboEx& s = *gBoxes.get(h);
      return s.combo ? SendMessageA(s.combo, m, w, l) : 0;
    }
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      if (mi) mi->itemHeight = static_cast<UINT>(itemHeight(*gBoxes.get(h)));
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      if (di) drawItem(*gBoxes.get(h), *di);
      return TRUE;
    }
    case WM_COMMAND: {
      // The inner box's notifications go to our parent as ours.
      ComboEx& s = *gBoxes.get(h);
      // Only the inner box's own notifications are passed on. The code in the high word is kept,
      // while id and handle become ours, so the parent sees a single control.
      if (reinterpret_cast<HWND>(l) == s.combo && s.combo) {
        HWND parent = GetParent(h);
        if (parent)
          return SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), HIWORD(w)), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    }
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT: {
      // The inner box asks its parent for colours, which is this window, so the question is handed
      // on to the program's window.
      HWND parent = GetParent(h);
      return parent ? SendMessageA(parent, m, w, l) : 0;
    }
    case CBEM_INSERTITEMA: {
      auto* ci = reinterpret_cast<const COMBOBOXEXITEMA*>(l);
      return ci ? insertItem(h, *gBoxes.get(h), *ci) : -1;
    }
    case CBEM_SETITEMA: {
      ComboEx& s = *gBoxes.get(h);
      auto* ci = reinterpret_cast<const COMBOBOXEXITEMA*>(l);
      if (!ci) return FALSE;
      // As in getItem, -1 stands for the selected item.
      int index = ci->iItem == -1 ? static_cast<int>(SendMessageA(s.combo, CB_GETCURSEL, 0, 0)) : static_cast<int>(ci->iItem);
      if (index < 0 || index >= count(s)) return FALSE;
      if (ci->mask & CBEIF_TEXT) {
        // The inner box keeps the text: replace the string, keeping data and selection.
        LRESULT data = SendMessageA(s.combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
        // Deleting the string loses its data and its selection, so both are read first. The
        // messages go to the inner box directly and not through deleteItem, so the vector entry
        // survives and the parent gets no delete or insert notification.
        LRESULT sel = SendMessageA(s.combo, CB_GETCURSEL, 0, 0);
        std::string text = cc::textIn(ci->pszText);
        SendMessageA(s.combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
        SendMessageA(s.combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(s.combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
        if (sel == index) SendMessageA(s.combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      }
      // Comes after the old data has been put back, so that an lParam given in this same call
      // wins.
      apply(s, index, *ci);
      InvalidateRect(s.combo, nullptr, FALSE);
      return TRUE;
    }
    case CBEM_GETITEMA: {
      auto* ci = reinterpret_cast<COMBOBOXEXITEMA*>(l);
      return ci ? getItem(*gBoxes.get(h), *ci) : FALSE;
    }
    case CBEM_DELETEITEM:  // also CB_DELETESTRING
      return deleteItem(h, *gBoxes.get(h), static_cast<int>(w));
    case CBEM_SETIMAGELIST: {
      ComboEx& s = *gBoxes.get(h);
      HIMAGELIST old = s.images;
      s.images = reinterpret_cast<HIMAGELIST>(l);
      if (s.combo) {
        // The row height depends on the image size, so it is set again whenever the list changes.
        SendMessageA(s.combo, CB_SETITEMHEIGHT, 0, itemHeight(s));
        SendMessageA(s.combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight(s));
        InvalidateRect(s.combo, nullptr, FALSE);
      }
      // Hands the previous list back, as the caller still owns it.
      return reinterpret_cast<LRESULT>(old);
    }
    case CBEM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(gBoxes.get(h)->images);
    case CBEM_GETCOMBOCONTROL:
      return reinterpret_cast<LRESULT>(gBoxes.get(h)->combo);
    case CBEM_GETEDITCONTROL: {
      ComboEx& s = *gBoxes.get(h);
      // The edit is the inner box's child window, since its drop-down is a popup. A
      // CBS_DROPDOWNLIST box has no child, and the answer is null.
      return s.combo ? reinterpret_cast<LRESULT>(GetWindow(s.combo, GW_CHILD)) : 0;
    }
    case CBEM_SETEXSTYLE:
    case CBEM_SETEXTENDEDSTYLE: {
      ComboEx& s = *gBoxes.get(h);
      DWORD old = s.exStyle;
      // A mask of 0 means all bits. With an old style of 3, a mask of 1 and a new value of 0, only
      // the lowest bit changes, giving 2.
      DWORD mask = (m == CBEM_SETEXSTYLE || w == 0) ? 0xFFFFFFFFu : static_cast<DWORD>(w);
      s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(l) & mask);
      return old;
    }
    case CBEM_GETEXTENDEDSTYLE:
      return gBoxes.get(h)->exStyle;
    case CBEM_HASEDITCHANGED:
      return FALSE;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      COMBOBOXEXITEMA ci{};
      ci.mask = CBEIF_TEXT;
      // The plain string messages are turned into an item insert so that the vector grows too. The
      // cast through int turns an index of -1 into a negative value, which insertItem takes as
      // append.
      ci.iItem = m == CB_ADDSTRING ? -1 : static_cast<INT_PTR>(static_cast<int>(w));
      ci.pszText = const_cast<LPSTR>(reinterpret_cast<LPCSTR>(l));
      return insertItem(h, *gBoxes.get(h), ci);
    }
    // Items are removed one by one from the end, and not with a single reset of the inner box, so
    // the parent gets CBEN_DELETEITEM for each and the vector shrinks in step.
    case CB_RESETCONTENT: {
      ComboEx& s = *gBoxes.get(h);
      while (count(s) > 0) deleteItem(h, s, count(s) - 1);
      return CB_OKAY;
    }
    default:
      // Other combo box messages need nothing from the vector. Those that add or remove items have
      // cases of their own above and must keep them, or the vector and the box would drift apart.
      if (m >= CB_GETEDITSEL && m <= 0x0165) {
        ComboEx& s = *gBoxes.get(h);
        return s.combo ? SendMessageA(s.combo, m, w, l) : CB_ERR;
      }
      break;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace vistrel::win32::ctl
