// Window classes, creation and destruction order, texts, geometry, z-order
// and lookup.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "user_support.h"

namespace user_window_test {

using namespace vistrel::test;

namespace {

// Drives the window calls on live windows and checks what they return, the state that query calls
// read back and the messages that reached the log. Windows from topWindow and childWindow feed
// that log; a test interested in a single step clears it just before, so that creation messages do
// not count. The z-order and enumeration tests rely on the fixture's teardown between tests, since
// a window left over would change their results. The global procedure pointers serve the
// subclassing test, where each procedure hands on to the one it replaced.
class UserWindow : public UserFixture {};

WNDPROC g_listProc = nullptr;
int g_superCalls = 0;
LRESULT recListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  ++g_superCalls;
  return CallWindowProcA(g_listProc, h, m, w, l);
}

WNDPROC g_before = nullptr;
LRESULT subclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 7) return 77;
  return CallWindowProcA(g_before, h, m, w, l);
}

}  // namespace

TEST_F(UserWindow, CreationSendsMessagesInOrderAndWmCreateCanRefuse) {
  HWND w = topWindow("order");
  ASSERT_TRUE(w);
  // The list only filters; the order comes from the log, so the comparison below fails if two of
  // these messages swap places.
  auto order = messageLog().of(w, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW});
  EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
  char text[32];
  // The returned length leaves out the terminating null: five letters for "order".
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "order");

  answer() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // An answer of -1 to WM_CREATE makes the creation fail, so CreateWindowExA returns null.
    if (m == WM_CREATE) return -1;
    return std::nullopt;
  };
  messageLog().clear();
  HWND refused = topWindow("refused");
  EXPECT_EQ(refused, nullptr);
  // The refused window still got its WM_DESTROY and WM_NCDESTROY.
  auto all = messageLog().all();
  // The failed creation returned no handle, so it is taken from the first message logged since the
  // clear. The assertion also keeps front() off an empty vector.
  ASSERT_FALSE(all.empty());
  EXPECT_FALSE(IsWindow(all.front().hwnd));
  EXPECT_EQ(messageLog().count(all.front().hwnd, WM_NCDESTROY), 1);
}

TEST_F(UserWindow, DestroyGoesParentFirstThenNcDestroyChildrenFirst) {
  HWND top = topWindow("tree");
  HWND a = childWindow(top, 1, 0, 0, 10, 10);
  HWND b = childWindow(a, 2, 0, 0, 5, 5);
  messageLog().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> got;
  for (auto& s : messageLog().all())
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) got.emplace_back(s.hwnd, s.msg);
  // The windows form a chain, top over a over b: WM_DESTROY travels down it, and only after b has
  // its own does WM_NCDESTROY travel back up.
  std::vector<std::pair<HWND, UINT>> want{{top, WM_DESTROY}, {a, WM_DESTROY},    {b, WM_DESTROY},
                                          {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(b));
  // A post to a window that is gone is a silent no-op.
  EXPECT_FALSE(PostMessageA(top, WM_USER, 0, 0));
}

