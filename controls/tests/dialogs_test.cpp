/*
 * Tests the file picker with and without a second program whose window is titled Corvel, and the
 * texts of the version page. RunPicker blocks in the dialog's modal loop while a thread timer runs
 * queued steps that inject a Delete key and a right click and then cancel. A message hook records
 * what the file list receives, and the tests count those records. That hook must be installed
 * before the dialog is made: the newest hook runs first, and Watch has to see messages after the
 * dialog's own hook.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "controls/ORNO_FileDialog.h"
#include "controls/PropertiesPage.h"
#include "controls_support.h"
#include "win32/process.h"

namespace dialogs_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

// A second program showing a top-level window titled `title`, as the
// recorder shell would.
struct Peer {
  PROCESS_INFORMATION pi{};
  bool ok = false;
  Peer(const std::string& title, const std::string& log) {
    // The title goes unquoted, so it has to be one word. CreateProcessA may write to the command
    // line, hence the mutable string.
    std::string line = "\"" + vistrel::test::testProgram("bus_winpeer") + "\" " + title + " PeerWnd \"" + log + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    // Gives the peer up to 10 seconds to start and reach its message loop, so that a search for
    // its window right afterwards can succeed.
    if (ok) WaitForInputIdle(pi.hProcess, 10000);
  }
  ~Peer() {
    if (!ok) return;
    TerminateProcess(pi.hProcess, 9);
    // Waiting for the process to end keeps its window from being found by a later test.
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
};

// What reaches the file list after the dialog's own hook.
std::vector<MSG> g_seen;
HHOOK g_watch = nullptr;
LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
  MSG* m = reinterpret_cast<MSG*>(lParam);
  char name[64] = {};
  // The PM_REMOVE test keeps a message from being recorded twice when it is first peeked at and
  // left in the queue.
  if (code >= 0 && wParam == PM_REMOVE && m && GetClassNameA(m->hwnd, name, sizeof name) > 0 &&
      std::string(name) == "SysListView32" &&
      (m->message == WM_KEYDOWN || m->message == WM_MOUSEMOVE || m->message == WM_RBUTTONDOWN ||
       m->message == WM_RBUTTONUP))
    g_seen.push_back(*m);
  return CallNextHookEx(g_watch, code, wParam, lParam);
}

HWND FindList(HWND parent) {
  HWND found = nullptr;
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM out) -> BOOL {
        char name[64] = {};
        GetClassNameA(h, name, sizeof name);
        if (std::string(name) == "SysListView32") {
          *reinterpret_cast<HWND*>(out) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Steps run one by one from a timer inside the dialog's modal loop.
std::vector<std::function<void()>> g_steps;
size_t g_next = 0;
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
  // The index moves on before the call, so a tick that arrives while a step is still running takes
  // the next step; ticks after the last do nothing.
  if (g_next < g_steps.size()) g_steps[g_next++]();
}

class Dialogs : public ControlsTest {
 protected:
  void TearDown() override {
    if (g_watch) UnhookWindowsHookEx(g_watch);
    g_watch = nullptr;
    ControlsTest::TearDown();
  }
  // Runs the picker, pressing Delete and right-clicking in its file list.
  void RunPicker() {
    g_seen.clear();
    g_watch = SetWindowsHookExA(WH_GETMESSAGE, Watch, nullptr, GetCurrentThreadId());
    auto dialog = std::make_unique<CORNO_FileDialog>();
    HWND list = nullptr, box = nullptr;
    g_next = 0;
    // The steps hold references to list and box, which end with this call, so the timer has to be
    // killed before returning.
    g_steps = {
        [&] {
          box = GetActiveWindow();
          list = FindList(box);
          // A failed assertion leaves only this step; the last step still posts the cancel that
          // ends DoModal.
          ASSERT_TRUE(list);
          SetFocus(list);
          vistrel::desktop::InputEvent e;
          e.kind = InputEvent::KeyDown;
          e.vk = VK_DELETE;
          vistrel::desktop::desktop().inject(e);
          e.kind = InputEvent::KeyUp;
          vistrel::desktop::desktop().inject(e);
        },
        [&] {
          RECT r{};
          GetWindowRect(list, &r);
          const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
          Inject(InputEvent::MouseMove, x, y);
          Inject(InputEvent::ButtonDown, x, y, 1);
          Inject(InputEvent::ButtonUp, x, y, 1);
        },
        [&] { PostMessageA(box, WM_COMMAND, IDCANCEL, 0); },
    };
    UINT_PTR timer = SetTimer(nullptr, 0, 50, RunStep);
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    KillTimer(nullptr, timer);
    // Read after DoModal but before the object goes: the hook is expected to last as long as the
    // object, not just the modal loop.
    hookedWhileAlive = CORNO_FileDialog::IsHooked();
    dialog.reset();
    hookedAfter = CORNO_FileDialog::IsHooked();
  }
  int Count(UINT message, WPARAM key = 0) {
    int n = 0;
    for (const MSG& m : g_seen)
      if (m.message == message && (message != WM_KEYDOWN || m.wParam == key)) ++n;
    return n;
  }
  // Both flags start at the value that fails the shell test, so a pass means RunPicker has set
  // them.
  bool hookedAfter = true;
  bool hookedWhileAlive = false;
};

}  // namespace

TEST_F(Dialogs, PickerUnderTheRecorderShellGuardsItsFileList) {
  Peer shell("Corvel", home_.path() + "/peer.log");
  ASSERT_TRUE(shell.ok);
  ASSERT_TRUE(FindWindowA(nullptr, "Corvel"));
  RunPicker();
  EXPECT_EQ(Count(WM_KEYDOWN, VK_DELETE), 0);
  // RunPicker injects Delete alone, so this Space is that key rewritten on its way to the list.
  EXPECT_EQ(Count(WM_KEYDOWN, VK_SPACE), 1);
  EXPECT_EQ(Count(WM_RBUTTONDOWN) + Count(WM_RBUTTONUP), 0);
  EXPECT_GE(Count(WM_MOUSEMOVE), 2);
  EXPECT_TRUE(hookedWhileAlive);
  EXPECT_FALSE(hookedAfter);  // the dialog's destructor removed its hook
}

TEST_F(Dialogs, PickerWithoutTheShellLeavesTheListAlone) {
  RunPicker();
  EXPECT_EQ(Count(WM_KEYDOWN, VK_DELETE), 1);
  EXPECT_EQ(Count(WM_KEYDOWN, VK_SPACE), 0);
  EXPECT_EQ(Count(WM_RBUTTONDOWN), 1);
}

TEST_F(Dialogs, VersionPageShowsProductVersionAndNotice) {
  const std::string page =
      "dialog 1106\n  style WS_CHILD|DS_CONTROL\n  size 276 190\n"
      "  control STATIC 3751 \"Vistrel\" 44 14 220 10\n"
      "  control STATIC 3752 \"\" 44 30 220 20\nend\n";
  Resources({{5, 1106, "", {page.begin(), page.end()}}});
  HostWnd host;
  ASSERT_TRUE(host.Make(0, 0, 500, 400));
  g_appVersion.m_strProduct = "Vistrel";
  g_appVersion.m_strVersion = "2.1.0";
  g_appVersion.m_strCopyright = "Copyright (C) 2003-%d ORNO 100%";
  CPropertiesPage props;
  ASSERT_TRUE(props.Create(CPropertiesPage::IDD, &host));
  CString product, notice;
  props.GetDlgItemText(3751, product);
  props.GetDlgItemText(3752, notice);
  EXPECT_EQ(product, "Vistrel  (Ver. 2.1.0)");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(notice, CString(("Copyright (C) 2003-" + std::to_string(now.wYear) + " ORNO 100%").c_str()));
  // Only %d gives way to the year; other percent signs must come through unchanged, which a
  // printf-style call would not do.
  EXPECT_EQ(CPropertiesPage::NoticeText("%s %d %n", 2026), "%s 2026 %n");
  g_appVersion.m_strProduct = g_appVersion.m_strVersion = g_appVersion.m_strCopyright = "";
}

}  // namespace dialogs_test
