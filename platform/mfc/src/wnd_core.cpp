// Command targets, message maps, the handle map and the window procedure.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include <strings.h>

#include "afxcmn.h"
#include "afxwin.h"
#include "wnd_internal.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace vistrel::mfc {
namespace {

std::mutex& mapLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<HWND, CWnd*>& permanentMap() {
  static auto* m = new std::unordered_map<HWND, CWnd*>;
  return *m;
}

struct TempWnd {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  std::size_t purgeAt = 64;
  ~TempWnd() {
    for (auto& [h, w] : map) w->m_hWnd = nullptr;
  }
};
TempWnd& tempWindows() {
  thread_local TempWnd t;
  return t;
}
// The scroll-bar objects of controls that scroll without being scroll bars
// (see scrollBarFromHandle).
TempWnd& scrollBarViews() {
  thread_local TempWnd t;
  return t;
}

// The temporary object `t` keeps for `h`, made by `make` the first time.
CWnd* temporaryIn(TempWnd& t, HWND h, std::unique_ptr<CWnd> (*make)(HWND)) {
  auto it = t.map.find(h);
  if (it != t.map.end()) return it->second.get();
  if (t.map.size() >= t.purgeAt) purgeTemporaryWindows();
  auto w = make(h);
  w->m_hWnd = h;
  w->m_bTemporary = true;
  CWnd* raw = w.get();
  t.map.emplace(h, std::move(w));
  return raw;
}

bool isCtlColor(UINT m) { return m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC; }
constexpr UINT kCtlColorEntry = 0xFFFF0001u;

}  // namespace

PendingCreate& pendingCreate() {
  thread_local PendingCreate p;
  return p;
}

PendingGuard::PendingGuard(CWnd* wnd, UINT id, bool dialog) : m_saved(pendingCreate()) {
  pendingCreate() = PendingCreate{wnd, id, dialog};
}
PendingGuard::~PendingGuard() { pendingCreate() = m_saved; }

std::vector<MSG>& currentMessages() {
  thread_local std::vector<MSG> stack;
  return stack;
}

void purgeTemporaryWindows() {
  for (TempWnd* t : {&tempWindows(), &scrollBarViews()})
    dropGone(t->map, t->purgeAt, 64, [](HWND h) { return !::IsWindow(h); });
}

bool walkPreTranslate(MSG& msg) {
  CWnd* main = AfxGetMainWnd();
  HWND stop = main ? main->GetSafeHwnd() : nullptr;
  // The walk climbs from a popup to its owner. A modal dialog's input is
  // its own, though: the owner it disabled (the main window, which may take
  // every key for itself) is not asked, or a common dialog's name box would
  // never see a typed key.
  HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && vistrel::win32::inModalLoop(root)) stop = root;
  for (HWND h = msg.hwnd; h; h = ::GetParent(h)) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && w->PreTranslateMessage(&msg)) return true;
    if (h == stop) break;
  }
  return false;
}

CWnd* wndFromHandle(HWND h) { return CWnd::FromHandle(h); }
// A scroll message names the control that sent it, and its handler takes
// that control as a CScrollBar. A scroll bar's own object is one; a control
// that scrolls without being a scroll bar (a trackbar, an up-down control)
// has an object of its own class, which is not, and reaching it as one would
// be reaching an object as a class it is not. Such a control is handed over
// as a scroll-bar object of its window kept for the purpose: the handler may
// ask it for its window, id or position, as it would the control's own.
CScrollBar* scrollBarFromHandle(HWND h) {
  CWnd* w = CWnd::FromHandle(h);
  if (!w) return nullptr;
  if (auto* bar = dynamic_cast<CScrollBar*>(w)) return bar;
  return static_cast<CScrollBar*>(
      temporaryIn(scrollBarViews(), h, [](HWND) { return std::unique_ptr<CWnd>(new CScrollBar); }));
}
LRESULT ctlColorMessage(UINT message) {
  return isCtlColor(message) ? static_cast<LRESULT>(message - WM_CTLCOLORMSGBOX) : CTLCOLOR_DLG;
}

}  // namespace vistrel::mfc

using namespace vistrel::mfc;

// ---- command targets ------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::findEntry(UINT message, UINT nCode, UINT nID) const {
  const bool routed = message == WM_COMMAND || message == WM_NOTIFY;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (routed) {
        if (e->nMessage == message && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
      } else if (e->pnRegistered) {
        if (*e->pnRegistered != 0 && *e->pnRegistered == message) return e;
      } else if (e->nMessage == message || (e->nMessage == kCtlColorEntry && isCtlColor(message))) {
        if (e->nMessage != WM_COMMAND && e->nMessage != WM_NOTIFY) return e;
      }
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void*) {
  auto* call = static_cast<AFX_MSGCALL*>(pExtra);
  const UINT message = call ? call->message : WM_COMMAND;
  const AFX_MSGMAP_ENTRY* e = findEntry(message, static_cast<UINT>(nCode), nID);
  if (!e) return FALSE;
  AFX_MSGCALL local{WM_COMMAND, MAKEWPARAM(nID, nCode), 0, nID, static_cast<UINT>(nCode), 0};
  return e->pfn(this, call ? *call : local) ? TRUE : FALSE;
}