TEST_F(UserWindow, SystemClassesCanBeCopiedAndWindowsSubclassed) {
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "ListBox", &wc));  // names compare without case
  EXPECT_TRUE(wc.style & CS_DBLCLKS);
  // Must be set before a RECLIST window is created, because the creation messages already pass
  // through recListProc, which calls this pointer.
  g_listProc = wc.lpfnWndProc;
  wc.style &= ~CS_DBLCLKS;
  wc.lpfnWndProc = recListProc;
  wc.lpszClassName = "RECLIST";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // The same name a second time is refused with 0 and leaves the first registration in place.
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASSA copy{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "reclist", &copy));
  EXPECT_FALSE(copy.style & CS_DBLCLKS);

  HWND top = topWindow("host");
  HWND list = CreateWindowExA(0, "RECLIST", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
  ASSERT_TRUE(list);
  // Creating the window was enough to run the copied class's procedure; nothing has been sent to
  // it explicitly yet.
  EXPECT_GT(g_superCalls, 0);
  char name[32];
  EXPECT_EQ(GetClassNameA(list, name, sizeof name), 7);
  EXPECT_STREQ(name, "RECLIST");

  // The call returns the procedure it replaces, which subclassProc needs for every message it does
  // not answer itself.
  g_before = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
  EXPECT_EQ(g_before, recListProc);
  EXPECT_EQ(SendMessageA(list, WM_USER + 7, 0, 0), 77);
  // The counter already holds the creation messages, so the check compares against its present
  // value. WM_USER + 8 goes from subclassProc to recListProc, adding one, and then to the list box
  // procedure.
  int before = g_superCalls;
  SendMessageA(list, WM_USER + 8, 0, 0);
  EXPECT_EQ(g_superCalls, before + 1);  // other messages reach the class procedure
  // The 5 passed in the menu argument at creation is the child's control id.
  EXPECT_EQ(GetDlgItem(top, 5), list);
  EXPECT_EQ(GetDlgCtrlID(list), 5);
  EXPECT_EQ(GetParent(list), top);
}

TEST_F(UserWindow, ToolWindowsHaveTheSmallCaption) {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, kTestClass, "tool", style, 10, 10, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  const int frame = GetSystemMetrics(SM_CXFIXEDFRAME), small = GetSystemMetrics(SM_CYSMCAPTION);
  // If both captions had the same height, the checks below could not tell which of them the window
  // uses.
  ASSERT_LT(small, GetSystemMetrics(SM_CYCAPTION));
  RECT cr;
  GetClientRect(tool, &cr);
  // The frame counts at top and bottom, the caption once. With a frame of 3 and a small caption of
  // 16, for example, 100 - 6 - 16 leaves 78 rows.
  EXPECT_EQ(cr.bottom, 100 - 2 * frame - small);
  RECT adjusted{0, 0, cr.right, cr.bottom};
  // Goes the other way, from client size to window size, and must be given the extended style to
  // add the small caption instead of the normal one.
  AdjustWindowRectEx(&adjusted, style, FALSE, WS_EX_TOOLWINDOW);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
  // The small caption is where the window is dragged from.
  EXPECT_EQ(SendMessageA(tool, WM_NCHITTEST, 0, MAKELPARAM(100, 10 + frame + small - 1)), HTCAPTION);
  // The hit test takes screen coordinates and the window's top is at 10, so this is the first row
  // under the caption, one below the point checked before.
  EXPECT_EQ(SendMessageA(tool, WM_NCHITTEST, 0, MAKELPARAM(100, 10 + frame + small)), HTCLIENT);
}

