// The window half of the class library: command targets and message maps,
// windows (CWnd), dialogs (CDialog) and dialog data exchange, the application
// object (CWinApp), drawing classes (CDC and the GDI objects) and the standard
// control wrappers.
//
// How it works here:
// - A CWnd is attached to its HWND in one process-wide map. FromHandle gives
//   the attached object, or a temporary wrapper for a window nobody attached
//   (kept per thread; dropped once its window is gone).
// - Windows of classes registered with AfxRegisterWndClass (or any class
//   whose procedure is AfxWndProc) are attached before their first message.
//   Windows of other classes (the system controls) are subclassed right after
//   CreateWindowEx returns; such an object's message map still sees one
//   WM_CREATE (with the creation arguments), handled by the map only.
// - The window procedure hands each message to WindowProc -> OnWndMsg (the
//   message map, derived tables first, then each base table) -> DefWindowProc
//   (the subclassed procedure, else the system's default). Looking a message
//   up costs one pass over the tables.
// - Message maps are tables of our own: each entry holds a small function
//   that calls the handler with the class library's argument form; the entry
//   macros check the handler's exact signature, so a handler of the wrong form
//   does not compile. Entries name the handler without its class, e.g.
//   ON_COMMAND(10, OnPower), ON_MESSAGE(WM_USER + 101, OnRecDatesReady); the
//   ON_WM_xxx entries take the standard names (OnPaint, OnTimer, ...).
// - Modal dialogs run the dialog manager's modal loop; before IsDialogMessage
//   the loop offers each message to PreTranslateMessage of the message's
//   window and of each of its parents (stopping at the first that handles it).
// - The program's entry: `int main(int argc, char** argv) { return
//   AfxWinMain(argc, argv); }` runs the application object's InitInstance,
//   then Run when it returned TRUE, else ExitInstance, and returns the exit
//   code.
#pragma once

#include <memory>

#include "afx.h"
#include "win32/commctrl.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/print.h"
#include "win32/resource.h"
#include "win32/user.h"

#define afx_msg

// Pointer names of GDI records the class library's members take.
using LPLOGPEN = LOGPEN*;
using LPBITMAP = BITMAP*;
using LPLOGPALETTE = LOGPALETTE*;
using LPPALETTEENTRY = PALETTEENTRY*;
using LPINT = int*;

namespace vistrel::mfc {
// True for a null object pointer (a member called through a null pointer, as
// GetSafeHwnd allows); kept opaque so the compiler cannot assume `this` is set.
inline bool isNullObject(const void* p) {
  asm("" : "+r"(p));
  return p == nullptr;
}
}  // namespace vistrel::mfc
class CCmdTarget;
class CWnd;
class CDC;
class CDialog;
class CWinApp;
class CScrollBar;
class CDataExchange;
class CGdiObject;
class CPen;
class CBrush;
class CFont;
class CBitmap;
class CRgn;
class CPalette;
class CPrintDialog;
class COleDateTime;
class CTime;
struct CCreateContext;

// ---- the class library's own ids ----------------------------------------------------

constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_HELP_FINDER = 0xE143;  // 57667
constexpr UINT ID_HELP_USING = 0xE144;
constexpr UINT ID_CONTEXT_HELP = 0xE145;  // 57669
constexpr UINT ID_HELP = 0xE146;          // 57670
constexpr UINT ID_DEFAULT_HELP = 0xE147;  // 57671

// The class library's own strings (answered by the string loader when the
// resource modules lack them).
constexpr UINT AFX_IDS_PREVIEWPAGEDESC = 0xF044;  // page description
constexpr UINT AFX_IDS_PRINTDEFAULTEXT = 0xF045;  // print-to-file default extension
constexpr UINT AFX_IDS_PRINTDEFAULT = 0xF046;     // print-to-file default name
constexpr UINT AFX_IDS_PRINTFILTER = 0xF047;      // print-to-file filter
constexpr UINT AFX_IDS_PRINTCAPTION = 0xF048;     // print-to-file dialog title
constexpr UINT AFX_IDP_PARSE_INT = 0xF110;
constexpr UINT AFX_IDP_PARSE_REAL = 0xF111;
constexpr UINT AFX_IDP_PARSE_UINT = 0xF11E;

// ---- message maps ---------------------------------------------------------------------

// One message being dispatched to a map entry.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;    // WM_COMMAND / WM_NOTIFY: the control id
  UINT nCode;  // WM_COMMAND / WM_NOTIFY: the notification code
  LRESULT result;
};
// Calls the entry's handler; false when the handler declined the message.
using AFX_MSGHANDLER = bool (*)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;              // WM_xxx; WM_COMMAND / WM_NOTIFY for command and notification entries
  UINT nCode;                 // notification code (commands: 0)
  UINT nID;                   // first control id
  UINT nLastID;               // last control id
  const UINT* pnRegistered;   // registered messages: the variable holding the message number
  AFX_MSGHANDLER pfn;         // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                        \
 protected:                                          \
  static const AFX_MSGMAP* GetThisMessageMap();      \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                               \
  {0, 0, 0, 0, nullptr, nullptr}};                                                      \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                   \
  }

