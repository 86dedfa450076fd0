// Windows of other processes: found by title and class on the desktop bus,
// sent messages whose results come back (also when the other side sends back
// while we wait), posted to, shown and placed on their own window thread, and
// forgotten when their process dies.
#include <fstream>
#include <string>
#include <vector>

#include "user_support.h"
#include "win32/process.h"

namespace user_bus_test {

using namespace vistrel::test;

namespace {

class UserBus : public UserFixture {};

struct Child {
  PROCESS_INFORMATION pi{};
  bool ok = false;
  explicit Child(std::string commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ok = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  }
  ~Child() {
    if (!ok) return;
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
};

HWND waitForWindow(const char* cls, const char* title) {
  HWND h = nullptr;
  eventually([&] { return (h = FindWindowA(cls, title)) != nullptr; }, 10000);
  return h;
}

}  // namespace

TEST_F(UserBus, PeerWindowFoundByTitleAnswersSendsAndPosts) {
  HWND mine = topWindow("Vistrel");
  answer() = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == 0x8002) return l * 2;  // sent back by the peer while we wait for it
    return std::nullopt;
  };
  Child peer("\"" + testProgram("bus_peer") + "\" Kilnex Kilnex \"" + home_.path() + "/peer.log\" linger");
  ASSERT_TRUE(peer.ok);
  HWND kilnex = waitForWindow(nullptr, "Kilnex");
  ASSERT_TRUE(kilnex);
  EXPECT_EQ(FindWindowA("kilnex", nullptr), kilnex);  // by class too
  EXPECT_EQ(SendMessageA(kilnex, 0x2914, 3, 4), 3 * 7 + 4);
  EXPECT_EQ(SendMessageA(kilnex, 0x8001, reinterpret_cast<WPARAM>(mine), 21), 43);
  EXPECT_EQ(messageLog().count(mine, 0x8002), 1);
  DWORD pid = 0;
  GetWindowThreadProcessId(kilnex, &pid);
  EXPECT_EQ(pid, peer.pi.dwProcessId);
  char title[16];
  EXPECT_EQ(GetWindowTextA(kilnex, title, sizeof title), 6);
  EXPECT_TRUE(IsWindow(kilnex));

  EXPECT_TRUE(PostMessageA(kilnex, 0x8003, reinterpret_cast<WPARAM>(mine), 5));  // answered by a post back
  EXPECT_TRUE(eventually([&] {
    pump();
    return messageLog().count(mine, 0x8004) == 1;
  }));
  bool seenInEnum = false;
  struct Ctx { HWND want; bool* seen; } ctx{kilnex, &seenInEnum};
  EnumWindows([](HWND h, LPARAM p) {
    auto* c = reinterpret_cast<Ctx*>(p);
    if (h == c->want) *c->seen = true;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&ctx));
  EXPECT_TRUE(seenInEnum);

  TerminateProcess(peer.pi.hProcess, 9);
  WaitForSingleObject(peer.pi.hProcess, 5000);
  EXPECT_TRUE(eventually([] { return FindWindowA(nullptr, "Kilnex") == nullptr; }));
  EXPECT_EQ(SendMessageA(kilnex, 0x2914, 3, 4), 0);
  EXPECT_FALSE(IsWindow(kilnex));
}