void CCmdTarget::BeginWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}
void CCmdTarget::EndWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}
void CCmdTarget::RestoreWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}

// ---- the handle map --------------------------------------------------------------------

const CWnd CWnd::wndTop(CWnd::SpecialHandle{}, HWND_TOP);
const CWnd CWnd::wndBottom(CWnd::SpecialHandle{}, HWND_BOTTOM);
const CWnd CWnd::wndTopMost(CWnd::SpecialHandle{}, HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(CWnd::SpecialHandle{}, HWND_NOTOPMOST);

CWnd::CWnd() = default;

namespace {
// The application forgets a main window whose window or object goes; a
// running message loop of the application then ends.
void forgetMainWindow(CWnd* wnd, bool windowGone) {
  CWinApp* app = AfxGetApp();
  if (!app || app->m_pMainWnd != wnd) return;
  app->m_pMainWnd = nullptr;
  if (windowGone && app->m_bInRun) ::PostQuitMessage(0);
}
}  // namespace

CWnd::~CWnd() {
  forgetMainWindow(this, false);
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    HWND h = m_hWnd;
    const bool ours = ::IsWindow(h) && ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId();
    if (ours) ::DestroyWindow(h);
    if (m_hWnd) Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  std::lock_guard<std::mutex> g(mapLock());
  auto it = permanentMap().find(hWnd);
  return it == permanentMap().end() ? nullptr : it->second;
}

namespace {

// The temporary object of a window is of the control class its window class
// names, so that a caller who takes a dialog's control as that control (a
// list box as a CListBox) holds an object of that class.
std::unique_ptr<CWnd> temporaryFor(HWND hWnd) {
  char name[64] = {};
  ::GetClassNameA(hWnd, name, sizeof name);
  static const struct {
    const char* windowClass;
    std::unique_ptr<CWnd> (*make)();
  } kControls[] = {
      {"Button", [] { return std::unique_ptr<CWnd>(new CButton); }},
      {"Edit", [] { return std::unique_ptr<CWnd>(new CEdit); }},
      {"Static", [] { return std::unique_ptr<CWnd>(new CStatic); }},
      {"ListBox", [] { return std::unique_ptr<CWnd>(new CListBox); }},
      {"ComboBox", [] { return std::unique_ptr<CWnd>(new CComboBox); }},
      {"ScrollBar", [] { return std::unique_ptr<CWnd>(new CScrollBar); }},
      {WC_LISTVIEWA, [] { return std::unique_ptr<CWnd>(new CListCtrl); }},
      {WC_TABCONTROLA, [] { return std::unique_ptr<CWnd>(new CTabCtrl); }},
      {TRACKBAR_CLASSA, [] { return std::unique_ptr<CWnd>(new CSliderCtrl); }},
      {PROGRESS_CLASSA, [] { return std::unique_ptr<CWnd>(new CProgressCtrl); }},
      {UPDOWN_CLASSA, [] { return std::unique_ptr<CWnd>(new CSpinButtonCtrl); }},
      {DATETIMEPICK_CLASSA, [] { return std::unique_ptr<CWnd>(new CDateTimeCtrl); }},
      {TOOLTIPS_CLASSA, [] { return std::unique_ptr<CWnd>(new CToolTipCtrl); }},
      {TOOLBARCLASSNAMEA, [] { return std::unique_ptr<CWnd>(new CToolBarCtrl); }},
      {RICHEDIT_CLASSA, [] { return std::unique_ptr<CWnd>(new CRichEditCtrl); }},
      {WC_COMBOBOXEXA, [] { return std::unique_ptr<CWnd>(new CComboBoxEx); }},
  };
  for (const auto& c : kControls)
    if (::strcasecmp(name, c.windowClass) == 0) return c.make();
  return std::make_unique<CWnd>();
}

}  // namespace

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hWnd)) return w;
  return temporaryIn(tempWindows(), hWnd, temporaryFor);
}

BOOL CWnd::Attach(HWND hWnd) {
  if (!hWnd || m_hWnd) return FALSE;
  {
    std::lock_guard<std::mutex> g(mapLock());
    if (!permanentMap().emplace(hWnd, this).second) return FALSE;
  }
  m_hWnd = hWnd;
  auto& t = tempWindows();
  auto it = t.map.find(hWnd);
  if (it != t.map.end()) it->second->m_hWnd = nullptr;  // the wrapper stays (it may be in use) but lets go
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    std::lock_guard<std::mutex> g(mapLock());
    auto it = permanentMap().find(h);
    if (it != permanentMap().end() && it->second == this) permanentMap().erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent) return FALSE;
  HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), static_cast<int>(nID));
  return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
  }
  return Detach();
}