// The handler `fn` of ThisClass, checked to have exactly the form `sig`
// (a parameter list and result, e.g. `void(UINT, CPoint)`).
#define VISTREL_AFX_PMF(fn, ...) static_cast<__VA_ARGS__>(&ThisClass::fn)
#define VISTREL_AFX_CALL(t, fn, ...) (static_cast<ThisClass*>(t)->*fn)(__VA_ARGS__)

// Plain messages: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                       \
  {static_cast<UINT>(message), 0, 0, 0, nullptr, [](CCmdTarget* t, AFX_MSGCALL& c) -> bool { \
     auto f = VISTREL_AFX_PMF(memberFxn, LRESULT (ThisClass::*)(WPARAM, LPARAM));            \
     c.result = VISTREL_AFX_CALL(t, f, c.wParam, c.lParam);                                  \
     return true;                                                                             \
   }},
// Registered messages: the variable (a UINT of static storage) holds the
// number RegisterWindowMessage gave.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                  \
  {0, 0, 0, 0, &(nMessageVariable), [](CCmdTarget* t, AFX_MSGCALL& c) -> bool {             \
     auto f = VISTREL_AFX_PMF(memberFxn, LRESULT (ThisClass::*)(WPARAM, LPARAM));            \
     c.result = VISTREL_AFX_CALL(t, f, c.wParam, c.lParam);                                  \
     return true;                                                                             \
   }},

