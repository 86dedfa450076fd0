// Common controls: image lists, the extended combo box, the list view (report
// view) and its header, tab control, trackbar, progress bar, up-down control,
// date-time picker, tool tips, tool bar and the rich edit control used for
// text layout; the notification records they send in WM_NOTIFY.
//
// Choices made where the platform leaves room:
// - InitCommonControls / InitCommonControlsEx succeed and do nothing: every
//   class here is a system class of the windows layer from the start.
// - Image lists keep 32-bit pixels and a 1-bit mask per image. ImageList_Add
//   of a strip cuts it into images of the list's width; masked lists draw
//   with transparency where the mask is set.
// - The list view supports the report view only (other LVS_ views are drawn
//   as report view). Text is 8-bit (UTF-8).
// - The date-time picker edits its fields with keys, the mouse wheel and two
//   spin arrows at its right end (with or without DTS_UPDOWN); it opens no
//   month calendar (DTM_GETMONTHCAL answers null).
// - The extended combo box holds an owner-drawn "COMBOBOX" child (its
//   CBEM_GETCOMBOCONTROL); CB_* messages sent to it go to that child.
#pragma once

#include <cstddef>

#include "win32/gdi.h"
#include "win32/types.h"
#include "win32/user.h"

// ---- class names -----------------------------------------------------------------

#define WC_LISTVIEWA "SysListView32"
// The unsuffixed name expands to the A name, so both spellings reach the same window class; the
// other class names below are paired the same way. These are macros rather than variables, so they
// remain string literals and can be joined with neighbouring literals.
#define WC_LISTVIEW WC_LISTVIEWA
#define WC_HEADERA "SysHeader32"
#define WC_HEADER WC_HEADERA
#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLA
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSA
#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA
#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSA
#define DATETIMEPICK_CLASSA "SysDateTimePick32"
#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSA
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA
#define WC_COMBOBOXEXA "ComboBoxEx32"
#define WC_COMBOBOXEX WC_COMBOBOXEXA
#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_CLASS RICHEDIT_CLASSA

// ---- initialisation ------------------------------------------------------------------

