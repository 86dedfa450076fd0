// The dialog manager: dialogs made from templates (win32/dialog_template.h)
// that resource modules carry, modal and modeless; the dialog procedure and
// its default handling; keyboard navigation between the controls; dialog
// units; images (bitmaps, icons, cursors) loaded from resource modules.
//
// Choices made where the platform leaves room:
// - A dialog is a window of the "#32770" class. Its dialog procedure lives
//   in the DWLP_DLGPROC slot and may be replaced with SetWindowLongPtr; the
//   previous one is called with CallWindowProc (a DLGPROC cast to WNDPROC).
//   Before each message DefDlgProc clears DWLP_MSGRESULT; when the procedure
//   returns TRUE the message's answer is DWLP_MSGRESULT (WM_NOTIFY answers),
//   except for WM_INITDIALOG, WM_CTLCOLOR*, WM_COMPAREITEM,
//   WM_QUERYDRAGICON, WM_VKEYTOITEM and WM_CHARTOITEM, whose answer is the
//   procedure's own result.
// - Creation: the dialog window (hidden), WM_SETFONT with the template's
//   font, the controls in template order (each gets WM_SETFONT; z-order =
//   tab order; a control that cannot be made fails the whole dialog with
//   ERROR_CANNOT_FIND_WND_CLASS), WM_INITDIALOG (wParam: the first tab stop;
//   a nonzero answer sets the focus there, zero keeps the focus the handler
//   set), then the dialog is shown when its style has WS_VISIBLE (a modal
//   dialog is always shown). A popup dialog's position is relative to its
//   owner's client area (screen with DS_ABSALIGN or without owner); DS_CENTER
//   centres it over the owner (the screen without owner). A popup is kept on
//   the screen.
// - Owner: a dialog made without owner is owned by the window the default
//   owner hook names (the application's main window); a child window given
//   as owner is replaced by its top-level window.
// - Modal loops nest. The owner is disabled while the loop runs and enabled
//   and activated again after. EndDialog may be called from any handler, any
//   window or any thread; on the dialog's thread it hides the dialog at
//   once, and the loop ends after the message being handled. WM_QUIT ends every running modal loop
//   (the dialog's result is the quit code) and is posted again.
// - The modal loop hands each message first to the message filter (see
//   setDialogMessageFilter), then to IsDialogMessage of the dialog the
//   message's window belongs to (the modal dialog or a modeless dialog of
//   the thread), else translates and dispatches it.
// - Missing template: DialogBoxParam returns -1 and CreateDialogParam null,
//   with the error of the resource lookup (ERROR_RESOURCE_NAME_NOT_FOUND,
//   ...); a template that does not parse: ERROR_INVALID_DATA.
// - Dialog units: the base units of a dialog are its font's average
//   character width (the width of the 52 letters A-Z a-z / 26, rounded
//   half up) and its character height (tmHeight); x units are a quarter of
//   the width, y units an eighth of the height. GetDialogBaseUnits answers
//   for the default dialog font (8-point "MS Sans Serif").
// - IsDialogMessage: Tab / Shift+Tab go to the next / previous visible,
//   enabled WS_TABSTOP control in z-order, also into child windows with
//   WS_EX_CONTROLPARENT (child dialogs with DS_CONTROL); arrow keys move
//   inside the WS_GROUP group (a radio button reached so is clicked);
//   Enter clicks the focused push button, else the default button
//   (DM_GETDEFID), else IDOK; Esc sends IDCANCEL. A control's WM_GETDLGCODE
//   answer keeps the keys it asks for.
#pragma once

#include <functional>

#include "win32/dialog_template.h"
#include "win32/gdi.h"
#include "win32/resource.h"
#include "win32/user.h"

// ---- styles and messages -------------------------------------------------------------

constexpr DWORD DS_ABSALIGN = 0x0001u;
constexpr DWORD DS_SYSMODAL = 0x0002u;
constexpr DWORD DS_3DLOOK = 0x0004u;
constexpr DWORD DS_FIXEDSYS = 0x0008u;
constexpr DWORD DS_NOFAILCREATE = 0x0010u;
constexpr DWORD DS_LOCALEDIT = 0x0020u;
constexpr DWORD DS_SETFONT = 0x0040u;
constexpr DWORD DS_MODALFRAME = 0x0080u;
constexpr DWORD DS_NOIDLEMSG = 0x0100u;
constexpr DWORD DS_SETFOREGROUND = 0x0200u;
constexpr DWORD DS_CONTROL = 0x0400u;
constexpr DWORD DS_CENTER = 0x0800u;
constexpr DWORD DS_CENTERMOUSE = 0x1000u;
constexpr DWORD DS_CONTEXTHELP = 0x2000u;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// WM_GETDLGCODE answers of the controls.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
// High word of a DM_GETDEFID answer that holds an id.
constexpr WORD DC_HASDEFID = 0x534B;

constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;

// ---- dialogs -------------------------------------------------------------------------

// Modal: the value given to EndDialog; -1 when the dialog cannot be made.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(instance, templateName, owner, proc, param);
}
inline INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParamA(instance, templateName, owner, proc, 0);
}
inline INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParamA(instance, templateName, owner, proc, 0);
}
// Modeless: the dialog window, or null.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
inline HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateDialogParamA(instance, templateName, owner, proc, param);
}
inline HWND CreateDialogA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return CreateDialogParamA(instance, templateName, owner, proc, 0);
}
inline HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return CreateDialogParamA(instance, templateName, owner, proc, 0);
}
// Ends a modal dialog with `result` (the loop ends, the window is destroyed
// by the loop) or hides a modeless one. FALSE for a window that is no
// dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcA(dialog, message, wParam, lParam);
}
// TRUE when `msg` was for `dialog` or one of its controls and was handled
// (navigation keys) or dispatched.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
inline BOOL IsDialogMessage(HWND dialog, LPMSG msg) { return IsDialogMessageA(dialog, msg); }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
inline BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetDlgItemTextA(dialog, id, text); }
inline UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return GetDlgItemTextA(dialog, id, buffer, size);
}
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Leading and trailing blanks are allowed, nothing else but the number;
// `translated` (may be null) tells whether it was one in range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears every other button with an id in first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// Dialog units of `dialog` to pixels, in place.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// MAKELONG(base width, base height) of the default dialog font.
LONG GetDialogBaseUnits();

// ---- images from resource modules -----------------------------------------------------

struct ICONINFO {
  BOOL fIcon;  // TRUE: icon, FALSE: cursor
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // 1 bpp: set where the icon is transparent
  HBITMAP hbmColor;  // 32 bpp with alpha (a DIB section)
};
using PICONINFO = ICONINFO*;

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// A device bitmap made from the module's RT_BITMAP entry (null module: the
// program's own resources); null with the lookup's error.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
inline HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) { return LoadBitmapA(instance, name); }
// The caller's copies (GetIconInfo gives new bitmaps the caller deletes).
BOOL GetIconInfo(HICON icon, PICONINFO info);
// Draws the icon at its own size, blended by its alpha.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// cx, cy 0: the icon's own size (DI_DEFAULTSIZE: SM_CXICON x SM_CYICON).
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);
// An icon (or cursor) from a 32-bpp colour bitmap; the mask may be null.
HICON CreateIconIndirect(PICONINFO info);

namespace vistrel::win32 {

// The owner of dialogs made without one (the application's main window).
// Null hook: such dialogs have no owner.
void setDefaultDialogOwner(std::function<HWND()> hook);
HWND defaultDialogOwner();

// Called by the modal loops with each message before IsDialogMessage; true
// means the message was handled (a class library's PreTranslateMessage).
// One per process; null removes it.
void setDialogMessageFilter(std::function<bool(MSG&)> filter);

// Dialogs from a parsed template (the built-in dialogs of the platform and
// the class library). `instance` is the module the controls load their
// images from.
HWND createDialog(const DialogTemplate& dlg, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR dialogBox(const DialogTemplate& dlg, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param);

// Runs the modal loop of a dialog made modeless (createDialog /
// CreateDialogParam, shown or not): shows it, disables its owner, returns
// EndDialog's value and destroys the dialog.
INT_PTR runModalDialog(HWND dialog);

// The base units (x: average character width, y: height) of a font.
SIZE dialogBaseUnits(HFONT font);

// True for a window of the dialog class (or one made by this manager).
bool isDialogWindow(HWND window);

// True while a modal loop runs for the dialog (DialogBox, the common
// dialogs, runModalDialog) and it has not been ended.
bool inModalLoop(HWND dialog);

}  // namespace vistrel::win32