// Commands (menu-less command ids, BN_CLICKED): void fn().
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                            \
  {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr, \
   [](CCmdTarget* t, AFX_MSGCALL&) -> bool {                                                \
     auto f = VISTREL_AFX_PMF(memberFxn, void (ThisClass::*)());                            \
     VISTREL_AFX_CALL(t, f);                                                                \
     return true;                                                                           \
   }},
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
// Ranges: void fn(UINT id).
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                 \
  {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr, \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> bool {                                                 \
     auto f = VISTREL_AFX_PMF(memberFxn, void (ThisClass::*)(UINT));                          \
     VISTREL_AFX_CALL(t, f, c.nID);                                                           \
     return true;                                                                             \
   }},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) ON_CONTROL_RANGE(0, id, idLast, memberFxn)

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(6, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(7, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(0x0501, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(3, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(4, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(3, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(4, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(6, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(8, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(9, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(10, id, memberFxn)

// Notifications (WM_NOTIFY): void fn(NMHDR*, LRESULT*); ranges:
// void fn(UINT id, NMHDR*, LRESULT*). *pResult starts at 0.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                 \
  {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr, \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> bool {                                                  \
     auto f = VISTREL_AFX_PMF(memberFxn, void (ThisClass::*)(NMHDR*, LRESULT*));                \
     VISTREL_AFX_CALL(t, f, reinterpret_cast<NMHDR*>(c.lParam), &c.result);                     \
     return true;                                                                               \
   }},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                       \
  {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr, \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> bool {                                                      \
     auto f = VISTREL_AFX_PMF(memberFxn, void (ThisClass::*)(UINT, NMHDR*, LRESULT*));              \
     VISTREL_AFX_CALL(t, f, c.nID, reinterpret_cast<NMHDR*>(c.lParam), &c.result);                  \
     return true;                                                                                   \
   }},

// Standard messages with the class library's handler forms. The helpers
// below unpack wParam / lParam.
namespace vistrel::mfc {
CWnd* wndFromHandle(HWND h);
CDC* dcFromHandle(HDC h);
CScrollBar* scrollBarFromHandle(HWND h);
LRESULT ctlColorMessage(UINT message);
}  // namespace vistrel::mfc

#define VISTREL_ON_WM(msg, sigType, callArgs, resultExpr)                               \
  {msg, 0, 0, 0, nullptr, [](CCmdTarget* t, AFX_MSGCALL& c) -> bool {                    \
     auto f = sigType;                                                                   \
     [[maybe_unused]] const WPARAM w = c.wParam;                                         \
     [[maybe_unused]] const LPARAM l = c.lParam;                                         \
     resultExpr((static_cast<ThisClass*>(t)->*f) callArgs);                              \
     return true;                                                                        \
   }},
#define VISTREL_RESULT_VOID(expr) (expr), c.result = 0
#define VISTREL_RESULT_TRUE(expr) (expr), c.result = TRUE
#define VISTREL_RESULT_VALUE(expr) c.result = static_cast<LRESULT>(expr)
#define VISTREL_RESULT_HANDLE(expr) c.result = reinterpret_cast<LRESULT>(expr)
#define VISTREL_PT (CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)))
#define VISTREL_WND(x) (vistrel::mfc::wndFromHandle(reinterpret_cast<HWND>(x)))

#define ON_WM_CREATE() \
  VISTREL_ON_WM(WM_CREATE, VISTREL_AFX_PMF(OnCreate, int (ThisClass::*)(LPCREATESTRUCT)), \
                (reinterpret_cast<LPCREATESTRUCT>(l)), VISTREL_RESULT_VALUE)
#define ON_WM_DESTROY() \
  VISTREL_ON_WM(WM_DESTROY, VISTREL_AFX_PMF(OnDestroy, void (ThisClass::*)()), (), VISTREL_RESULT_VOID)
#define ON_WM_NCDESTROY() \
  VISTREL_ON_WM(WM_NCDESTROY, VISTREL_AFX_PMF(OnNcDestroy, void (ThisClass::*)()), (), VISTREL_RESULT_VOID)
#define ON_WM_CLOSE() \
  VISTREL_ON_WM(WM_CLOSE, VISTREL_AFX_PMF(OnClose, void (ThisClass::*)()), (), VISTREL_RESULT_VOID)
#define ON_WM_PAINT() \
  VISTREL_ON_WM(WM_PAINT, VISTREL_AFX_PMF(OnPaint, void (ThisClass::*)()), (), VISTREL_RESULT_VOID)
#define ON_WM_NCPAINT() \
  VISTREL_ON_WM(WM_NCPAINT, VISTREL_AFX_PMF(OnNcPaint, void (ThisClass::*)()), (), VISTREL_RESULT_VOID)
#define ON_WM_ERASEBKGND()                                                                        \
  VISTREL_ON_WM(WM_ERASEBKGND, VISTREL_AFX_PMF(OnEraseBkgnd, BOOL (ThisClass::*)(CDC*)),           \
                (vistrel::mfc::dcFromHandle(reinterpret_cast<HDC>(w))), VISTREL_RESULT_VALUE)
#define ON_WM_ICONERASEBKGND()                                                                      \
  VISTREL_ON_WM(WM_ICONERASEBKGND, VISTREL_AFX_PMF(OnIconEraseBkgnd, void (ThisClass::*)(CDC*)),     \
                (vistrel::mfc::dcFromHandle(reinterpret_cast<HDC>(w))), VISTREL_RESULT_VOID)
#define ON_WM_TIMER() \
  VISTREL_ON_WM(WM_TIMER, VISTREL_AFX_PMF(OnTimer, void (ThisClass::*)(UINT_PTR)), (w), VISTREL_RESULT_VOID)
#define ON_WM_SIZE()                                                                                 \
  VISTREL_ON_WM(WM_SIZE, VISTREL_AFX_PMF(OnSize, void (ThisClass::*)(UINT, int, int)),               \
                (static_cast<UINT>(w), static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))), \
                VISTREL_RESULT_VOID)
#define ON_WM_MOVE()                                                                              \
  VISTREL_ON_WM(WM_MOVE, VISTREL_AFX_PMF(OnMove, void (ThisClass::*)(int, int)),                  \
                (static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))), VISTREL_RESULT_VOID)
#define ON_WM_SHOWWINDOW()                                                                          \
  VISTREL_ON_WM(WM_SHOWWINDOW, VISTREL_AFX_PMF(OnShowWindow, void (ThisClass::*)(BOOL, UINT)),      \
                (static_cast<BOOL>(w), static_cast<UINT>(l)), VISTREL_RESULT_VOID)
#define ON_WM_ENABLE() \
  VISTREL_ON_WM(WM_ENABLE, VISTREL_AFX_PMF(OnEnable, void (ThisClass::*)(BOOL)), (static_cast<BOOL>(w)), \
                VISTREL_RESULT_VOID)
#define ON_WM_ACTIVATE()                                                                                \
  VISTREL_ON_WM(WM_ACTIVATE, VISTREL_AFX_PMF(OnActivate, void (ThisClass::*)(UINT, CWnd*, BOOL)),       \
                (static_cast<UINT>(LOWORD(w)), VISTREL_WND(l), static_cast<BOOL>(HIWORD(w))), VISTREL_RESULT_VOID)
#define ON_WM_ACTIVATEAPP()                                                                             \
  VISTREL_ON_WM(WM_ACTIVATEAPP, VISTREL_AFX_PMF(OnActivateApp, void (ThisClass::*)(BOOL, DWORD)),       \
                (static_cast<BOOL>(w), static_cast<DWORD>(l)), VISTREL_RESULT_VOID)
#define ON_WM_MOUSEACTIVATE()                                                                                \
  VISTREL_ON_WM(WM_MOUSEACTIVATE, VISTREL_AFX_PMF(OnMouseActivate, int (ThisClass::*)(CWnd*, UINT, UINT)),    \
                (VISTREL_WND(w), static_cast<UINT>(LOWORD(l)), static_cast<UINT>(HIWORD(l))), VISTREL_RESULT_VALUE)
#define ON_WM_SETCURSOR()                                                                                 \
  VISTREL_ON_WM(WM_SETCURSOR, VISTREL_AFX_PMF(OnSetCursor, BOOL (ThisClass::*)(CWnd*, UINT, UINT)),      \
                (VISTREL_WND(w), static_cast<UINT>(LOWORD(l)), static_cast<UINT>(HIWORD(l))), VISTREL_RESULT_VALUE)
#define ON_WM_SYSCOMMAND()                                                                      \
  VISTREL_ON_WM(WM_SYSCOMMAND, VISTREL_AFX_PMF(OnSysCommand, void (ThisClass::*)(UINT, LPARAM)), \
                (static_cast<UINT>(w), l), VISTREL_RESULT_VOID)
#define ON_WM_QUERYDRAGICON() \
  VISTREL_ON_WM(WM_QUERYDRAGICON, VISTREL_AFX_PMF(OnQueryDragIcon, HCURSOR (ThisClass::*)()), (), VISTREL_RESULT_HANDLE)
#define ON_WM_DISPLAYCHANGE()                                                                           \
  VISTREL_ON_WM(WM_DISPLAYCHANGE, VISTREL_AFX_PMF(OnDisplayChange, void (ThisClass::*)(UINT, int, int)), \
                (static_cast<UINT>(w), static_cast<int>(LOWORD(l)), static_cast<int>(HIWORD(l))), VISTREL_RESULT_VOID)
#define VISTREL_ON_MOUSE(msg, name)                                                           \
  VISTREL_ON_WM(msg, VISTREL_AFX_PMF(name, void (ThisClass::*)(UINT, CPoint)),                 \
                (static_cast<UINT>(w), VISTREL_PT), VISTREL_RESULT_VOID)
#define ON_WM_MOUSEMOVE() VISTREL_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() VISTREL_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VISTREL_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VISTREL_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VISTREL_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VISTREL_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() VISTREL_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() VISTREL_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() VISTREL_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEHOVER() VISTREL_ON_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() \
  VISTREL_ON_WM(WM_MOUSELEAVE, VISTREL_AFX_PMF(OnMouseLeave, void (ThisClass::*)()), (), VISTREL_RESULT_VOID)
// The wheel's point is in screen coordinates, the delta signed.
#define ON_WM_MOUSEWHEEL()                                                                              \
  VISTREL_ON_WM(WM_MOUSEWHEEL, VISTREL_AFX_PMF(OnMouseWheel, BOOL (ThisClass::*)(UINT, short, CPoint)), \
                (static_cast<UINT>(LOWORD(w)), static_cast<short>(HIWORD(w)), VISTREL_PT), VISTREL_RESULT_VALUE)
#define VISTREL_ON_KEY(msg, name)                                                                   \
  VISTREL_ON_WM(msg, VISTREL_AFX_PMF(name, void (ThisClass::*)(UINT, UINT, UINT)),                  \
                (static_cast<UINT>(w), static_cast<UINT>(LOWORD(l)), static_cast<UINT>(HIWORD(l))), \
                VISTREL_RESULT_VOID)
#define ON_WM_KEYDOWN() VISTREL_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() VISTREL_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() VISTREL_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() VISTREL_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() VISTREL_ON_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SETFOCUS() \
  VISTREL_ON_WM(WM_SETFOCUS, VISTREL_AFX_PMF(OnSetFocus, void (ThisClass::*)(CWnd*)), (VISTREL_WND(w)), VISTREL_RESULT_VOID)
#define ON_WM_KILLFOCUS() \
  VISTREL_ON_WM(WM_KILLFOCUS, VISTREL_AFX_PMF(OnKillFocus, void (ThisClass::*)(CWnd*)), (VISTREL_WND(w)), VISTREL_RESULT_VOID)
#define ON_WM_CAPTURECHANGED() \
  VISTREL_ON_WM(WM_CAPTURECHANGED, VISTREL_AFX_PMF(OnCaptureChanged, void (ThisClass::*)(CWnd*)), (VISTREL_WND(l)), VISTREL_RESULT_VOID)
#define ON_WM_CANCELMODE() \
  VISTREL_ON_WM(WM_CANCELMODE, VISTREL_AFX_PMF(OnCancelMode, void (ThisClass::*)()), (), VISTREL_RESULT_VOID)
#define VISTREL_ON_SCROLL(msg, name)                                                                      \
  VISTREL_ON_WM(msg, VISTREL_AFX_PMF(name, void (ThisClass::*)(UINT, UINT, CScrollBar*)),                 \
                (static_cast<UINT>(LOWORD(w)), static_cast<UINT>(static_cast<SHORT>(HIWORD(w))),          \
                 vistrel::mfc::scrollBarFromHandle(reinterpret_cast<HWND>(l))), VISTREL_RESULT_VOID)
#define ON_WM_HSCROLL() VISTREL_ON_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() VISTREL_ON_SCROLL(WM_VSCROLL, OnVScroll)
#define ON_WM_DRAWITEM()                                                                                \
  VISTREL_ON_WM(WM_DRAWITEM, VISTREL_AFX_PMF(OnDrawItem, void (ThisClass::*)(int, LPDRAWITEMSTRUCT)),    \
                (static_cast<int>(w), reinterpret_cast<LPDRAWITEMSTRUCT>(l)), VISTREL_RESULT_TRUE)
#define ON_WM_MEASUREITEM()                                                                                 \
  VISTREL_ON_WM(WM_MEASUREITEM, VISTREL_AFX_PMF(OnMeasureItem, void (ThisClass::*)(int, LPMEASUREITEMSTRUCT)), \
                (static_cast<int>(w), reinterpret_cast<LPMEASUREITEMSTRUCT>(l)), VISTREL_RESULT_VOID)
#define ON_WM_COMPAREITEM()                                                                                   \
  VISTREL_ON_WM(WM_COMPAREITEM, VISTREL_AFX_PMF(OnCompareItem, int (ThisClass::*)(int, LPCOMPAREITEMSTRUCT)),  \
                (static_cast<int>(w), reinterpret_cast<LPCOMPAREITEMSTRUCT>(l)), VISTREL_RESULT_VALUE)
#define ON_WM_DELETEITEM()                                                                                  \
  VISTREL_ON_WM(WM_DELETEITEM, VISTREL_AFX_PMF(OnDeleteItem, void (ThisClass::*)(int, LPDELETEITEMSTRUCT)),  \
                (static_cast<int>(w), reinterpret_cast<LPDELETEITEMSTRUCT>(l)), VISTREL_RESULT_VOID)
// Every WM_CTLCOLORxxx message: HBRUSH fn(CDC*, CWnd*, UINT nCtlColor)
// with nCtlColor one of CTLCOLOR_MSGBOX ... CTLCOLOR_STATIC.
#define ON_WM_CTLCOLOR()                                                                                 \
  {0xFFFF0001u, 0, 0, 0, nullptr, [](CCmdTarget* t, AFX_MSGCALL& c) -> bool {                             \
     auto f = VISTREL_AFX_PMF(OnCtlColor, HBRUSH (ThisClass::*)(CDC*, CWnd*, UINT));                      \
     c.result = reinterpret_cast<LRESULT>(VISTREL_AFX_CALL(                                               \
         t, f, vistrel::mfc::dcFromHandle(reinterpret_cast<HDC>(c.wParam)), VISTREL_WND(c.lParam),        \
         static_cast<UINT>(vistrel::mfc::ctlColorMessage(c.message))));                                   \
     return true;                                                                                         \
   }},
#define ON_WM_GETDLGCODE() \
  VISTREL_ON_WM(WM_GETDLGCODE, VISTREL_AFX_PMF(OnGetDlgCode, UINT (ThisClass::*)()), (), VISTREL_RESULT_VALUE)
#define ON_WM_NCHITTEST() \
  VISTREL_ON_WM(WM_NCHITTEST, VISTREL_AFX_PMF(OnNcHitTest, LRESULT (ThisClass::*)(CPoint)), (VISTREL_PT), VISTREL_RESULT_VALUE)
#define ON_WM_WINDOWPOSCHANGED()                                                                              \
  VISTREL_ON_WM(WM_WINDOWPOSCHANGED, VISTREL_AFX_PMF(OnWindowPosChanged, void (ThisClass::*)(WINDOWPOS*)),    \
                (reinterpret_cast<WINDOWPOS*>(l)), VISTREL_RESULT_VOID)
#define ON_WM_WINDOWPOSCHANGING()                                                                             \
  VISTREL_ON_WM(WM_WINDOWPOSCHANGING, VISTREL_AFX_PMF(OnWindowPosChanging, void (ThisClass::*)(WINDOWPOS*)),  \
                (reinterpret_cast<WINDOWPOS*>(l)), VISTREL_RESULT_VOID)
#define ON_WM_CONTEXTMENU()                                                                      \
  VISTREL_ON_WM(WM_CONTEXTMENU, VISTREL_AFX_PMF(OnContextMenu, void (ThisClass::*)(CWnd*, CPoint)), \
                (VISTREL_WND(w), VISTREL_PT), VISTREL_RESULT_VOID)
#define ON_WM_COPYDATA()                                                                                   \
  VISTREL_ON_WM(WM_COPYDATA, VISTREL_AFX_PMF(OnCopyData, BOOL (ThisClass::*)(CWnd*, COPYDATASTRUCT*)),     \
                (VISTREL_WND(w), reinterpret_cast<COPYDATASTRUCT*>(l)), VISTREL_RESULT_VALUE)

// nCtlColor values of OnCtlColor.
constexpr UINT CTLCOLOR_MSGBOX = 0, CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3, CTLCOLOR_DLG = 4,
               CTLCOLOR_SCROLLBAR = 5, CTLCOLOR_STATIC = 6;

// ---- command targets ---------------------------------------------------------------------

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Routes a command (nCode: its notification code) or a notification
  // (WM_NOTIFY: pExtra is the AFX_MSGCALL) through the message map; TRUE
  // when a handler took it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // The first entry for `message` (and for WM_COMMAND / WM_NOTIFY the code
  // and id) in this object's tables, most derived first; null when none.
  const AFX_MSGMAP_ENTRY* findEntry(UINT message, UINT nCode, UINT nID) const;
  friend class CWnd;
};

// ---- windows ------------------------------------------------------------------------------

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Destroys the window when this object is still attached to one.
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hWnd; }
  HWND GetSafeHwnd() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hWnd; }

  // The object attached to `hWnd`, else a temporary wrapper (null for null).
  static CWnd* FromHandle(HWND hWnd);
  // The object attached to `hWnd`, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // Attaches without subclassing (messages do not reach the map).
  BOOL Attach(HWND hWnd);
  HWND Detach();
  // Attaches and replaces the window's procedure, keeping the old one for
  // default handling.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Create: a child (WS_CHILD) or a top-level window of `lpszClassName`
  // (null: a class of our own with double clicks and an arrow cursor).
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();

  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  // Called after the window's last message (WM_NCDESTROY); does nothing by
  // default (a class that deletes itself overrides it).
  virtual void PostNcDestroy();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A message a parent passes back to its control (owner drawing); TRUE
  // when the control handled it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual void DoDataExchange(CDataExchange* pDX);

  // Default handling of the message being handled now.
  LRESULT Default();
  // The message being handled now on this thread (null outside handlers).
  static const MSG* GetCurrentMessage();

  // Data exchange with the controls: FALSE when a field failed (the focus is
  // then on its control).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  // Styles.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

  // Relations.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetTopLevelParent() const;
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
  CWnd* GetTopWindow() const;
  BOOL IsChild(const CWnd* pWnd) const;
  static CWnd* FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
  static CWnd* GetDesktopWindow();
  static CWnd* WindowFromPoint(POINT point);

  // State and placement.
  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
  void BringWindowToTop();
  BOOL SetForegroundWindow();
  static CWnd* GetForegroundWindow();
  static CWnd* GetActiveWindow();
  CWnd* SetActiveWindow();
  // Placement targets of SetWindowPos.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // Text and font.
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;

  // Geometry.
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;

  // Painting.
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  void SetRedraw(BOOL bRedraw = TRUE);
  // The DC is a temporary object valid until ReleaseDC.
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* pDC);
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(const PAINTSTRUCT* lpPaint);
  BOOL ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
  int GetScrollPos(int nBar) const;
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;

  // Input.
  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetFocus();
  static CWnd* GetFocus();
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // Messages.
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

  // Dialog items.
  void CheckDlgButton(int nIDButton, UINT nCheck);
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  UINT IsDlgButtonChecked(int nIDButton) const;
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;

  // The procedure the window had before it was subclassed (null: the
  // system's default handling).
  WNDPROC m_pfnSuper = nullptr;

 protected:
  // Default handlers: each gives the message its default handling.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnIconEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnDisplayChange(UINT nImageDepth, int cxScreen, int cyScreen);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnCancelMode();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // Owner drawing: passed on to the control's object (OnChildNotify), else
  // default handling.
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg UINT OnGetDlgCode();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);

  DECLARE_MESSAGE_MAP()

 public:
  // Internal: the window procedure's entry for an attached object.
  LRESULT dispatchMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Internal: true for a temporary wrapper made by FromHandle.
  bool m_bTemporary = false;
  // Internal: the placement targets (HWND_TOP, ...).
  struct SpecialHandle {};
  CWnd(SpecialHandle, HWND hWnd) : m_hWnd(hWnd) {}
  // Internal: the WM_CREATE this object must still see (windows of classes
  // whose procedure is not ours).
  bool m_bCreating = false;
};

