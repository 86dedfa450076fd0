// The application object, the resource chain, the string loader, message
// boxes and the program's entry.
#include <atomic>
#include <mutex>
#include <string>

#include "afxwin.h"
#include "win32/system.h"
#include "wnd_internal.h"

using namespace vistrel::mfc;

// Starts the program, runs its message loop, and finds the strings, cursors and icons it asks for.
// The CWinApp constructor records the object in g_app, so one must exist before AfxWinMain, which
// goes through AfxWinInit and InitInstance to either Run or an early ExitInstance. g_resource
// names the module searched first for resources, and null stands for the program itself. The free
// functions reach the application through g_app, and several have a fallback for when there is
// none. AfxWinInitialize installs the string loader and the dialog hooks.
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

std::atomic<CWinApp*> g_app{nullptr};
std::atomic<HINSTANCE> g_resource{nullptr};

// The class library's own strings.
struct OwnString {
  UINT id;
  const char* text;
};
constexpr OwnString kOwnStrings[] = {
    {AFX_IDS_PREVIEWPAGEDESC, "Page %u\nPages %u-%u\n"},
    {AFX_IDS_PRINTDEFAULTEXT, "pdf"},
    {AFX_IDS_PRINTDEFAULT, "Output.pdf"},
    {AFX_IDS_PRINTFILTER, "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||"},
    {AFX_IDS_PRINTCAPTION, "Print to File"},
    {AFX_IDP_PARSE_INT, "Please enter a whole number."},
    {AFX_IDP_PARSE_REAL, "Please enter a number."},
    {AFX_IDP_PARSE_UINT, "Please enter a positive whole number."},
};

// FindResourceA is asked first so that a missing string (false) differs from an empty one (true,
// with out cleared). With a buffer size of zero, LoadStringA hands back a pointer to the text, so
// the length n is needed to build the string.
bool loadFrom(HINSTANCE module, UINT id, CString& out) {
  if (!::FindResourceA(module, MAKEINTRESOURCEA(id), RT_STRING)) return false;
  const char* text = nullptr;
  const int n = ::LoadStringA(module, id, reinterpret_cast<LPSTR>(&text), 0);
  out = n > 0 && text ? CString(text, n) : CString();
  return true;
}

// Searches the resource module, then the program, then kOwnStrings, so a resource with the same id
// overrides a built-in text. When it returns FALSE, out is untouched.
BOOL stringLoader(UINT id, CString& out) {
  HINSTANCE res = g_resource.load();
  if (loadFrom(res, id, out)) return TRUE;
  if (res && loadFrom(nullptr, id, out)) return TRUE;
  for (const OwnString& s : kOwnStrings) {
    if (s.id == id) {
      out = s.text;
      return TRUE;
    }
  }
  return FALSE;
}

// The owner of a message box: the active window of this thread when there
// is one, else the main window.
HWND messageBoxOwner() {
  HWND active = ::GetActiveWindow();
  if (active && ::GetWindowThreadProcessId(active, nullptr) == ::GetCurrentThreadId()) return active;
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

// Can be called repeatedly, since it only installs the same hooks again. The owner is looked up
// when a dialog asks for it, because the main window may not exist yet at this point.
void AfxWinInitialize() {
  AfxSetStringLoader(&stringLoader);
  vistrel::win32::setDefaultDialogOwner([]() -> HWND {
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
  });
  vistrel::win32::setDialogMessageFilter([](MSG& msg) { return walkPreTranslate(msg); });
}

// ---- the application object ------------------------------------------------------------

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    // Points into m_strAppName, so that string must not change while this pointer is in use.
    // Without a name the pointer is not set here, and AfxWinMain can supply the executable's name.
    m_pszAppName = m_strAppName.GetString();
  }
  m_bAutoDelete = FALSE;
  m_nThreadID = ::GetCurrentThreadId();
  g_app.store(this);
  AfxSetStringLoader(&stringLoader);
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  // Clears g_app only if it still points to this object, so destroying an older application object
  // does not unregister a newer one.
  g_app.compare_exchange_strong(self, nullptr);
  if (m_hDevMode) ::GlobalFree(m_hDevMode);
  if (m_hDevNames) ::GlobalFree(m_hDevNames);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return pMsg && walkPreTranslate(*pMsg); }

BOOL CWinApp::OnIdle(LONG) {
  purgeTemporaryWindows();
  purgeTemporaryGdi();
  return FALSE;
}

// Returns FALSE only for WM_QUIT, whose wParam becomes the exit code. A GetMessageA error
// (negative) returns TRUE, so Run carries on instead of ending the program.
BOOL CWinApp::PumpMessage() {
  MSG msg{};
  const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
  if (got == 0) {
    m_nExitCode = static_cast<int>(msg.wParam);
    return FALSE;
  }
  if (got < 0) return TRUE;
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return TRUE;
}

int CWinApp::Run() {
  AfxWinInitialize();
  m_bInRun = true;
  for (;;) {
    MSG peek{};
    // The peek leaves the message queued for PumpMessage. With an empty queue, OnIdle runs once
    // and PumpMessage then blocks until something arrives.
    if (!::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) OnIdle(0);
    if (!PumpMessage()) break;
  }
  m_bInRun = false;
  return ExitInstance();
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
  return ::MessageBoxA(messageBoxOwner(), lpszPrompt, m_pszAppName, nType);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR name) const { return ::LoadCursorA(AfxFindResourceHandle(name, RT_CURSOR), name); }