TEST_F(UserWindow, RectanglesCoordinatesAndCaption) {
  HWND top = topWindow("framed", 100, 50, 300, 200, WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE);
  RECT wr, cr;
  ASSERT_TRUE(GetWindowRect(top, &wr));
  EXPECT_EQ(wr.left, 100);
  // Window rectangles are in screen coordinates with an exclusive bottom edge: 50 + 200 = 250.
  EXPECT_EQ(wr.bottom, 250);
  GetClientRect(top, &cr);
  int frame = GetSystemMetrics(SM_CXFIXEDFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(cr.right, 300 - 2 * frame);
  EXPECT_EQ(cr.bottom, 200 - 2 * frame - caption);
  RECT adjusted{0, 0, cr.right, cr.bottom};
  AdjustWindowRect(&adjusted, WS_OVERLAPPED | WS_CAPTION, FALSE);
  EXPECT_EQ(adjusted.right - adjusted.left, 300);

  HWND child = childWindow(top, 3, 10, 20, 50, 40);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The child's origin on the screen is the window's corner, plus the frame, plus the child's
  // offset in the parent's client area; vertically the caption is added too.
  EXPECT_EQ(p.x, 100 + frame + 10);
  EXPECT_EQ(p.y, 50 + frame + caption + 20);
  // The same point seen from the parent's client area is the child's position again, so frame and
  // caption cancel out.
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  POINT q{1, 2};
  // Maps between two client areas without a detour over the screen: (1, 2) in the child plus its
  // position (10, 20) gives (11, 22).
  MapWindowPoints(child, top, &q, 1);
  EXPECT_EQ(q.x, 11);
  EXPECT_EQ(q.y, 22);
  // This call takes a screen point, here 5 pixels inside the child both ways, while
  // ChildWindowFromPoint takes one in the parent's client area.
  EXPECT_EQ(WindowFromPoint(POINT{100 + frame + 15, 50 + frame + caption + 25}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{12, 22}), child);

  MoveWindow(child, 30, 30, 60, 60, TRUE);
  GetWindowRect(child, &wr);
  EXPECT_EQ(wr.right - wr.left, 60);
  // One WM_SIZE from the creation and one from the move; the log has not been cleared since the
  // test began.
  EXPECT_EQ(messageLog().of(child, {WM_SIZE}).size(), 2u);
}

TEST_F(UserWindow, ZOrderFollowsSetWindowPosAndTopmostStaysAbove) {
  HWND a = topWindow("A"), b = topWindow("B"), c = topWindow("C");
  // A new window starts on top of the earlier ones, so the order is now c, b, a.
  EXPECT_EQ(GetTopWindow(nullptr), c);
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  // HWND_TOP means the top of the window's own band: b passes c but stops under the topmost a,
  // giving a, b, c.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), a);  // a topmost window stays above
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  // The second argument names the window that will stand directly above b, so the order becomes a,
  // c, b.
  SetWindowPos(b, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // just below c
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), c);
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
}