// The window procedure of classes registered with AfxRegisterWndClass.
LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC AfxGetAfxWndProc();
// A window class (CS_xxx style, cursor, background brush, icon) whose
// procedure is AfxWndProc; the name stays valid for the process' life.
// The same arguments give the same class.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);

// ---- dialogs and dialog data exchange -----------------------------------------------------

class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  using CSimpleException::CSimpleException;

 protected:
  const char* messageText() const override;
};
[[noreturn]] void AfxThrowUserException();

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  // The control `nIDC` of the dialog (a failed lookup throws
  // CNotSupportedException); remembered for Fail.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus on the last prepared control and throws CUserException.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog of the template (from AfxGetResourceHandle's chain)
  // modally; a dialog without a parent is owned by the main window. Returns
  // the value given to EndDialog, -1 when the dialog cannot be made (no such
  // template). Nests.
  virtual INT_PTR DoModal();
  // Modeless; FALSE when the dialog cannot be made.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  // UpdateData(FALSE); TRUE lets the dialog manager put the focus on the
  // first tab stop (FALSE keeps a focus the handler set).
  virtual BOOL OnInitDialog();
  // Ends a modal run with nResult (also from outside the loop) or hides a
  // modeless dialog.
  void EndDialog(int nResult);

  // Keys: Tab, Enter and Esc go to IsDialogMessage.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;

  UINT m_nIDHelp = 0;
  LPCTSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;

 protected:
  // UpdateData(TRUE) and, when it succeeded, EndDialog(IDOK).
  virtual void OnOK();
  // EndDialog(IDCANCEL).
  virtual void OnCancel();

  DECLARE_MESSAGE_MAP()

 public:
  // Internal: the dialog procedure of class-library dialogs.
  static INT_PTR CALLBACK dialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  int m_nModalResult = -1;
  bool m_bInModal = false;
};