// ---- creation and destruction --------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, nullptr);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  AfxWinInitialize();
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = AfxGetInstanceHandle();
  cs.hMenu = nIDorHMenu;
  cs.hwndParent = hWndParent;
  cs.cy = nHeight;
  cs.cx = nWidth;
  cs.y = y;
  cs.x = x;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpszWindowName;
  cs.lpszClass = lpszClassName;
  cs.dwExStyle = dwExStyle;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
  HWND h = nullptr;
  {
    PendingGuard guard(this, static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu)), false);
    h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                          cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  }
  if (!h) return FALSE;
  if (FromHandlePermanent(h) == this) return TRUE;
  // A class whose procedure is not ours: subclass now and let the map see
  // the WM_CREATE it missed.
  if (!SubclassWindow(h)) return FALSE;
  if (findEntry(WM_CREATE, 0, 0)) {
    m_bCreating = true;
    const LRESULT r = dispatchMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    m_bCreating = false;
    if (r == -1) {
      DestroyWindow();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  HWND h = m_hWnd;
  if (!h) return FALSE;
  const bool attached = FromHandlePermanent(h) == this;
  const bool routed = attached && reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(h, GWLP_WNDPROC)) == &AfxWndProc;
  const BOOL ok = ::DestroyWindow(h);
  // A routed window was detached by its WM_NCDESTROY (and PostNcDestroy may
  // have deleted this object); an attached-only one is detached here.
  if (ok && attached && !routed && m_hWnd == h) Detach();
  return ok;
}

// ---- message routing ---------------------------------------------------------------------

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (!wnd) {
    PendingCreate& p = pendingCreate();
    if (p.wnd && !p.dialog && !p.wnd->m_hWnd && message == WM_NCCREATE) {
      wnd = p.wnd;
      p.wnd = nullptr;
      wnd->Attach(hWnd);
    }
  }
  if (!wnd) return ::DefWindowProcA(hWnd, message, wParam, lParam);
  return wnd->dispatchMessage(message, wParam, lParam);
}
WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

LRESULT CWnd::dispatchMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND h = m_hWnd;
  auto& stack = currentMessages();
  MSG msg{};
  msg.hwnd = h;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  stack.push_back(msg);
  LRESULT r = 0;
  try {
    r = WindowProc(message, wParam, lParam);
  } catch (CException* e) {
    // A class-library exception escaping a handler: reported, not fatal.
    char text[256] = {};
    e->GetErrorMessage(text, sizeof text);
    e->Delete();
    ::MessageBoxA(h, text[0] ? text : "An unexpected error occurred.", nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
  stack.pop_back();
  if (message == WM_NCDESTROY && m_hWnd == h) {
    forgetMainWindow(this, true);
    Detach();
    m_pfnSuper = nullptr;
    PostNcDestroy();
  }
  return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    handled = OnCommand(wParam, lParam);
    result = handled ? 1 : 0;
  } else if (message == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm) handled = OnNotify(wParam, lParam, &result);
  } else if (const AFX_MSGMAP_ENTRY* e = findEntry(message, 0, 0)) {
    AFX_MSGCALL call{message, wParam, lParam, 0, 0, 0};
    handled = e->pfn(this, call) ? TRUE : FALSE;
    result = call.result;
  }
  if (handled && pResult) *pResult = result;
  return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  AFX_MSGCALL call{WM_COMMAND, wParam, lParam, LOWORD(wParam), HIWORD(wParam), 0};
  return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), &call, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  AFX_MSGCALL call{WM_NOTIFY, wParam, lParam, static_cast<UINT>(nm->idFrom), nm->code, 0};
  const AFX_MSGMAP_ENTRY* e = findEntry(WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom));
  if (!e || !e->pfn(this, call)) return FALSE;
  if (pResult) *pResult = call.result;
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::Default() {
  auto& stack = currentMessages();
  if (stack.empty()) return 0;
  const MSG m = stack.back();
  if (m_bCreating && m.message == WM_CREATE) return 0;  // the class's own procedure has had it
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage() {
  auto& stack = currentMessages();
  return stack.empty() ? nullptr : &stack.back();
}

// ---- window classes --------------------------------------------------------------------

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex lock;
  static auto* names = new std::set<std::string>;
  char name[128];
  std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), nClassStyle,
                static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  std::lock_guard<std::mutex> g(lock);
  // Registered every time it is asked for: a machine reset of the tests may
  // have removed the class since.
  WNDCLASSA wc{};
  wc.style = nClassStyle;
  wc.lpfnWndProc = &AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = name;
  WNDCLASSA existing{};
  if (!::RegisterClassA(&wc) && !::GetClassInfoA(wc.hInstance, name, &existing)) return nullptr;
  return names->insert(name).first->c_str();
}