HCURSOR CWinApp::LoadCursor(UINT id) const { return LoadCursor(MAKEINTRESOURCEA(id)); }
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const { return ::LoadCursorA(nullptr, name); }
HICON CWinApp::LoadIcon(LPCTSTR name) const { return ::LoadIconA(AfxFindResourceHandle(name, RT_ICON), name); }
HICON CWinApp::LoadIcon(UINT id) const { return LoadIcon(MAKEINTRESOURCEA(id)); }
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const { return ::LoadIconA(nullptr, name); }

// Calls nest: +1, +1, -1, -1 takes the count through 1, 2, 1, 0, saving the old cursor at the
// first step and restoring it at the last. A surplus -1 at zero does nothing, and 0 shows the wait
// cursor again while the count is positive.
void CWinApp::DoWaitCursor(int nCode) {
  if (nCode > 0) {
    if (m_nWaitCursorCount++ == 0) m_hcurWaitCursorRestore = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  } else if (nCode < 0) {
    if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0) ::SetCursor(m_hcurWaitCursorRestore);
  } else if (m_nWaitCursorCount > 0) {
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  }
}

// ---- globals ---------------------------------------------------------------------------

CWinApp* AfxGetApp() { return g_app.load(); }
CWinThread* AfxGetThread() { return g_app.load(); }
CWnd* AfxGetMainWnd() {
  CWinApp* app = g_app.load();
  return app ? app->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetInstanceHandle() {
  CWinApp* app = g_app.load();
  if (app && app->m_hInstance) return app->m_hInstance;
  return ::GetModuleHandleA(nullptr);
}
HINSTANCE AfxGetResourceHandle() { return g_resource.load(); }
void AfxSetResourceHandle(HINSTANCE h) {
  g_resource.store(h);
  AfxWinInitialize();
}

// A null result is a valid answer meaning the program's own module, not a failure. If neither
// module has the resource, the resource module is returned and the caller's load has to report the
// failure.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
  HINSTANCE res = g_resource.load();
  if (::FindResourceA(res, lpszName, lpszType)) return res;
  if (res && ::FindResourceA(nullptr, lpszName, lpszType)) return nullptr;
  return res;
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  AfxWinInitialize();
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  app->m_hInstance = hInstance;
  app->m_lpCmdLine = lpCmdLine;
  app->m_nCmdShow = nCmdShow;
  app->m_nThreadID = ::GetCurrentThreadId();
  return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) return -1;
  CWinApp* app = AfxGetApp();
  if (!app->InitInstance()) {
    // The window goes before the queue is checked, so a quit request posted during its destruction
    // is picked up too.
    if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd()) app->m_pMainWnd->DestroyWindow();
    // A program whose whole run is a modal main window ends it with a quit
    // request; the modal loop leaves that request queued, and its code is
    // the code the program exits with.
    MSG quit{};
    if (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && quit.message == WM_QUIT)
      app->m_nExitCode = static_cast<int>(quit.wParam);
    return app->ExitInstance();
  }
  return app->Run();
}

int AfxWinMain(int argc, char** argv) {
  // Static because AfxWinInit stores a pointer to this text in m_lpCmdLine, which outlives the
  // loop below. Arguments are joined with spaces, and one that holds a space or tab is put in
  // quotes.
  static std::string commandLine;
  commandLine.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg.find_first_of(" \t") != std::string::npos)
      commandLine += '"' + arg + '"';
    else
      commandLine += arg;
  }
  CWinApp* app = AfxGetApp();
  if (app && !app->m_pszAppName && argc > 0 && argv[0]) {
    static std::string exe;
    exe = argv[0];
    // Keeps what follows the last slash: /usr/bin/tool has it at index 8, so the name starts at 9
    // and is tool.
    const auto slash = exe.find_last_of('/');
    if (slash != std::string::npos) exe = exe.substr(slash + 1);
    app->m_pszExeName = exe.c_str();
    app->m_pszAppName = exe.c_str();
  }
  return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}

BOOL AfxPumpMessage() {
  if (CWinApp* app = AfxGetApp()) return app->PumpMessage();
  MSG msg{};
  if (!::GetMessageA(&msg, nullptr, 0, 0)) return FALSE;
  if (!walkPreTranslate(msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return TRUE;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }
BOOL AfxSocketInit(void* lpwsaData) {
  WSADATA local{};
  WSADATA* data = lpwsaData ? static_cast<WSADATA*>(lpwsaData) : &local;
  return ::WSAStartup(MAKEWORD(1, 1), data) == 0;
}
void AfxEnableControlContainer() {}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxA(messageBoxOwner(), lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  // A missing string still gives the user something to report, such as Message 107. A help id of
  // -1 is replaced by the prompt's own id.
  if (!text.LoadString(nIDPrompt)) text.Format("Message %u", nIDPrompt);
  return AfxMessageBox(text.GetString(), nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

CWaitCursor::CWaitCursor() {
  if (CWinApp* app = AfxGetApp())
    app->BeginWaitCursor();
  else
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}
CWaitCursor::~CWaitCursor() {
  // Without an application object no earlier cursor was saved, so the arrow is set instead.
  if (CWinApp* app = AfxGetApp())
    app->EndWaitCursor();
  else
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}
void CWaitCursor::Restore() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}