// Data exchange functions: with pDX->m_bSaveAndValidate the control's state
// goes to the member, else the member's value to the control.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The group of radio buttons that starts at nIDC (up to the next WS_GROUP):
// the index of the checked one, -1 when none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, COleDateTime& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);

// ---- the application ------------------------------------------------------------------------

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // The application object (one per process; the newest one constructed is
  // the running one).
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;
  // Pumps messages (PreTranslateMessage first) until WM_QUIT, then
  // ExitInstance; returns its result.
  int Run() override;
  int ExitInstance() override;
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnIdle(LONG lCount);
  // One message: FALSE on WM_QUIT.
  virtual BOOL PumpMessage();

  // Runs the print dialog with the application's printer choice and keeps
  // the choice in step with the dialog's.
  virtual INT_PTR DoPrintDialog(CPrintDialog* pPD);
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
  // nCode 1 starts a wait cursor, -1 ends one, 0 restores it.
  virtual void DoWaitCursor(int nCode);
  void BeginWaitCursor() { DoWaitCursor(1); }
  void EndWaitCursor() { DoWaitCursor(-1); }

  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  // The printer choice (DEVMODE and DEVNAMES in GlobalAlloc memory).
  HGLOBAL m_hDevMode = nullptr;
  HGLOBAL m_hDevNames = nullptr;
  int m_nWaitCursorCount = 0;
  HCURSOR m_hcurWaitCursorRestore = nullptr;
  // The code WM_QUIT carried; ExitInstance returns it.
  int m_nExitCode = 0;
  // True while Run pumps messages (destroying the main window then ends it).
  bool m_bInRun = false;

 private:
  CString m_strAppName;
  CString m_strCmdLine;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