TEST_F(UserBus, MessagesFromAnotherProcessRunOnTheWindowThread) {
  HWND mine = topWindow("Vistrel");
  answer() = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_USER + 2) return l + 100;
    return std::nullopt;
  };
  Child peer("\"" + testProgram("bus_winpeer") + "\" Wardel UserPeer \"" + home_.path() + "/winpeer.log\"");
  ASSERT_TRUE(peer.ok);
  EXPECT_EQ(WaitForInputIdle(peer.pi.hProcess, 10000), 0u);  // its first window is on the bus
  HWND wardel = FindWindowA("UserPeer", "Wardel");
  ASSERT_TRUE(wardel);
  EXPECT_EQ(SendMessageA(wardel, 0x2914, 5, 6), 41);
  // The peer's window procedure sends to ours while we wait in our send.
  EXPECT_EQ(SendMessageA(wardel, WM_USER + 1, reinterpret_cast<WPARAM>(mine), 1), 102);
  for (auto& s : messageLog().all()) {
    if (s.msg == WM_USER + 2) { EXPECT_EQ(s.thread, GetCurrentThreadId()); }
  }
  // A text pointer means nothing in another process: refused, not read.
  EXPECT_EQ(SendMessageA(wardel, WM_SETTEXT, 0, 0x1234), 0);
  char title[16];
  GetWindowTextA(wardel, title, sizeof title);
  EXPECT_STREQ(title, "Wardel");
  PostMessageA(wardel, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(peer.pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(peer.pi.hProcess, &code);
  EXPECT_EQ(code, 7u);
}

// What a process posted comes before its end, as on the original system: once
// a wait sees the peer gone, every message it posted is in our queue, in
// the order it posted them.
TEST_F(UserBus, APeersPostsAreQueuedBeforeItsEndIsSeen) {
  HWND mine = topWindow("Vistrel");
  Child peer("\"" + testProgram("bus_winpeer") + "\" Poster UserPeer \"" + home_.path() + "/poster.log\"");
  ASSERT_TRUE(peer.ok);
  ASSERT_EQ(WaitForInputIdle(peer.pi.hProcess, INFINITE), 0u);
  HWND poster = FindWindowA("UserPeer", "Poster");
  ASSERT_TRUE(poster);
  constexpr int kPosts = 400;
  ASSERT_TRUE(PostMessageA(poster, WM_USER + 5, reinterpret_cast<WPARAM>(mine), kPosts));
  ASSERT_EQ(WaitForSingleObject(peer.pi.hProcess, INFINITE), WAIT_OBJECT_0);
  pump();  // what the queue holds now, without waiting for more
  std::vector<WPARAM> order, posted;
  for (const auto& s : messageLog().all())
    if (s.hwnd == mine && s.msg == WM_USER + 6) order.push_back(s.wParam);
  for (int i = 1; i <= kPosts; ++i) posted.push_back(static_cast<WPARAM>(i));
  EXPECT_EQ(order, posted);
}

namespace {
std::vector<std::string> logLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
bool logHas(const std::string& path, const std::string& line) {
  for (auto& l : logLines(path))
    if (l == line) return true;
  return false;
}
}  // namespace

TEST_F(UserBus, AnotherProcessesWindowIsShownPlacedAndBroughtForward) {
  HWND mine = topWindow("Vistrel");
  SetForegroundWindow(mine);
  pump();
  const std::string log = home_.path() + "/help.log";
  Child peer("\"" + testProgram("bus_winpeer") + "\" Help HelpPeer \"" + log + "\" placement");
  ASSERT_TRUE(peer.ok);
  ASSERT_EQ(WaitForInputIdle(peer.pi.hProcess, 10000), 0u);
  HWND help = FindWindowA("HelpPeer", "Help");
  ASSERT_TRUE(help);
  const DWORD helpThread = GetWindowThreadProcessId(help, nullptr);

  // Minimised without activation: its process lists it minimised.
  EXPECT_TRUE(ShowWindow(help, SW_SHOWMINNOACTIVE));  // it was visible
  EXPECT_TRUE(eventually([&] { return IsIconic(help) != FALSE; }));
  WINDOWPLACEMENT placement{};
  ASSERT_TRUE(GetWindowPlacement(help, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  EXPECT_TRUE(logHas(log, "send 5 1 0"));  // WM_SIZE, SIZE_MINIMIZED
  EXPECT_EQ(GetActiveWindow(), mine);

  EXPECT_TRUE(ShowWindow(help, SW_RESTORE));
  EXPECT_TRUE(eventually([&] { return IsIconic(help) == FALSE; }));
  ASSERT_TRUE(GetWindowPlacement(help, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));

  // Moved and sized by its own process.
  const std::size_t before = logLines(log).size();
  EXPECT_TRUE(SetWindowPos(help, HWND_TOP, 320, 240, 300, 200, SWP_NOACTIVATE));
  bool moved = false, sized = false;
  const auto lines = logLines(log);
  for (std::size_t i = before; i < lines.size(); ++i) {
    moved = moved || lines[i].rfind("send 3 0 ", 0) == 0;
    sized = sized || lines[i].rfind("send 5 0 ", 0) == 0;
  }
  EXPECT_TRUE(moved && sized);
  EXPECT_FALSE(SetWindowPos(help, HWND_TOP, 70000, 0, 0, 0, SWP_NOSIZE));  // no room in the message
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(BringWindowToTop(help));

  // The foreground moves to the other process and back: each side gets
  // WM_ACTIVATEAPP naming the other's thread.
  messageLog().clear();
  EXPECT_TRUE(SetForegroundWindow(help));
  EXPECT_EQ(GetForegroundWindow(), help);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_TRUE(eventually([&] {
    return logHas(log, "send 28 1 " + std::to_string(GetCurrentThreadId()));
  }));
  bool toldInactive = false;
  for (auto& s : messageLog().all())
    toldInactive = toldInactive || (s.hwnd == mine && s.msg == WM_ACTIVATEAPP && s.wParam == FALSE &&
                                    static_cast<DWORD>(s.lParam) == helpThread);
  EXPECT_TRUE(toldInactive);

  EXPECT_TRUE(SetForegroundWindow(mine));
  EXPECT_EQ(GetForegroundWindow(), mine);
  EXPECT_TRUE(eventually([&] {
    return logHas(log, "send 28 0 " + std::to_string(GetCurrentThreadId()));
  }));
  bool toldActive = false;
  for (auto& s : messageLog().all())
    toldActive = toldActive || (s.hwnd == mine && s.msg == WM_ACTIVATEAPP && s.wParam == TRUE);
  EXPECT_TRUE(toldActive);

  // Every message of all that ran on the peer's window thread, where its
  // paints run too.
  for (auto& line : logLines(log)) EXPECT_NE(line.rfind("elsewhere ", 0), 0u) << line;

  // Gone with its process.
  TerminateProcess(peer.pi.hProcess, 9);
  WaitForSingleObject(peer.pi.hProcess, 5000);
  EXPECT_TRUE(eventually([] { return FindWindowA("HelpPeer", "Help") == nullptr; }));
  EXPECT_FALSE(ShowWindow(help, SW_RESTORE));
  EXPECT_FALSE(SetForegroundWindow(help));
}

}  // namespace user_bus_test
