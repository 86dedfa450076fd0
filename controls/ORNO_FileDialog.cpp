/*
 * Shows an open-file dialog and, while a window titled "Corvel" exists, filters the input to its
 * file list. OnInitDialog installs a message hook on the dialog's thread, and the destructor
 * removes it, so the hook lasts as long as the dialog object and not just its window. The handle
 * and its flag are shared by the whole process, which keeps a second dialog from adding another
 * hook.
 */
#include "controls/ORNO_FileDialog.h"

#include <cctype>
#include <cstring>

namespace {

// The hook of the one hooked dialog, process-wide.
HHOOK g_fileListHook = nullptr;
bool g_fileListHooked = false;

bool IsFileList(HWND hwnd) {
  char name[64] = {};
  if (!hwnd || GetClassNameA(hwnd, name, sizeof name) <= 0) return false;
  for (char* p = name; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return std::strcmp(name, "syslistview32") == 0;
}

// This kind of hook runs before the message loop receives the message, so rewriting the MSG
// changes what the list gets. The hook sees the whole thread's messages, hence the class check; a
// negative code must be passed on untouched.
LRESULT CALLBACK FileListFilter(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && msg && IsFileList(msg->hwnd)) {
    switch (msg->message) {
      case WM_KEYDOWN:
        if (msg->wParam == VK_DELETE) msg->wParam = VK_SPACE;
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
        // A left click made while the right button is down is dropped as well.
        if (msg->wParam & MK_RBUTTON) msg->message = WM_MOUSEMOVE;
        break;
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        msg->message = WM_MOUSEMOVE;
        break;
      default:
        break;
    }
  }
  return CallNextHookEx(g_fileListHook, code, wParam, lParam);
}

}  // namespace

CORNO_FileDialog::CORNO_FileDialog()
    : CFileDialog(TRUE, "exe", nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                  "EXE Files (*.exe)|*.exe|All Files (*.*)|*.*||", nullptr) {}

CORNO_FileDialog::~CORNO_FileDialog() {
  if (g_fileListHooked) {
    UnhookWindowsHookEx(g_fileListHook);
    g_fileListHook = nullptr;
    g_fileListHooked = false;
  }
}

bool CORNO_FileDialog::IsHooked() { return g_fileListHooked; }

BOOL CORNO_FileDialog::OnInitDialog() {
  CFileDialog::OnInitDialog();
  if (FindWindowA(nullptr, "Corvel")) {
    if (!g_fileListHooked) {
      g_fileListHook = SetWindowsHookExA(WH_GETMESSAGE, FileListFilter, nullptr, GetCurrentThreadId());
      g_fileListHooked = g_fileListHook != nullptr;
    }
  } else if (g_fileListHooked) {
    // Left over from an earlier dialog that is still alive: the shell is
    // gone, so the list may be used freely.
    UnhookWindowsHookEx(g_fileListHook);
    g_fileListHook = nullptr;
    g_fileListHooked = false;
  }
  return TRUE;
}