// The running thread's main window, else the application's.
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module every template, string, bitmap, cursor and icon is searched in
// first (default: the program's own resources, null).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The module of the chain (resource handle, then the program's own) that
// holds the resource; the resource handle when none does.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
// Installs the string loader (strings from the resource chain, then the
// class library's own), the default dialog owner and the message filter.
// Safe to call again; window creation, dialogs and the entry call it (the
// application object's constructor installs only the string loader, as it
// may run before other static objects exist).
void AfxWinInitialize();
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// The command line is the arguments after the program's name, joined by
// blanks (an argument with a blank is quoted).
int AfxWinMain(int argc, char** argv);
// Pumps one message of the calling thread through PreTranslateMessage; FALSE
// on WM_QUIT.
BOOL AfxPumpMessage();
void AfxPostQuitMessage(int nExitCode);
BOOL AfxSocketInit(void* lpwsaData = nullptr);
void AfxEnableControlContainer();

// Message boxes with the application's name as caption, owned by the active
// window of the application (else the main window).
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// The wait cursor while the object lives.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

// ---- drawing objects ------------------------------------------------------------------------

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  // Deletes the attached object.
  ~CGdiObject() override;

  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hObject; }
  HGDIOBJ GetSafeHandle() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hObject; }

  // A temporary wrapper of `h` (null for null).
  static CGdiObject* FromHandle(HGDIOBJ h);
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int nIndex);
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  static CPen* FromHandle(HPEN hPen);
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
  int GetLogPen(LOGPEN* pLogPen) const;
  operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor);
  explicit CBrush(CBitmap* pBitmap);
  static CBrush* FromHandle(HBRUSH hBrush);
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreatePatternBrush(CBitmap* pBitmap);
  BOOL CreateSysColorBrush(int nIndex);
  int GetLogBrush(LOGBRUSH* pLogBrush) const;
  operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* FromHandle(HFONT hFont);
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename);
  // nPointSize in tenths of a point, for `pDC` (null: the screen, 96 dpi).
  // FALSE when the face is not installed.
  BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
  // lfHeight in tenths of a point.
  BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
  int GetLogFont(LOGFONT* pLogFont) const;
  operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* FromHandle(HBITMAP hBitmap);
  // From the resource chain (AfxFindResourceHandle); FALSE when no module
  // has it.
  BOOL LoadBitmap(LPCTSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
  int GetBitmap(BITMAP* pBitMap) const;
  operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }
};

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* FromHandle(HRGN hRgn);
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT lpRect);
  int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode);
  int CopyRgn(CRgn* pRgnSrc);
  void SetRectRgn(int x1, int y1, int x2, int y2);
  void SetRectRgn(LPCRECT lpRect);
  int OffsetRgn(int x, int y);
  int GetRgnBox(LPRECT lpRect) const;
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT point) const;
  BOOL RectInRegion(LPCRECT lpRect) const;
  BOOL EqualRgn(CRgn* pRgn) const;
  operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  static CPalette* FromHandle(HPALETTE hPalette);
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
  UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
  int GetEntryCount();
  operator HPALETTE() const { return static_cast<HPALETTE>(GetSafeHandle()); }
};