struct INITCOMMONCONTROLSEX {
  // By the Win32 convention the caller sets this to the size of the record before the call.
  DWORD dwSize;
  // Any OR of the ICC_ bits below.
  DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001u;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002u;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004u;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008u;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010u;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020u;
constexpr DWORD ICC_HOTKEY_CLASS = 0x00000040u;
constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080u;
// The union of the eight single bits above it, 0x01 up to 0x80. The date, extended combo box,
// rebar and standard classes have bits outside this value and must be named separately.
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FFu;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100u;
constexpr DWORD ICC_USEREX_CLASSES = 0x00000200u;
constexpr DWORD ICC_COOL_CLASSES = 0x00000400u;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000u;

void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---- shared codes ------------------------------------------------------------------------

constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
// Both special colours have a non-zero top byte, while a colour built from red, green and blue
// leaves that byte zero. So neither can be mistaken for a real colour: white is 0x00FFFFFF and
// black is 0. Compare the whole value before taking colour channels out of it.
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// Styles every common control understands.
constexpr DWORD CCS_TOP = 0x00000001u;
constexpr DWORD CCS_NOMOVEY = 0x00000002u;
// This is CCS_TOP and CCS_NOMOVEY together (1 | 2 = 3), so the low two bits form one field. Mask
// with 3 and compare; a plain test for the CCS_TOP bit also succeeds for a control at the bottom.
constexpr DWORD CCS_BOTTOM = 0x00000003u;
constexpr DWORD CCS_NORESIZE = 0x00000004u;
constexpr DWORD CCS_NOPARENTALIGN = 0x00000008u;
constexpr DWORD CCS_ADJUSTABLE = 0x00000020u;
constexpr DWORD CCS_NODIVIDER = 0x00000040u;
constexpr DWORD CCS_VERT = 0x00000080u;

constexpr UINT CCM_FIRST = 0x2000;
// The CCM_ numbers start at 0x2000, well above the WM_USER based messages in this header, so one
// number can mean the same thing to several control classes. PBM_SETBKCOLOR further down is simply
// this message under another name.
constexpr UINT CCM_SETBKCOLOR = CCM_FIRST + 1;
constexpr UINT CCM_SETUNICODEFORMAT = CCM_FIRST + 5;
constexpr UINT CCM_GETUNICODEFORMAT = CCM_FIRST + 6;

// Notification code ranges (codes are negative numbers carried in a UINT).
constexpr UINT NM_FIRST = 0u;
// The conversion to UINT wraps modulo 2^32, which the language defines: -100 becomes 0xFFFFFF9C.
// Later codes subtract from it, so LVN_ITEMCHANGED is -101, or 0xFFFFFF9B. Compare codes as UINT,
// or convert both sides to int; widening just one of them to 64 bits makes equal codes differ.
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT HDN_FIRST = static_cast<UINT>(-300);
constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TBN_FIRST = static_cast<UINT>(-700);
constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
constexpr UINT DTN_FIRST = static_cast<UINT>(-740);
constexpr UINT DTN_FIRST2 = static_cast<UINT>(-753);
constexpr UINT CBEN_FIRST = static_cast<UINT>(-800);

// NM_FIRST is an unsigned zero, so subtracting 1 wraps to 0xFFFFFFFF instead of giving a signed
// -1. The generic codes therefore take the top of the UINT range, above the ranges of the single
// controls.
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_RDBLCLK = NM_FIRST - 6;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;
constexpr UINT NM_HOVER = NM_FIRST - 13;

// ---- custom draw ---------------------------------------------------------------------------

struct NMCUSTOMDRAW {
  // The header has to stay the first member. WM_NOTIFY passes an NMHDR pointer, and the receiver
  // looks at its code before casting the same pointer to the larger record. The other notification
  // records here depend on the same layout.
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  // What this identifies depends on the control that sends the record; for a list view it is the
  // item index. It has meaning only in the stages that carry CDDS_ITEM.
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

constexpr DWORD CDDS_PREPAINT = 0x00000001u;
constexpr DWORD CDDS_POSTPAINT = 0x00000002u;
constexpr DWORD CDDS_PREERASE = 0x00000003u;
constexpr DWORD CDDS_POSTERASE = 0x00000004u;
constexpr DWORD CDDS_ITEM = 0x00010000u;
// A stage is a phase number with level bits added, here 0x00010001. The phases count 1, 2, 3, 4
// and are not separate bits: CDDS_PREERASE is 3 and contains both the PREPAINT and POSTPAINT
// patterns. Compare the complete stage with == or a switch instead of testing for a phase with &.
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr DWORD CDDS_ITEMPREERASE = CDDS_ITEM | CDDS_PREERASE;
constexpr DWORD CDDS_ITEMPOSTERASE = CDDS_ITEM | CDDS_POSTERASE;
// Combined with an item stage, not used alone: the prepaint of one list view cell is CDDS_SUBITEM
// | CDDS_ITEMPREPAINT, which is 0x00030001.
constexpr DWORD CDDS_SUBITEM = 0x00020000u;

constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_NEWFONT = 0x00000002;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
// The receiver must return this from CDDS_PREPAINT to be told about the single items at all. With
// CDRF_DODEFAULT there, the item stages are not sent for that paint cycle.
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
// The same value as CDRF_NOTIFYITEMDRAW. The stage being answered tells them apart: returned from
// CDDS_PREPAINT it asks for items, returned from CDDS_ITEMPREPAINT it asks for the subitems of
// that item.
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;
constexpr LRESULT CDRF_NOTIFYPOSTERASE = 0x00000040;

constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;
constexpr UINT CDIS_DEFAULT = 0x0020;
constexpr UINT CDIS_HOT = 0x0040;

// ---- image lists ---------------------------------------------------------------------------

VISTREL_DECLARE_HANDLE(HIMAGELIST);

// Bit 0 is independent of the colour depth in the bits above it, so the two are combined: a 32-bit
// list with a mask is ILC_COLOR32 | ILC_MASK, which is 0x21.
constexpr UINT ILC_MASK = 0x00000001u;
constexpr UINT ILC_COLOR = 0x00000000u;
constexpr UINT ILC_COLORDDB = 0x000000FEu;
constexpr UINT ILC_COLOR4 = 0x00000004u;
constexpr UINT ILC_COLOR8 = 0x00000008u;
constexpr UINT ILC_COLOR16 = 0x00000010u;
constexpr UINT ILC_COLOR24 = 0x00000018u;
constexpr UINT ILC_COLOR32 = 0x00000020u;

constexpr UINT ILD_NORMAL = 0x00000000u;
constexpr UINT ILD_TRANSPARENT = 0x00000001u;
constexpr UINT ILD_BLEND25 = 0x00000002u;
// ILD_FOCUS, ILD_SELECTED and ILD_BLEND are other names for the two blend bits, so code that
// handles ILD_BLEND25 and ILD_BLEND50 covers them too. Giving an alias a switch case of its own
// would repeat a label and fail to compile.
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x00000004u;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x00000010u;
constexpr UINT ILD_IMAGE = 0x00000020u;

// `initial` and `grow` are capacity hints. Null with ERROR_INVALID_PARAMETER
// for a size that is not positive.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// The handle must not be used after this call, so first detach the list from any control that
// still draws with it.
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Adds the images of a strip as wide as a whole number of images (a
// remainder narrower than one image is dropped); the mask bitmap may be null.
// Returns the index of the first new image, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Pixels of the colour `maskColour` become transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour);
// index -1 appends. Returns the image's index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// Passes index -1, which makes ImageList_ReplaceIcon append. The result is the position of the new
// image: on a list that holds 3 images, success returns 3.
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Unlike ImageList_ReplaceIcon, where -1 has a meaning of its own, this call expects the index of
// an image that is already in the list.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST list, int index);
// Relies on -1 meaning "all" in ImageList_Remove. The add functions return -1 on failure, so a
// caller that passes such a result on to ImageList_Remove unchecked empties the whole list instead
// of removing nothing.
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
// The background colour fills the transparent pixels when drawing with
// ILD_NORMAL; CLR_NONE (the default) draws them transparent. Returns the
// previous colour.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// dx, dy of 0 draw the whole image; rgbBk CLR_DEFAULT uses the list's
// background colour; rgbFg blends the image with that colour for
// ILD_BLEND25 / ILD_BLEND50 (CLR_DEFAULT: the highlight colour).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT style);
// A new icon of the image (destroy it with DestroyIcon).
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// A bitmap resource cut into images of width `cx`; `maskColour` CLR_NONE
// makes no mask.
HIMAGELIST ImageList_LoadBitmap(HINSTANCE module, LPCSTR name, int cx, int grow, COLORREF maskColour);

// ---- extended combo box ----------------------------------------------------------------------

struct COMBOBOXEXITEMA {
  // An OR of CBEIF_ bits that tells which of the members below count. On a set the members without
  // a bit are ignored, on a get they are not filled. iItem has no bit of its own, as it picks the
  // item.
  UINT mask;
  // Zero-based position. With CBEM_INSERTITEM, -1 puts the new item at the end.
  INT_PTR iItem;
  LPSTR pszText;
  // The size of the pszText buffer in characters, for calls that read text back. It plays no part
  // when text is set, where the terminating null ends the string.
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int iOverlay;
  int iIndent;
  LPARAM lParam;
};
using COMBOBOXEXITEM = COMBOBOXEXITEMA;
using PCOMBOBOXEXITEMA = COMBOBOXEXITEMA*;
using PCOMBOBOXEXITEM = COMBOBOXEXITEMA*;
using PCCOMBOBOXEXITEMA = const COMBOBOXEXITEMA*;
using PCCOMBOBOXEXITEM = const COMBOBOXEXITEMA*;

constexpr UINT CBEIF_TEXT = 0x00000001u;
constexpr UINT CBEIF_IMAGE = 0x00000002u;
constexpr UINT CBEIF_SELECTEDIMAGE = 0x00000004u;
constexpr UINT CBEIF_OVERLAY = 0x00000008u;
constexpr UINT CBEIF_INDENT = 0x00000010u;
constexpr UINT CBEIF_LPARAM = 0x00000020u;
// Set by the receiver of CBEN_GETDISPINFOA, not by the caller of a message: it asks the control to
// store the answer and not ask again for that item.
constexpr UINT CBEIF_DI_SETITEM = 0x10000000u;

constexpr UINT CBEM_INSERTITEMA = WM_USER + 1;
constexpr UINT CBEM_INSERTITEM = CBEM_INSERTITEMA;
constexpr UINT CBEM_SETIMAGELIST = WM_USER + 2;
constexpr UINT CBEM_GETIMAGELIST = WM_USER + 3;
constexpr UINT CBEM_GETITEMA = WM_USER + 4;
constexpr UINT CBEM_GETITEM = CBEM_GETITEMA;
constexpr UINT CBEM_SETITEMA = WM_USER + 5;
constexpr UINT CBEM_SETITEM = CBEM_SETITEMA;
// Lies outside the WM_USER block because it is an ordinary combo box message.
constexpr UINT CBEM_DELETEITEM = 0x0144;  // the combo box's CB_DELETESTRING
constexpr UINT CBEM_GETCOMBOCONTROL = WM_USER + 6;
constexpr UINT CBEM_GETEDITCONTROL = WM_USER + 7;
constexpr UINT CBEM_SETEXSTYLE = WM_USER + 8;
constexpr UINT CBEM_GETEXSTYLE = WM_USER + 9;
// A second name for CBEM_GETEXSTYLE, so a switch can list just one of the two. The setters, in
// contrast, have different numbers (+8 and +14): the extended one also takes in wParam a mask of
// the bits to change.
constexpr UINT CBEM_GETEXTENDEDSTYLE = WM_USER + 9;
constexpr UINT CBEM_HASEDITCHANGED = WM_USER + 10;
constexpr UINT CBEM_SETEXTENDEDSTYLE = WM_USER + 14;

constexpr DWORD CBES_EX_NOEDITIMAGE = 0x00000001u;
constexpr DWORD CBES_EX_NOEDITIMAGEINDENT = 0x00000002u;
constexpr DWORD CBES_EX_PATHWORDBREAKPROC = 0x00000004u;
constexpr DWORD CBES_EX_NOSIZELIMIT = 0x00000008u;
constexpr DWORD CBES_EX_CASESENSITIVE = 0x00000010u;

struct NMCOMBOBOXEXA {
  NMHDR hdr;
  COMBOBOXEXITEMA ceItem;
};
using NMCOMBOBOXEX = NMCOMBOBOXEXA;
using PNMCOMBOBOXEX = NMCOMBOBOXEXA*;
constexpr UINT CBEN_GETDISPINFOA = CBEN_FIRST - 0;
constexpr UINT CBEN_INSERTITEM = CBEN_FIRST - 1;
constexpr UINT CBEN_DELETEITEM = CBEN_FIRST - 2;
constexpr UINT CBEN_BEGINEDIT = CBEN_FIRST - 4;
constexpr UINT CBEN_ENDEDITA = CBEN_FIRST - 5;

// ---- list view -----------------------------------------------------------------------------------

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
// The plain name stands for the A message. The aliases in the message lists add no numbers, so a
// window procedure needs a case for the A name alone.
constexpr UINT LVM_GETITEM = LVM_GETITEMA;
constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
constexpr UINT LVM_SETITEM = LVM_SETITEMA;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMA;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETCALLBACKMASK = LVM_FIRST + 10;
constexpr UINT LVM_SETCALLBACKMASK = LVM_FIRST + 11;
// wParam is the index to start after, and the search leaves that item out. Pass -1 to begin with
// item 0, then feed each result back in until -1 comes out; this is the usual walk over the
// selected items with LVNI_SELECTED.
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_FINDITEMA = LVM_FIRST + 13;
constexpr UINT LVM_FINDITEM = LVM_FINDITEMA;
// The RECT in lParam is input as well as output: its left member must hold an LVIR_ code before
// the message is sent. An uninitialised rectangle asks for an arbitrary part of the item.
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_GETSTRINGWIDTHA = LVM_FIRST + 17;
constexpr UINT LVM_GETSTRINGWIDTH = LVM_GETSTRINGWIDTHA;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_ARRANGE = LVM_FIRST + 22;
constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
constexpr UINT LVM_GETCOLUMN = LVM_GETCOLUMNA;
constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
constexpr UINT LVM_SETCOLUMN = LVM_SETCOLUMNA;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNA;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETVIEWRECT = LVM_FIRST + 34;
constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_GETORIGIN = LVM_FIRST + 41;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_GETITEMTEXT = LVM_GETITEMTEXTA;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTA;
// With LVS_OWNERDATA this sets how many items the list shows, as the owner keeps the data. Without
// that style it is just a hint for reserving memory and adds no items.
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
// wParam is passed through to the comparison as its third argument and lParam is the comparison
// function. Item indexes held by the caller are stale afterwards, since the items have moved.
// Items inserted without an lParam all compare alike here; LVM_SORTITEMSEX, which passes indexes,
// can still order them by their text.
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// Takes two inputs through the RECT it later fills: top holds the subitem number and left the
// LVIR_ code.
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;
constexpr UINT LVM_SORTITEMSEX = LVM_FIRST + 81;

constexpr DWORD LVS_ICON = 0x0000u;
constexpr DWORD LVS_REPORT = 0x0001u;
constexpr DWORD LVS_SMALLICON = 0x0002u;
constexpr DWORD LVS_LIST = 0x0003u;
// The four views are the numbers 0 to 3 in two bits. Mask first and then compare, as LVS_LIST (3)
// contains the LVS_REPORT bit (1) and LVS_ICON is 0, which no & test can find.
constexpr DWORD LVS_TYPEMASK = 0x0003u;
constexpr DWORD LVS_SINGLESEL = 0x0004u;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008u;
constexpr DWORD LVS_SORTASCENDING = 0x0010u;
constexpr DWORD LVS_SORTDESCENDING = 0x0020u;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040u;
constexpr DWORD LVS_NOLABELWRAP = 0x0080u;
constexpr DWORD LVS_AUTOARRANGE = 0x0100u;
constexpr DWORD LVS_EDITLABELS = 0x0200u;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400u;
constexpr DWORD LVS_OWNERDATA = 0x1000u;
constexpr DWORD LVS_NOSCROLL = 0x2000u;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000u;
constexpr DWORD LVS_NOSORTHEADER = 0x8000u;

// The extended styles are a separate set of numbers from the LVS_ window styles: LVS_EX_GRIDLINES
// and LVS_REPORT are both 1. They are set with LVM_SETEXTENDEDLISTVIEWSTYLE, whose wParam selects
// the bits to change (0 for all), and not through the style argument of window creation.
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001u;
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x00000002u;
constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004u;
constexpr DWORD LVS_EX_TRACKSELECT = 0x00000008u;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x00000010u;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020u;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x00000040u;
constexpr DWORD LVS_EX_TWOCLICKACTIVATE = 0x00000080u;
constexpr DWORD LVS_EX_FLATSB = 0x00000100u;
constexpr DWORD LVS_EX_INFOTIP = 0x00000400u;
constexpr DWORD LVS_EX_LABELTIP = 0x00004000u;
constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000u;

constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;
constexpr UINT LVIF_NORECOMPUTE = 0x0800;
// Added to the mask by the receiver of LVN_GETDISPINFO so that the control keeps the supplied
// value instead of asking at each need.
constexpr UINT LVIF_DI_SETITEM = 0x1000;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
// Holds an overlay number from 0 to 15 shifted left by 8, so it is a field to extract and not a
// flag to test. Overlay 1 is stored as 0x0100.
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
// A state image number shifted left by 12, where 0 means no state image. With LVS_EX_CHECKBOXES
// image 1 is the empty box and image 2 the ticked one, so a ticked item reads 0x2000 and (state >>
// 12) - 1 gives 1.
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

// A marker pointer with all bits set that tells the control to ask for the text through
// LVN_GETDISPINFO. It must be compared before the pointer is read as a string. It is a macro where
// its neighbours are constexpr, because the language does not allow reinterpret_cast in a constant
// expression.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<LONG_PTR>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
// Both special image numbers are negative, which keeps them clear of real indexes starting at 0.
// Check for them before passing iImage to an image list call, where -1 can have another meaning.
constexpr int I_IMAGECALLBACK = -1;
constexpr int I_IMAGENONE = -2;

struct LVITEMA {
  UINT mask;
  int iItem;
  // 0 is the item itself, 1 and up are the cells in the further columns. lParam and state belong
  // to the item, so they go with subitem 0.
  int iSubItem;
  UINT state;
  // Limits which bits of state are changed or read. The new state is (old & ~stateMask) | (state &
  // stateMask): an item that is focused and selected (0x0003), given stateMask 0x0002 and state 0,
  // ends as 0x0001, so it loses the selection and keeps the focus.
  UINT stateMask;
  LPSTR pszText;
  // The size of the caller's buffer when text is read. The control may also answer a get by
  // pointing pszText at its own storage, so read the result through pszText and not through the
  // buffer first passed in.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
};
using LVITEM = LVITEMA;
using LPLVITEMA = LVITEMA*;
using LPLVITEM = LVITEMA*;
using LV_ITEM = LVITEMA;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
// The bit for text differs between the record types: 0x0001 for list view items and tabs, 0x0004
// for columns, 0x0002 for header items. A mask built from the wrong family compiles and silently
// selects another member.
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr UINT LVCF_ORDER = 0x0020;

constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
constexpr int LVCFMT_IMAGE = 0x0800;
constexpr int LVCFMT_BITMAP_ON_RIGHT = 0x1000;
// The justify, image and bitmap-on-right values equal the HDF_ ones of the header control, but
// this bit does not carry over: 0x8000 is HDF_OWNERDRAW there. Mask a column format before handing
// it to a header item.
constexpr int LVCFMT_COL_HAS_IMAGES = 0x8000;

struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
};
using LVCOLUMN = LVCOLUMNA;
using LPLVCOLUMNA = LVCOLUMNA*;
using LPLVCOLUMN = LVCOLUMNA*;
using LV_COLUMN = LVCOLUMNA;

// Negative widths are requests, not sizes. LVSCW_AUTOSIZE fits the column to its widest item text,
// and LVSCW_AUTOSIZE_USEHEADER takes the header text into account too.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// Zero means no filter, so it cannot be tested with &. The four state filters after it have the
// same values as the matching LVIS_ bits, and the direction bits start at 0x0100 to stay clear of
// them.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_CUT = 0x0004;
constexpr UINT LVNI_DROPHILITED = 0x0008;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;
constexpr UINT LVNI_TOLEFT = 0x0400;
constexpr UINT LVNI_TORIGHT = 0x0800;

constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

struct LVHITTESTINFO {
  // The only input, in client coordinates of the list view. The message fills the other members,
  // and iItem is -1 when the point hits no item.
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
  int iGroup;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
// Equals 0x000E. Test it with & to ask whether any part of an item was hit, since a hit sets just
// one of the three bits.
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
// Has the same value as LVHT_ONITEMSTATEICON, so the flag alone does not tell a point above the
// client area from one on a state icon. Check iItem as well.
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;
constexpr UINT LVHT_TORIGHT = 0x0020;
constexpr UINT LVHT_TOLEFT = 0x0040;

struct LVFINDINFOA {
  // Decides which members are read: psz for LVFI_STRING and LVFI_PARTIAL, lParam for LVFI_PARAM,
  // and pt with vkDirection for LVFI_NEARESTXY. The rest may be left unset.
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
using LVFINDINFO = LVFINDINFOA;
using LPFINDINFOA = LVFINDINFOA*;
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;
constexpr UINT LVFI_WRAP = 0x0020;
constexpr UINT LVFI_NEARESTXY = 0x0040;

// LVM_SORTITEMS: compares the items' lParam values; LVM_SORTITEMSEX: their
// indexes. Negative: first before second.
using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortParam);

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare it with uOldState to find out what happened. A newly selected item has LVIS_SELECTED
  // set here and clear in uOldState; looking at the new state alone also catches changes of other
  // bits on an item that was selected already.
  UINT uNewState;
  UINT uOldState;
  // LVIF_ bits that name what changed. The two state members are meaningful if LVIF_STATE is among
  // them.
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
using NM_LISTVIEW = NMLISTVIEW;

constexpr UINT LVKF_ALT = 0x0001;
constexpr UINT LVKF_CONTROL = 0x0002;
constexpr UINT LVKF_SHIFT = 0x0004;

struct NMITEMACTIVATE {
  NMHDR hdr;
  // -1 when the click landed outside every item, so check it before using it as an index.
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  // LVKF_ bits for the modifier keys. The members before it repeat NMLISTVIEW in the same order,
  // and keeping them in step lets a handler written for the shorter record read this one.
  UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using LPNMLVKEYDOWN = NMLVKEYDOWN*;

struct NMLVDISPINFOA {
  NMHDR hdr;
  // item.mask names what the control wants, and the receiver fills just those members. For text it
  // either copies at most cchTextMax characters, the terminating null included, into pszText, or
  // points pszText at a string that outlives the notification.
  LVITEMA item;
};
using NMLVDISPINFO = NMLVDISPINFOA;
using LV_DISPINFO = NMLVDISPINFOA;

struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  // The receiver may overwrite clrText and clrTextBk during an item or subitem prepaint stage, and
  // the control then draws with the new colours. In subitem stages set them for each cell, or a
  // colour chosen for one column can carry over to the next.
  COLORREF clrText;
  COLORREF clrTextBk;
  // Valid when the draw stage includes CDDS_SUBITEM.
  int iSubItem;
  DWORD dwItemType;
  COLORREF clrFace;
  int iIconEffect;
  int iIconPhase;
  int iPartId;
  int iStateId;
  RECT rcText;
  UINT uAlign;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;

// Sent before the change, and a TRUE answer prevents it. LVN_ITEMCHANGED follows once the change
// is made, when it can no longer be refused.
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_BEGINRDRAG = LVN_FIRST - 11;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
// Works out to -150. The gaps in the numbering are part of the protocol, so a new code must not be
// squeezed in by renumbering.
constexpr UINT LVN_GETDISPINFOA = LVN_FIRST - 50;
constexpr UINT LVN_GETDISPINFO = LVN_GETDISPINFOA;
constexpr UINT LVN_SETDISPINFOA = LVN_FIRST - 51;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

// ---- header -------------------------------------------------------------------------------------

constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_INSERTITEMA = HDM_FIRST + 1;
constexpr UINT HDM_INSERTITEM = HDM_INSERTITEMA;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_GETITEMA = HDM_FIRST + 3;
constexpr UINT HDM_GETITEM = HDM_GETITEMA;
constexpr UINT HDM_SETITEMA = HDM_FIRST + 4;
constexpr UINT HDM_SETITEM = HDM_SETITEMA;
constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;
constexpr UINT HDM_HITTEST = HDM_FIRST + 6;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;

constexpr DWORD HDS_HORZ = 0x0000u;
constexpr DWORD HDS_BUTTONS = 0x0002u;
constexpr DWORD HDS_HIDDEN = 0x0008u;

constexpr UINT HDI_WIDTH = 0x0001;
// The same bit as HDI_WIDTH, because both describe the single member cxy. Which dimension it means
// follows from the orientation of the header.
constexpr UINT HDI_HEIGHT = HDI_WIDTH;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_BITMAP = 0x0010;
constexpr UINT HDI_IMAGE = 0x0020;
constexpr UINT HDI_ORDER = 0x0080;

constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_IMAGE = 0x0800;
constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
constexpr int HDF_BITMAP = 0x2000;
// Says that the item shows its text. It has no counterpart among the LVCFMT_ values, so code that
// builds a header item from a list view column must add it.
constexpr int HDF_STRING = 0x4000;
constexpr int HDF_OWNERDRAW = 0x8000;

struct HDITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
  UINT type;
  void* pvFilter;
};
using HDITEM = HDITEMA;
using LPHDITEMA = HDITEMA*;
using LPHDITEM = HDITEMA*;

struct HDLAYOUT {
  // The caller supplies both pointers. prc gives the area available to the header, and the control
  // writes its wanted place and size to pwpos, ready to be handed to SetWindowPos.
  RECT* prc;
  WINDOWPOS* pwpos;
};
using LPHDLAYOUT = HDLAYOUT*;

struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};
using LPHDHITTESTINFO = HDHITTESTINFO*;
constexpr UINT HHT_NOWHERE = 0x0001;
constexpr UINT HHT_ONHEADER = 0x0002;
constexpr UINT HHT_ONDIVIDER = 0x0004;
constexpr UINT HHT_ONDIVOPEN = 0x0008;

struct NMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;
  // May be null, so check it first; then its mask says which members are valid.
  HDITEMA* pitem;
};
using NMHEADER = NMHEADERA;
using LPNMHEADERA = NMHEADERA*;
using LPNMHEADER = NMHEADERA*;

constexpr UINT HDN_ITEMCHANGINGA = HDN_FIRST - 0;
constexpr UINT HDN_ITEMCHANGING = HDN_ITEMCHANGINGA;
constexpr UINT HDN_ITEMCHANGEDA = HDN_FIRST - 1;
constexpr UINT HDN_ITEMCHANGED = HDN_ITEMCHANGEDA;
constexpr UINT HDN_ITEMCLICKA = HDN_FIRST - 2;
constexpr UINT HDN_ITEMCLICK = HDN_ITEMCLICKA;
constexpr UINT HDN_ITEMDBLCLICKA = HDN_FIRST - 3;
constexpr UINT HDN_ITEMDBLCLICK = HDN_ITEMDBLCLICKA;
constexpr UINT HDN_DIVIDERDBLCLICKA = HDN_FIRST - 5;
constexpr UINT HDN_DIVIDERDBLCLICK = HDN_DIVIDERDBLCLICKA;
constexpr UINT HDN_BEGINTRACKA = HDN_FIRST - 6;
constexpr UINT HDN_BEGINTRACK = HDN_BEGINTRACKA;
constexpr UINT HDN_ENDTRACKA = HDN_FIRST - 7;
constexpr UINT HDN_ENDTRACK = HDN_ENDTRACKA;
constexpr UINT HDN_TRACKA = HDN_FIRST - 8;
constexpr UINT HDN_TRACK = HDN_TRACKA;

// ---- tab control ------------------------------------------------------------------------------

constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;
constexpr UINT TCM_GETITEM = TCM_GETITEMA;
constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;
constexpr UINT TCM_SETITEM = TCM_SETITEMA;
constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
constexpr UINT TCM_INSERTITEM = TCM_INSERTITEMA;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
// Returns the index of the tab selected before, or -1. Selecting by message sends neither
// TCN_SELCHANGING nor TCN_SELCHANGE, so the caller has to switch the visible page itself.
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
constexpr UINT TCM_SETITEMEXTRA = TCM_FIRST + 14;
// wParam gives the direction: TRUE turns a wanted display area into the window rectangle that
// surrounds it, FALSE turns a window rectangle into the area left for the page. The RECT in lParam
// is changed in place.
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
constexpr UINT TCM_DESELECTALL = TCM_FIRST + 50;

constexpr DWORD TCS_TABS = 0x0000u;
constexpr DWORD TCS_SINGLELINE = 0x0000u;
constexpr DWORD TCS_RIGHTJUSTIFY = 0x0000u;
constexpr DWORD TCS_SCROLLOPPOSITE = 0x0001u;
constexpr DWORD TCS_BOTTOM = 0x0002u;
// The same bit as TCS_BOTTOM: together with TCS_VERTICAL it means the right side, without it the
// bottom. The styles with value 0 above describe the default and cannot be tested with &.
constexpr DWORD TCS_RIGHT = 0x0002u;
constexpr DWORD TCS_MULTISELECT = 0x0004u;
constexpr DWORD TCS_FLATBUTTONS = 0x0008u;
constexpr DWORD TCS_FORCEICONLEFT = 0x0010u;
constexpr DWORD TCS_FORCELABELLEFT = 0x0020u;
constexpr DWORD TCS_HOTTRACK = 0x0040u;
constexpr DWORD TCS_VERTICAL = 0x0080u;
constexpr DWORD TCS_BUTTONS = 0x0100u;
constexpr DWORD TCS_MULTILINE = 0x0200u;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400u;
constexpr DWORD TCS_RAGGEDRIGHT = 0x0800u;
constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000u;
constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000u;
constexpr DWORD TCS_TOOLTIPS = 0x4000u;
constexpr DWORD TCS_FOCUSNEVER = 0x8000u;

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_RTLREADING = 0x0004;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

constexpr DWORD TCIS_BUTTONPRESSED = 0x0001u;
constexpr DWORD TCIS_HIGHLIGHTED = 0x0002u;

struct TCITEMA {
  UINT mask;
  DWORD dwState;
  // Names the bits of dwState that are to be read or changed, in the way stateMask does for a list
  // view item.
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
using TCITEM = TCITEMA;
using LPTCITEMA = TCITEMA*;
using LPTCITEM = TCITEMA*;
using TC_ITEM = TCITEMA;

struct TCHITTESTINFO {
  POINT pt;
  // Filled with TCHT_ bits. There is no index member here as in the list view record; the tab
  // index is the return value of TCM_HITTEST, -1 for none.
  UINT flags;
};
using LPTCHITTESTINFO = TCHITTESTINFO*;
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// TCN_SELCHANGING: a non-zero answer keeps the current tab.
constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// ---- trackbar -------------------------------------------------------------------------------------

constexpr UINT TBM_GETPOS = WM_USER;
// Numbers from WM_USER up have a meaning within one window class only. WM_USER + 1 is also
// PBM_SETRANGE, TTM_ACTIVATE, TB_ENABLEBUTTON and CBEM_INSERTITEMA, so a message sent to the wrong
// window is not rejected but read as something else.
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_GETTIC = WM_USER + 3;
constexpr UINT TBM_SETTIC = WM_USER + 4;
constexpr UINT TBM_SETPOS = WM_USER + 5;
// Packs both ends into lParam as 16-bit halves, the minimum in the low word. For limits that do
// not fit in 16 bits use TBM_SETRANGEMIN and TBM_SETRANGEMAX, which take a whole lParam each.
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_CLEARTICS = WM_USER + 9;
constexpr UINT TBM_SETSEL = WM_USER + 10;
constexpr UINT TBM_SETSELSTART = WM_USER + 11;
constexpr UINT TBM_SETSELEND = WM_USER + 12;
constexpr UINT TBM_GETPTICS = WM_USER + 14;
constexpr UINT TBM_GETTICPOS = WM_USER + 15;
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
constexpr UINT TBM_GETSELSTART = WM_USER + 17;
constexpr UINT TBM_GETSELEND = WM_USER + 18;
constexpr UINT TBM_CLEARSEL = WM_USER + 19;
// Has an effect on a trackbar with TBS_AUTOTICKS, which is what places ticks at regular steps.
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;
constexpr UINT TBM_SETTHUMBLENGTH = WM_USER + 27;
constexpr UINT TBM_GETTHUMBLENGTH = WM_USER + 28;
constexpr UINT TBM_SETBUDDY = WM_USER + 32;
constexpr UINT TBM_GETBUDDY = WM_USER + 33;

constexpr DWORD TBS_AUTOTICKS = 0x0001u;
constexpr DWORD TBS_VERT = 0x0002u;
constexpr DWORD TBS_HORZ = 0x0000u;
constexpr DWORD TBS_TOP = 0x0004u;
constexpr DWORD TBS_BOTTOM = 0x0000u;
// The same bit as TBS_TOP: with TBS_VERT it puts the ticks on the left, otherwise on top.
// TBS_BOTTOM and TBS_RIGHT are the zero default.
constexpr DWORD TBS_LEFT = 0x0004u;
constexpr DWORD TBS_RIGHT = 0x0000u;
constexpr DWORD TBS_BOTH = 0x0008u;
constexpr DWORD TBS_NOTICKS = 0x0010u;
constexpr DWORD TBS_ENABLESELRANGE = 0x0020u;
constexpr DWORD TBS_FIXEDLENGTH = 0x0040u;
constexpr DWORD TBS_NOTHUMB = 0x0080u;
constexpr DWORD TBS_TOOLTIPS = 0x0100u;
constexpr DWORD TBS_REVERSED = 0x0200u;
constexpr DWORD TBS_DOWNISLEFT = 0x0400u;

// Scroll codes in the low word of WM_HSCROLL / WM_VSCROLL from a trackbar.
constexpr int TB_LINEUP = 0;
constexpr int TB_LINEDOWN = 1;
constexpr int TB_PAGEUP = 2;
constexpr int TB_PAGEDOWN = 3;
// For this code and TB_THUMBTRACK the high word of wParam carries the position. For the other
// codes it does not, so ask with TBM_GETPOS. These TB_ names are scroll codes and not messages,
// unlike the tool bar's TB_ names below.
constexpr int TB_THUMBPOSITION = 4;
constexpr int TB_THUMBTRACK = 5;
constexpr int TB_TOP = 6;
constexpr int TB_BOTTOM = 7;
constexpr int TB_ENDTRACK = 8;

// ---- progress bar ----------------------------------------------------------------------------------

constexpr UINT PBM_SETRANGE = WM_USER + 1;   // lParam MAKELPARAM(low, high), 16-bit; returns the old range
constexpr UINT PBM_SETPOS = WM_USER + 2;     // returns the old position
constexpr UINT PBM_DELTAPOS = WM_USER + 3;   // returns the old position
constexpr UINT PBM_SETSTEP = WM_USER + 4;    // returns the old step
constexpr UINT PBM_STEPIT = WM_USER + 5;     // wraps to the low end past the high end
// Takes the low end in wParam and the high end in lParam, each at full width, for limits beyond
// the 16-bit halves of PBM_SETRANGE.
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
// The return value carries just one end, chosen by wParam. A caller that needs both passes a
// PBRANGE.
constexpr UINT PBM_GETRANGE = WM_USER + 7;   // wParam TRUE: the low end; lParam PBRANGE* or null
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
constexpr UINT PBM_SETBKCOLOR = CCM_SETBKCOLOR;
constexpr UINT PBM_SETMARQUEE = WM_USER + 10;

constexpr DWORD PBS_SMOOTH = 0x01u;
constexpr DWORD PBS_VERTICAL = 0x04u;
constexpr DWORD PBS_MARQUEE = 0x08u;

struct PBRANGE {
  int iLow;
  int iHigh;
};
using PPBRANGE = PBRANGE*;

// ---- up-down control -------------------------------------------------------------------------------

constexpr UINT UDM_SETRANGE = WM_USER + 101;  // lParam MAKELONG(upper, lower)
// The order is easy to reverse: the upper limit is in the low word. A range from 0 to 100 is
// MAKELONG(100, 0), which is 0x00000064. The halves are signed 16-bit numbers, so cast each to
// short before use or a negative limit reads as a large positive one.
constexpr UINT UDM_GETRANGE = WM_USER + 102;  // returns MAKELONG(upper, lower)
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;    // high word non-zero on error
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETACCEL = WM_USER + 107;
constexpr UINT UDM_GETACCEL = WM_USER + 108;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
// The order is opposite to UDM_SETRANGE, where the upper limit comes first.
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam lower, lParam upper
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam int* lower, lParam int* upper
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;    // lParam BOOL* error (may be null)

constexpr DWORD UDS_WRAP = 0x0001u;
constexpr DWORD UDS_SETBUDDYINT = 0x0002u;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004u;
constexpr DWORD UDS_ALIGNLEFT = 0x0008u;
constexpr DWORD UDS_AUTOBUDDY = 0x0010u;
constexpr DWORD UDS_ARROWKEYS = 0x0020u;
constexpr DWORD UDS_HORZ = 0x0040u;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080u;
constexpr DWORD UDS_HOTTRACK = 0x0100u;

constexpr int UD_MAXVAL = 0x7FFF;
// -32767 and not -32768, which makes the 16-bit range symmetric about zero.
constexpr int UD_MINVAL = -UD_MAXVAL;

struct UDACCEL {
  // Seconds an arrow has been held before nInc becomes the step. UDM_SETACCEL takes an array of
  // these, which must be sorted by rising nSec.
  UINT nSec;
  UINT nInc;
};
using LPUDACCEL = UDACCEL*;

// UDN_DELTAPOS: a non-zero answer keeps the position.
struct NMUPDOWN {
  NMHDR hdr;
  // The position before the change. The proposed one is iPos + iDelta: 5 with a delta of -1 is
  // about to become 4. The receiver may write another iDelta to change the step.
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
using NM_UPDOWN = NMUPDOWN;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

// ---- date-time picker --------------------------------------------------------------------------------

constexpr UINT DTM_FIRST = 0x1000;
// The picker's numbers start at 0x1000 as the list view's do, so this one equals LVM_SETBKCOLOR.
// Only the class of the receiving window separates them.
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;  // returns GDT_VALID / GDT_NONE
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;  // wParam GDT_VALID / GDT_NONE
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;       // lParam SYSTEMTIME[2]; returns GDTR_* flags
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;       // wParam GDTR_* flags, lParam SYSTEMTIME[2]
constexpr UINT DTM_SETFORMATA = DTM_FIRST + 5;     // lParam format text, null: the style's default
constexpr UINT DTM_SETFORMAT = DTM_SETFORMATA;
constexpr UINT DTM_SETMCCOLOR = DTM_FIRST + 6;
constexpr UINT DTM_GETMCCOLOR = DTM_FIRST + 7;
constexpr UINT DTM_GETMONTHCAL = DTM_FIRST + 8;
constexpr UINT DTM_SETMCFONT = DTM_FIRST + 9;
constexpr UINT DTM_GETMCFONT = DTM_FIRST + 10;

constexpr DWORD DTS_UPDOWN = 0x0001u;
constexpr DWORD DTS_SHOWNONE = 0x0002u;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000u;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004u;
// The format occupies the bits 0x000C: 0 is the short date, 4 the long date, 0x000C the short date
// with century, and 8 the time. Testing only the DTS_LONGDATEFORMAT bit would also match this
// style.
constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000Cu;
// Contains the DTS_UPDOWN bit (0x0008 | 0x0001), so a time picker always tests as an up-down one.
// To recognise it, mask with 0x000C and compare with 8.
constexpr DWORD DTS_TIMEFORMAT = 0x0009u;
constexpr DWORD DTS_APPCANPARSE = 0x0010u;
constexpr DWORD DTS_RIGHTALIGN = 0x0020u;

// Signed, unlike the two DWORD results below, so that it can be compared with the message result
// directly. Storing that result in a DWORD first would lose the sign on a 64-bit LRESULT.
constexpr LRESULT GDT_ERROR = -1;
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;
// The flags tell which entries of the SYSTEMTIME pair are valid: entry 0 for GDTR_MIN, entry 1 for
// GDTR_MAX. An end without its flag has no limit.
constexpr DWORD GDTR_MIN = 0x0001u;
constexpr DWORD GDTR_MAX = 0x0002u;

struct NMDATETIMECHANGE {
  // Named nmhdr and not hdr as in the other notification records, so code that is generic over the
  // member name does not fit it.
  NMHDR nmhdr;
  DWORD dwFlags;  // GDT_VALID / GDT_NONE
  // Meaningful when dwFlags is GDT_VALID; with GDT_NONE the user has cleared the date.
  SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;
constexpr UINT DTN_DROPDOWN = DTN_FIRST2 - 1;
constexpr UINT DTN_CLOSEUP = DTN_FIRST2;

// ---- tool tips --------------------------------------------------------------------------------------

constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTM_ADDTOOL = TTM_ADDTOOLA;
constexpr UINT TTM_DELTOOLA = WM_USER + 5;
constexpr UINT TTM_DELTOOL = TTM_DELTOOLA;
constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
constexpr UINT TTM_NEWTOOLRECT = TTM_NEWTOOLRECTA;
// Passes mouse messages to the tip window, which otherwise does not see those sent to the tool.
// Tools registered with TTF_SUBCLASS do not need it.
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLINFOA = WM_USER + 8;
constexpr UINT TTM_GETTOOLINFO = TTM_GETTOOLINFOA;
constexpr UINT TTM_SETTOOLINFOA = WM_USER + 9;
constexpr UINT TTM_SETTOOLINFO = TTM_SETTOOLINFOA;
constexpr UINT TTM_HITTESTA = WM_USER + 10;
constexpr UINT TTM_GETTEXTA = WM_USER + 11;
constexpr UINT TTM_GETTEXT = TTM_GETTEXTA;
constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
constexpr UINT TTM_UPDATETIPTEXT = TTM_UPDATETIPTEXTA;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_ENUMTOOLSA = WM_USER + 14;
constexpr UINT TTM_GETCURRENTTOOLA = WM_USER + 15;
constexpr UINT TTM_WINDOWFROMPOINT = WM_USER + 16;
constexpr UINT TTM_TRACKACTIVATE = WM_USER + 17;
constexpr UINT TTM_TRACKPOSITION = WM_USER + 18;
constexpr UINT TTM_SETTIPBKCOLOR = WM_USER + 19;
constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
constexpr UINT TTM_GETTIPBKCOLOR = WM_USER + 22;
constexpr UINT TTM_GETTIPTEXTCOLOR = WM_USER + 23;
// Besides limiting the width, setting it allows text of several lines; -1, the default, permits
// any width on one line.
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_SETMARGIN = WM_USER + 26;
constexpr UINT TTM_GETMARGIN = WM_USER + 27;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_UPDATE = WM_USER + 29;

constexpr DWORD TTS_ALWAYSTIP = 0x01u;
constexpr DWORD TTS_NOPREFIX = 0x02u;
constexpr DWORD TTS_NOANIMATE = 0x10u;
constexpr DWORD TTS_NOFADE = 0x20u;
constexpr DWORD TTS_BALLOON = 0x40u;

constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_RTLREADING = 0x0004;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;
constexpr UINT TTF_DI_SETITEM = 0x8000;

// Derives the other three delays from a single value, while the codes after it set one delay each.
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

// A tool is the pair (hwnd, uId); with TTF_IDISHWND uId is the tool's window
// and `rect` is not used. lpszText may be LPSTR_TEXTCALLBACK (TTN_GETDISPINFO
// asks the hwnd) or a string id with hinst.
struct TOOLINFOA {
  // Must be set before each message that passes the record. It tells the receiver how far the
  // caller's record reaches, so lParam and lpReserved may be touched only if the size covers them.
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
using TOOLINFO = TOOLINFOA;
using TTTOOLINFOA = TOOLINFOA;
using TTTOOLINFO = TOOLINFOA;
using LPTOOLINFOA = TOOLINFOA*;
using LPTOOLINFO = TOOLINFOA*;
using PTOOLINFOA = TOOLINFOA*;
// The record without lParam and lpReserved, as older callers size it.
constexpr UINT TTTOOLINFOA_V1_SIZE = static_cast<UINT>(offsetof(TOOLINFOA, lParam));
// The record up to and including lParam. With 8-byte pointers and handles the two sizes are 56 and
// 64. Both come from offsetof, so inserting or reordering members before lpReserved changes them.
constexpr UINT TTTOOLINFOA_V2_SIZE = static_cast<UINT>(offsetof(TOOLINFOA, lpReserved));

struct TTHITTESTINFOA {
  HWND hwnd;
  POINT pt;
  // Filled by the hit test, but ti.cbSize must be set beforehand like that of any other tool
  // record.
  TOOLINFOA ti;
};
using TTHITTESTINFO = TTHITTESTINFOA;

struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  // The receiver can answer in three ways: copy a text of up to 79 characters plus the null into
  // this buffer, point lpszText at a longer string, or set hinst and put a string resource id in
  // lpszText. A string that lpszText points at must stay alive after the handler returns, so a
  // local array will not do.
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using NMTTDISPINFO = NMTTDISPINFOA;
using LPNMTTDISPINFOA = NMTTDISPINFOA*;
using LPNMTTDISPINFO = NMTTDISPINFOA*;
using TOOLTIPTEXTA = NMTTDISPINFOA;
using TOOLTIPTEXT = NMTTDISPINFOA;

constexpr UINT TTN_GETDISPINFOA = TTN_FIRST - 0;
constexpr UINT TTN_GETDISPINFO = TTN_GETDISPINFOA;
constexpr UINT TTN_NEEDTEXTA = TTN_GETDISPINFOA;
constexpr UINT TTN_NEEDTEXT = TTN_GETDISPINFOA;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;

// ---- tool bar -----------------------------------------------------------------------------------------

constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
constexpr UINT TB_INDETERMINATE = WM_USER + 5;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_ISBUTTONPRESSED = WM_USER + 11;
constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
constexpr UINT TB_ISBUTTONINDETERMINATE = WM_USER + 13;
// Replaces the complete state byte. To check an enabled button send TBSTATE_ENABLED |
// TBSTATE_CHECKED (0x05); sending only TBSTATE_CHECKED also disables it. TB_CHECKBUTTON changes
// the one bit alone.
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_GETSTATE = WM_USER + 18;
constexpr UINT TB_ADDBITMAP = WM_USER + 19;  // wParam image count, lParam TBADDBITMAP*
constexpr UINT TB_ADDBUTTONSA = WM_USER + 20;  // wParam count, lParam TBBUTTON[]
constexpr UINT TB_ADDBUTTONS = TB_ADDBUTTONSA;
constexpr UINT TB_INSERTBUTTONA = WM_USER + 21;
constexpr UINT TB_INSERTBUTTON = TB_INSERTBUTTONA;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
// Takes a zero-based position, as do TB_DELETEBUTTON, TB_GETITEMRECT and TB_SETCMDID, while the
// enable, check and state messages take a command id. TB_COMMANDTOINDEX turns an id into a
// position, or -1 if no button has it.
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_ADDSTRINGA = WM_USER + 28;
constexpr UINT TB_ADDSTRING = TB_ADDSTRINGA;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
// Sent with sizeof(TBBUTTON) before the first button is added, so that the control knows the
// stride of the array it is given.
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_GETTOOLTIPS = WM_USER + 35;
constexpr UINT TB_SETTOOLTIPS = WM_USER + 36;
constexpr UINT TB_SETPARENT = WM_USER + 37;
constexpr UINT TB_SETROWS = WM_USER + 39;
constexpr UINT TB_GETROWS = WM_USER + 40;
constexpr UINT TB_SETCMDID = WM_USER + 42;
constexpr UINT TB_CHANGEBITMAP = WM_USER + 43;
constexpr UINT TB_GETBITMAP = WM_USER + 44;
constexpr UINT TB_GETBUTTONTEXTA = WM_USER + 45;
constexpr UINT TB_GETBUTTONTEXT = TB_GETBUTTONTEXTA;
constexpr UINT TB_REPLACEBITMAP = WM_USER + 46;
constexpr UINT TB_SETINDENT = WM_USER + 47;
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_GETRECT = WM_USER + 51;
constexpr UINT TB_SETSTYLE = WM_USER + 56;
constexpr UINT TB_GETSTYLE = WM_USER + 57;
constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;
constexpr UINT TB_SETBUTTONWIDTH = WM_USER + 59;

constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;
constexpr BYTE TBSTATE_ELLIPSES = 0x40;
constexpr BYTE TBSTATE_MARKED = 0x80;

// Button styles (a byte of TBBUTTON) and tool bar window styles share the
// TBSTYLE_ names.
constexpr DWORD TBSTYLE_BUTTON = 0x0000u;
constexpr DWORD TBSTYLE_SEP = 0x0001u;
constexpr DWORD TBSTYLE_CHECK = 0x0002u;
constexpr DWORD TBSTYLE_GROUP = 0x0004u;
// Equals 0x0006: a check button that releases the others in its group when pressed.
constexpr DWORD TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr DWORD TBSTYLE_DROPDOWN = 0x0008u;
constexpr DWORD TBSTYLE_AUTOSIZE = 0x0010u;
constexpr DWORD TBSTYLE_NOPREFIX = 0x0020u;
// From here on the values need more than 8 bits and are window styles. Stored in the fsStyle byte
// of a button they would be cut to 0; the values up to 0x0020 fit and equal the BTNS_ constants.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100u;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200u;
constexpr DWORD TBSTYLE_ALTDRAG = 0x0400u;
constexpr DWORD TBSTYLE_FLAT = 0x0800u;
constexpr DWORD TBSTYLE_LIST = 0x1000u;
constexpr DWORD TBSTYLE_CUSTOMERASE = 0x2000u;
constexpr DWORD TBSTYLE_REGISTERDROP = 0x4000u;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000u;

constexpr BYTE BTNS_BUTTON = 0x00;
constexpr BYTE BTNS_SEP = 0x01;
constexpr BYTE BTNS_CHECK = 0x02;
constexpr BYTE BTNS_GROUP = 0x04;
constexpr BYTE BTNS_CHECKGROUP = BTNS_GROUP | BTNS_CHECK;
constexpr BYTE BTNS_DROPDOWN = 0x08;
constexpr BYTE BTNS_AUTOSIZE = 0x10;
constexpr BYTE BTNS_NOPREFIX = 0x20;
constexpr BYTE BTNS_SHOWTEXT = 0x40;
constexpr BYTE BTNS_WHOLEDROPDOWN = 0x80;

struct TBBUTTON {
  // An image index, except for a separator, where it gives the width in pixels.
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  // Fills the gap after the two bytes so that dwData is aligned without hidden padding. With
  // 8-byte pointers it is 6 bytes long and dwData starts at 4 + 4 + 1 + 1 + 6 = 16; with 4-byte
  // pointers it is 2 bytes and dwData starts at 12.
  BYTE bReserved[sizeof(void*) - 2];
  DWORD_PTR dwData;
  // Either the index of a string added with TB_ADDSTRING or a pointer to the text, which is why it
  // is as wide as a pointer.
  INT_PTR iString;
};
using PTBBUTTON = TBBUTTON*;
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;

// hInst null: nID is an HBITMAP; otherwise nID names a bitmap resource of
// the module hInst.
struct TBADDBITMAP {
  HINSTANCE hInst;
  // As wide as a pointer so that it can hold either a resource id or a bitmap handle.
  UINT_PTR nID;
};
using LPTBADDBITMAP = TBADDBITMAP*;

// ---- rich edit ----------------------------------------------------------------------------------------

constexpr UINT EM_CANPASTE = WM_USER + 50;
constexpr UINT EM_DISPLAYBAND = WM_USER + 51;
constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_FINDTEXT = WM_USER + 56;
// Returns the index of the first character that did not fit, which becomes chrg.cpMin for the next
// page. Repeat until the end of the text is reached, then send it once with a null lParam, since
// the cached layout is otherwise kept.
constexpr UINT EM_FORMATRANGE = WM_USER + 57;  // wParam TRUE: draw; lParam FORMATRANGE* (null frees the cache)
constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
// The message carries no buffer size, so the caller must provide room for the selection and its
// null: cpMax - cpMin + 1 characters, taken from EM_EXGETSEL.
constexpr UINT EM_GETSELTEXT = WM_USER + 62;
constexpr UINT EM_HIDESELECTION = WM_USER + 63;
constexpr UINT EM_REQUESTRESIZE = WM_USER + 65;
constexpr UINT EM_SELECTIONTYPE = WM_USER + 66;
constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
constexpr UINT EM_SETTARGETDEVICE = WM_USER + 72;
constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;

struct CHARRANGE {
  // First character included, cpMax excluded: 2 and 5 cover characters 2, 3 and 4, and equal
  // values mean an empty range. In EM_EXSETSEL the pair 0 and -1 selects the whole text.
  LONG cpMin;
  LONG cpMax;
};

struct FORMATRANGE {
  HDC hdc;        // the DC drawn on
  HDC hdcTarget;  // the DC measured with (may equal hdc)
  // A twip is 1/1440 inch, so a width of 6 inches is 8640 whatever the resolution of the device.
  // Pixel sizes must be converted first, as pixels * 1440 / dots per inch. The control may change
  // this rectangle, so set it again before each page.
  RECT rc;        // the area to fill, in twips
  RECT rcPage;    // the whole page, in twips
  CHARRANGE chrg; // the characters to lay out; cpMax -1: to the end
};

struct CHARFORMATA {
  UINT cbSize;
  // CFM_ bits that say which members and which effect bits are valid. A member without its bit is
  // left alone on a set.
  DWORD dwMask;
  DWORD dwEffects;
  // Twenty twips make a point, so 10-point text is 200. Used when dwMask has CFM_SIZE.
  LONG yHeight;  // twips
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[LF_FACESIZE];
};
using CHARFORMAT = CHARFORMATA;
// The members add up to 58 bytes, and 4-byte alignment rounds that up to 60. cbSize tells the
// receiver which form of the record it has, so a changed layout must stop the build here rather
// than be misread at run time.
static_assert(sizeof(CHARFORMATA) == 60);

constexpr DWORD CFM_BOLD = 0x00000001u;
constexpr DWORD CFM_ITALIC = 0x00000002u;
constexpr DWORD CFM_UNDERLINE = 0x00000004u;
constexpr DWORD CFM_STRIKEOUT = 0x00000008u;
constexpr DWORD CFM_PROTECTED = 0x00000010u;
constexpr DWORD CFM_LINK = 0x00000020u;
constexpr DWORD CFM_CHARSET = 0x08000000u;
constexpr DWORD CFM_OFFSET = 0x10000000u;
constexpr DWORD CFM_FACE = 0x20000000u;
// Shares its value with the effect CFE_AUTOCOLOR. With this bit in the mask, that effect picks the
// system text colour, and without the effect crTextColor is used.
constexpr DWORD CFM_COLOR = 0x40000000u;
constexpr DWORD CFM_SIZE = 0x80000000u;
// Works out to 0x4000003F. It covers the bits of dwEffects that can be set or cleared; size, face,
// offset and character set have members of their own and must be added to the mask separately.
constexpr DWORD CFM_EFFECTS = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFM_PROTECTED |
                              CFM_LINK;

// Needs CFM_BOLD in dwMask to count. Mask bit and effect bit together turn bold on, the mask bit
// alone turns it off, and the effect bit alone does nothing. The other effects work in the same
// way.
constexpr DWORD CFE_BOLD = 0x00000001u;
constexpr DWORD CFE_ITALIC = 0x00000002u;
constexpr DWORD CFE_UNDERLINE = 0x00000004u;
constexpr DWORD CFE_STRIKEOUT = 0x00000008u;
constexpr DWORD CFE_PROTECTED = 0x00000010u;
constexpr DWORD CFE_LINK = 0x00000020u;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000u;

// Zero, so it is recognised by comparison and not with &. It sets the format used for new text.
constexpr WPARAM SCF_DEFAULT = 0x0000;
constexpr WPARAM SCF_SELECTION = 0x0001;
// Applies the format to the word at the selection and is combined with SCF_SELECTION, giving
// 0x0003.
constexpr WPARAM SCF_WORD = 0x0002;
constexpr WPARAM SCF_ALL = 0x0004;