TEST_F(UserWindow, FindAndEnumerate) {
  HWND a = topWindow("Vistrel");
  HWND b = topWindow("Other");
  HWND kid = childWindow(a, 9159, 0, 0, 1, 1);
  EXPECT_EQ(FindWindowA(nullptr, "Vistrel"), a);
  EXPECT_EQ(FindWindowA(nullptr, "vistrel"), nullptr);  // titles compare exactly
  EXPECT_EQ(FindWindowA("vistreltestwindow", "Other"), b);
  // The child has an empty title, so a search that went down into children would find it here.
  EXPECT_EQ(FindWindowA(nullptr, ""), nullptr);  // children are not top-level
  EXPECT_EQ(FindWindowExA(a, nullptr, kTestClass, nullptr), kid);

  std::vector<HWND> seen;
  // The address of the vector travels through the LPARAM, as a lambda without captures is needed
  // for the callback; returning TRUE keeps the enumeration going.
  EnumChildWindows(
      a, [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, std::vector<HWND>{kid});
  seen.clear();
  EnumThreadWindows(
      GetCurrentThreadId(), [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  // Only a and b count: the child belongs to the same thread but is not a top-level window.
  EXPECT_EQ(seen.size(), 2u);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  // Handles name their process.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) >> 24, GetCurrentProcessId());
}

TEST_F(UserWindow, ShowEnableAndWindowData) {
  HWND w = topWindow("data", 0, 0, 10, 10, WS_POPUP);
  EXPECT_FALSE(IsWindowVisible(w));
  // ShowWindow returns whether the window was visible before, not whether the call worked: FALSE
  // here, and TRUE on the next call.
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(ShowWindow(w, SW_SHOWMINNOACTIVE));
  EXPECT_TRUE(IsIconic(w));
  WINDOWPLACEMENT wp{};
  GetWindowPlacement(w, &wp);
  // The placement reports the minimized state, not the SW_SHOWMINNOACTIVE command that led to it.
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));

  // EnableWindow returns whether the window was disabled before, so disabling an enabled one gives
  // FALSE and enabling it again gives TRUE.
  EXPECT_FALSE(EnableWindow(w, FALSE));
  EXPECT_FALSE(IsWindowEnabled(w));
  EXPECT_TRUE(EnableWindow(w, TRUE));
  EXPECT_EQ(messageLog().count(w, WM_ENABLE), 2);

  SetWindowLongPtrA(w, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 1234);
  // The test class asks for no extra bytes, so every non-negative index lies outside. Since 0
  // could also be a stored value, the error code is what tells the failure.
  EXPECT_EQ(GetWindowLongPtrA(w, 64), 0);  // no window-extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  SetWindowTextA(w, "\xEB\x85\xB9\xED\x99\x94");  // two Korean syllables
  char small[5];
  // Each syllable takes 3 bytes. The buffer has room for 4 and the null, so the second syllable
  // does not fit whole and is dropped entirely, leaving 3.
  EXPECT_EQ(GetWindowTextA(w, small, sizeof small), 3);  // cut on a character boundary
  EXPECT_EQ(GetWindowTextLengthA(w), 6);
}

// A call that leaves a window as it stands does nothing: no message, no
// repaint, no new composition of the screen and no rewrite of the record
// other processes read, and it answers what it answers on Windows (the
// window's previous visibility, its previous disabled state). A call that
// changes the window still does all of it.
TEST_F(UserWindow, CallsThatChangeNothingDoNothing) {
  HWND active = topWindow("active", 300, 300, 50, 50);
  HWND w = topWindow("steady", 10, 20, 200, 150, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  HWND hidden = topWindow("hidden", 0, 0, 40, 40, WS_POPUP);
  HWND child = childWindow(w, 1, 5, 5, 20, 20);
  ASSERT_TRUE(active && w && hidden && child);
  // With another window active, a call that activated w by mistake would show in the
  // GetActiveWindow check below.
  SetActiveWindow(active);
  pump();
  // Starts both windows with empty update regions, so that any region found after the calls was
  // added by them.
  ValidateRect(w, nullptr);
  ValidateRect(child, nullptr);
  const std::string record = home_.path() + "/bus/" + std::to_string(getpid()) + ".windows";
  // A record replaced by a new file gets another inode, so comparing inodes shows a rewrite even
  // when the contents are equal. 0 stands for a missing file.
  auto recordInode = [&] {
    struct stat st {};
    return ::stat(record.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto inode = recordInode();
  // Without this check, a record that never existed would compare equal later and pass as
  // untouched.
  ASSERT_NE(inode, 0u);
  auto& screen = vistrel::desktop::desktop();
  const auto drawn = screen.invalidations();
  messageLog().clear();

  struct Call {
    const char* what;
    BOOL answer;
    std::function<BOOL()> call;
  };
  // Each expected answer follows its function's own rule: previous visibility for ShowWindow,
  // previous disabled state for EnableWindow, success for the rest. The entries run in order on
  // the same windows, so none may alter the state the next one relies on.
  const Call calls[] = {
      {"show a shown window", TRUE, [&] { return ShowWindow(w, SW_SHOW); }},
      {"show a shown window without activating", TRUE, [&] { return ShowWindow(w, SW_SHOWNA); }},
      {"show a shown window, not activating", TRUE, [&] { return ShowWindow(w, SW_SHOWNOACTIVATE); }},
      {"show a shown child normally", TRUE, [&] { return ShowWindow(child, SW_SHOWNORMAL); }},
      {"hide a hidden window", FALSE, [&] { return ShowWindow(hidden, SW_HIDE); }},
      {"enable an enabled window", FALSE, [&] { return EnableWindow(w, TRUE); }},
      {"the same text", TRUE, [&] { return SetWindowTextA(w, "steady"); }},
      {"the same place", TRUE, [&] { return SetWindowPos(w, nullptr, 10, 20, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"a move to where it stands", TRUE, [&] { return MoveWindow(w, 10, 20, 200, 150, TRUE); }},
      {"a child moved to where it stands", TRUE, [&] { return MoveWindow(child, 5, 5, 20, 20, TRUE); }},
  };
  for (const Call& c : calls) EXPECT_EQ(c.call(), c.answer) << c.what;
  RECT update;
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
  EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(screen.invalidations(), drawn);
  EXPECT_EQ(recordInode(), inode);
  // Brings out anything the calls left in the queue, such as a posted message or a paint, before
  // the log is read.
  pump();
  // Only the asking messages themselves arrive (the text to set, the place
  // a window may still change); nothing says that anything changed.
  for (const auto& seen : messageLog().all())
    if (seen.msg != WM_SETTEXT && seen.msg != WM_WINDOWPOSCHANGING)
      ADD_FAILURE() << "message " << std::hex << seen.msg << " to " << (seen.hwnd == w ? "the window" : "another");

  // Changes do their work.
  EXPECT_TRUE(SetWindowTextA(w, "moved on"));
  EXPECT_NE(recordInode(), inode);
  // Either sign of redrawing is accepted, an update region still waiting or a new invalidation of
  // the screen.
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE) || screen.invalidations() != drawn);
  // One pixel to the right is enough to count as a change.
  EXPECT_TRUE(MoveWindow(w, 11, 20, 200, 150, TRUE));
  EXPECT_EQ(messageLog().count(w, WM_WINDOWPOSCHANGED), 1);
  EXPECT_FALSE(ShowWindow(hidden, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(hidden));
  // Counted before the window is hidden again below, as that is a change of visibility too.
  EXPECT_EQ(messageLog().count(hidden, WM_SHOWWINDOW), 1);
  EXPECT_TRUE(ShowWindow(hidden, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(hidden));
}

// Owned windows stay above their owner: raising the owner brings them up
// with it in their own order, they cannot be put below it, and a topmost one
// keeps its band.
TEST_F(UserWindow, OwnedWindowsStayAboveTheirOwnerAndRiseWithIt) {
  HWND owner = topWindow("owner");
  auto ownedBy = [](HWND o, const char* title, DWORD ex = 0) {
    // For a WS_POPUP window the parent argument names the owner; the window stays top-level and
    // takes part in the z-order walked below.
    return CreateWindowExA(ex, kTestClass, title, WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, o, nullptr, nullptr, nullptr);
  };
  HWND first = ownedBy(owner, "first");
  HWND second = ownedBy(owner, "second");
  HWND grand = ownedBy(first, "grand");
  HWND tip = ownedBy(owner, "tip", WS_EX_TOPMOST);
  HWND other = topWindow("other");
  ASSERT_EQ(GetWindow(second, GW_OWNER), owner);
  ASSERT_EQ(GetWindow(grand, GW_OWNER), first);
  auto order = [&] {
    std::vector<HWND> z;
    // Walks all top-level windows from the top down and keeps only this test's, so an unrelated
    // window cannot upset the comparison.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (h == owner || h == first || h == second || h == grand || h == tip || h == other) z.push_back(h);
    return z;
  };
  // Restricts the calls to the z-order. Activation must stay out, because it raises windows by
  // itself.
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  EXPECT_EQ(order(), (std::vector<HWND>{tip, other, grand, second, first, owner}));
  // The owner's group passes other as a block and keeps its inner order; tip already stands in the
  // topmost band and does not move.
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (std::vector<HWND>{tip, grand, second, first, owner, other}));
  // Going to the bottom ends just above the owner. As grand belongs to first it moves along, which
  // leaves second above both.
  SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, keep);  // never below its owner, and its own come along
  EXPECT_EQ(order(), (std::vector<HWND>{tip, second, grand, first, owner, other}));
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, keep);
  // Raises only first and the window it owns: grand and first pass other, while second and the
  // owner stay below it.
  BringWindowToTop(first);
  EXPECT_EQ(order(), (std::vector<HWND>{tip, grand, first, other, second, owner}));
  SetActiveWindow(owner);  // activation raises the owner, and its windows with it
  EXPECT_EQ(order(), (std::vector<HWND>{tip, grand, first, second, owner, other}));
}

}  // namespace user_window_test