// ---- device contexts ---------------------------------------------------------------------

// Output goes to m_hDC; attributes are read from m_hAttribDC and set on both.
class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  // Deletes a DC this object made (CreateCompatibleDC, CreateDC) or attached.
  ~CDC() override;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

  operator HDC() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hDC; }
  HDC GetSafeHdc() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hDC; }
  static CDC* FromHandle(HDC hDC);
  BOOL Attach(HDC hDC);
  HDC Detach();
  virtual void SetAttribDC(HDC hDC);
  virtual void SetOutputDC(HDC hDC);
  virtual void ReleaseAttribDC();
  virtual void ReleaseOutputDC();
  BOOL IsPrinting() const { return m_bPrinting; }
  CWnd* GetWindow() const;

  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
  BOOL CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
  BOOL DeleteDC();
  virtual int SaveDC();
  virtual BOOL RestoreDC(int nSavedDC);
  int GetDeviceCaps(int nIndex) const;

  // Objects: the previously selected object as a temporary wrapper.
  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);
  virtual CFont* SelectObject(CFont* pFont);
  CBitmap* SelectObject(CBitmap* pBitmap);
  int SelectObject(CRgn* pRgn);
  CGdiObject* SelectObject(CGdiObject* pObject);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  virtual CGdiObject* SelectStockObject(int nIndex);
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  UINT RealizePalette();

  // Attributes.
  virtual COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;
  virtual COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  int SetBkMode(int nBkMode);
  int GetBkMode() const;
  int SetROP2(int nDrawMode);
  int GetROP2() const;
  int SetStretchBltMode(int nStretchMode);
  int GetStretchBltMode() const;

  // Mapping.
  virtual int SetMapMode(int nMapMode);
  int GetMapMode() const;
  virtual CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point);
  CPoint GetWindowOrg() const;
  virtual CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT point);
  CPoint GetViewportOrg() const;
  virtual CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size);
  CSize GetWindowExt() const;
  virtual CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size);
  CSize GetViewportExt() const;
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  void DPtoLP(LPRECT lpRect) const;
  void DPtoLP(LPSIZE lpSize) const;
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  void LPtoDP(LPRECT lpRect) const;
  void LPtoDP(LPSIZE lpSize) const;

  // Lines and shapes.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point);
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point);
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* lpPoints, int nCount);
  BOOL Polygon(const POINT* lpPoints, int nCount);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT lpRect);
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT lpRect);
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  void InvertRect(LPCRECT lpRect);
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void DrawFocusRect(LPCRECT lpRect);
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
  BOOL DrawIcon(int x, int y, HICON hIcon);
  BOOL DrawIcon(POINT point, HICON hIcon);

  // Bits.
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const;
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  COLORREF SetPixel(POINT point, COLORREF crColor);
  BOOL SetPixelV(int x, int y, COLORREF crColor);
  BOOL SetPixelV(POINT point, COLORREF crColor);

  // Text.
  virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
  BOOL TextOut(int x, int y, const CString& str);
  virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                          LPINT lpDxWidths);
  virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const;
  CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetOutputTextExtent(const CString& str) const;
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const;

  // Clipping.
  virtual int GetClipBox(LPRECT lpRect) const;
  int SelectClipRgn(CRgn* pRgn);
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect);
  int ExcludeClipRect(int x1, int y1, int x2, int y2);
  int ExcludeClipRect(LPCRECT lpRect);
  BOOL PtVisible(int x, int y) const;
  BOOL RectVisible(LPCRECT lpRect) const;

  // Printing.
  int StartDoc(LPDOCINFO lpDocInfo);
  int StartDoc(LPCTSTR lpszDocName);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  int SetAbortProc(ABORTPROC lpfn);

  // Internal: how the handle is given back when the object goes.
  enum class Owned : unsigned char { None, Delete, Release, EndPaint };
  Owned m_owned = Owned::None;
  HWND m_hWndOwner = nullptr;
  bool m_bTemporary = false;
};

class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  // BeginPaint on the window; EndPaint when the object goes.
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  // GetDC of the window (null: the screen); ReleaseDC when the object goes.
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// ---- standard controls ---------------------------------------------------------------------

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  // Owner-drawn buttons (BS_OWNERDRAW) draw here.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  int GetLineCount() const;
  int GetFirstVisibleLine() const;
  void LineScroll(int nLines, int nChars = 0);
  void SetPasswordChar(TCHAR ch);
  TCHAR GetPasswordChar() const;
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  BOOL Undo();
  void Clear();
  void Copy();
  void Cut();
  void Paste();
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int AddString(LPCTSTR lpszItem);
  int InsertString(int nIndex, LPCTSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  // The nearest item to the point; bOutside tells whether the point lies
  // outside every item.
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
  int GetText(int nIndex, LPTSTR lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  int GetItemHeight(int nIndex) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int FindString(int nStartAfter, LPCTSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszItem);
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, LPINT rgIndex) const;
  int GetCaretIndex() const;
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);

  // Owner-drawn list boxes.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int AddString(LPCTSTR lpszString);
  int InsertString(int nIndex, LPCTSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  int GetLBText(int nIndex, LPTSTR lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  // Case-insensitive prefix search after nStartAfter (-1: from the top).
  int FindString(int nStartAfter, LPCTSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszString);
  BOOL LimitText(int nMaxChars);
  void ShowDropDown(BOOL bShowIt = TRUE);
  BOOL GetDroppedState() const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  DWORD GetEditSel() const;
  BOOL SetEditSel(int nStartChar, int nEndChar);

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void ShowScrollBar(BOOL bShow = TRUE);
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH);
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  int GetScrollLimit();
};
