// Message maps and CWnd: handler forms, routing of commands and
// notifications, derived tables, creation, subclassing, the handle map and
// owner drawing passed back to the control's object.
#include <string>
#include <vector>

#include "wnd_support.h"

namespace message_map_test {

using namespace mfc_wnd_test;

namespace {

// The id is known only at run time and stays 0 until the first test registers the message.
UINT g_registered = 0;

// GetSafeHwnd through a null pointer, as code written for the class library
// calls it. The language leaves a member call through null undefined, so
// the call is made here alone, on purpose, out of the sanitizer's checks.
__attribute__((no_sanitize("undefined"))) HWND safeHwndOfNull() {
  CWnd* none = nullptr;
  return none->GetSafeHwnd();
}

// The handlers write their decoded arguments as text into log, so a test compares one string
// instead of many fields. The public members steer or record the cases that text cannot show.
class Probe : public CWnd {
 public:
  std::vector<std::string> log;
  LPVOID createParam = nullptr;
  bool refuseCreate = false;
  bool ncDestroyed = false;
  CScrollBar* scrolledBy = nullptr;

  // The format follows printf rules, so the arguments must match their conversions; callers cast
  // wide values such as timer ids first.
  void note(const char* fmt, auto... args) { log.push_back(vistrel::mfc::format(fmt, args...)); }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    createParam = cs->lpCreateParams;
    note("create");
    // Returning -1 from WM_CREATE makes Windows destroy the new window and the creation call fail.
    return refuseCreate ? -1 : 0;
  }
  afx_msg void OnLButtonDown(UINT flags, CPoint p) { note("lbutton %u %d %d", flags, p.x, p.y); }
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint p) {
    note("wheel %u %d %d %d", flags, delta, p.x, p.y);
    return TRUE;
  }
  afx_msg void OnSize(UINT type, int cx, int cy) { note("size %u %d %d", type, cx, cy); }
  afx_msg void OnTimer(UINT_PTR id) { note("timer %u", static_cast<unsigned>(id)); }
  afx_msg void OnSysCommand(UINT id, LPARAM) { note("syscommand %X", id); }
  afx_msg BOOL OnSetCursor(CWnd*, UINT hit, UINT msg) {
    note("setcursor %u %X", hit, msg);
    return TRUE;
  }
  afx_msg void OnActivateApp(BOOL active, DWORD thread) { note("activateapp %d %u", active, thread); }
  afx_msg LRESULT OnUser5(WPARAM w, LPARAM l) {
    note("user5 %d %d", static_cast<int>(w), static_cast<int>(l));
    return 42;
  }
  afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) {
    note("registered %d", static_cast<int>(w));
    return 9;
  }
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT kind) {
    note("ctlcolor %u %d", kind, dc != nullptr);
    // A stock brush belongs to the system and must not be deleted, so it can be returned on each
    // call without being stored.
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  }
  afx_msg void OnDisplayChange(UINT depth, int cx, int cy) { note("display %u %d %d", depth, cx, cy); }
  afx_msg void OnPower() { note("power"); }
  afx_msg void OnLayout(UINT id) { note("layout %u", id); }
  afx_msg void OnSelChange() { note("selchange"); }
  afx_msg void OnItemChanged(NMHDR* nm, LRESULT* result) {
    // The cast holds because NMHDR is the first member of NMLISTVIEW. The value stored through
    // result becomes the return value of the sent WM_NOTIFY.
    note("itemchanged %d", static_cast<int>(reinterpret_cast<NMLISTVIEW*>(nm)->iItem));
    *result = 5;
  }
  afx_msg void OnDblClk(UINT id, NMHDR*, LRESULT*) { note("dblclk %u", id); }
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    scrolledBy = bar;
    // The bar is null when the scroll message comes from the window's own scroll bar, and 0 is
    // then logged as its id.
    note("hscroll %u %u %d", code, pos, bar ? bar->GetDlgCtrlID() : 0);
  }
  // The override records the call and does not delete the object, since the probes are local
  // variables of the tests.
  void PostNcDestroy() override { ncDestroyed = true; }
  DECLARE_MESSAGE_MAP()
};

// Both ends of a range belong to it: 120 to 124 covers 124 but not 125, and 50 to 59 does not
// cover 60.
BEGIN_MESSAGE_MAP(Probe, CWnd)
  ON_WM_CREATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_SYSCOMMAND()
  ON_WM_SETCURSOR()
  ON_WM_ACTIVATEAPP()
  ON_WM_CTLCOLOR()
  ON_WM_DISPLAYCHANGE()
  ON_WM_HSCROLL()
  ON_MESSAGE(WM_USER + 5, OnUser5)
  ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
  ON_COMMAND(10, OnPower)
  ON_COMMAND_RANGE(120, 124, OnLayout)
  ON_CBN_SELCHANGE(30, OnSelChange)
  ON_NOTIFY(LVN_ITEMCHANGED, 40, OnItemChanged)
  ON_NOTIFY_RANGE(NM_DBLCLK, 50, 59, OnDblClk)
END_MESSAGE_MAP()

// A derived table: its own timer handler comes first, the rest is the base's.
class DerivedProbe : public Probe {
 protected:
  // Probe also has a timer entry; the different text in the log shows which of the two tables
  // answered.
  afx_msg void OnTimer(UINT_PTR id) { note("derived timer %u", static_cast<unsigned>(id)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DerivedProbe, Probe)
  ON_WM_TIMER()
END_MESSAGE_MAP()

bool createProbe(Probe& p, LPVOID param = nullptr) {
  // Creating the window already sends messages that reach the map, so a test that compares the
  // whole log clears it after this call.
  return p.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "probe", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                    nullptr, param) != FALSE;
}

class MfcMessageMap : public WndTest {};

TEST_F(MfcMessageMap, HandlersGetTheClassLibraryArgumentsAndResults) {
  // The registration has to come before the case table, because that table copies the id.
  g_registered = RegisterWindowMessageA("VistrelMfcProbe");
  Probe p;
  ASSERT_TRUE(createProbe(p));
  // The colour messages carry a DC in wParam, so a real one is needed for the handler to receive a
  // CDC that is not null.
  HDC screen = GetDC(nullptr);
  const LRESULT white = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
  NMLISTVIEW lv{};
  lv.hdr = {p.m_hWnd, 40, LVN_ITEMCHANGED};
  lv.iItem = 3;
  NMHDR dbl{p.m_hWnd, 55, NM_DBLCLK};
  // The id 60 is one past the range 50 to 59, so this notification must find no handler.
  NMHDR dblOut{p.m_hWnd, 60, NM_DBLCLK};
  struct Case {
    UINT msg;
    WPARAM w;
    LPARAM l;
    const char* logged;  // null: no handler
    LRESULT result;
  };
  // The expected texts show the unpacking. Coordinates are signed 16-bit halves, so -3 survives.
  // The wheel delta is the high word of wParam. The colour kind is the distance from
  // WM_CTLCOLORMSGBOX: 0x134 - 0x132 = 2 for a list box and 0x138 - 0x132 = 6 for a static. A
  // handled WM_COMMAND returns 1.
  const Case cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 7), "lbutton 1 -3 7", 0},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(500, 20), "wheel 0 -120 500 20", TRUE},
      {WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 20), "size 0 10 20", 0},
      {WM_TIMER, 104, 0, "timer 104", 0},
      {WM_SYSCOMMAND, SC_CLOSE, 0, "syscommand F060", 0},
      {WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), "setcursor 1 200", TRUE},
      {WM_ACTIVATEAPP, TRUE, 77, "activateapp 1 77", 0},
      {WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(screen), 0, "ctlcolor 2 1", white},
      {WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(screen), 0, "ctlcolor 6 1", white},
      {WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768), "display 32 1024 768", 0},
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 9), 0, "hscroll 4 9 0", 0},
      {WM_USER + 5, 7, -2, "user5 7 -2", 42},
      {g_registered, 3, 0, "registered 3", 9},
      {WM_COMMAND, MAKEWPARAM(10, 0), 0, "power", 1},
      {WM_COMMAND, MAKEWPARAM(122, 0), 0, "layout 122", 1},
      {WM_COMMAND, MAKEWPARAM(125, 0), 0, nullptr, 0},
      {WM_COMMAND, MAKEWPARAM(30, CBN_SELCHANGE), 0, "selchange", 1},
      {WM_COMMAND, MAKEWPARAM(30, CBN_DROPDOWN), 0, nullptr, 0},
      {WM_NOTIFY, 40, reinterpret_cast<LPARAM>(&lv), "itemchanged 3", 5},
      {WM_NOTIFY, 55, reinterpret_cast<LPARAM>(&dbl), "dblclk 55", 0},
      {WM_NOTIFY, 60, reinterpret_cast<LPARAM>(&dblOut), nullptr, 0},
  };
  for (const Case& c : cases) {
    // This drops the messages from creation and from the case before, so the log must hold exactly
    // one line for a handled message.
    p.log.clear();
    // SendMessage returns after the handler has run, so the log is complete at the next line.
    const LRESULT r = p.SendMessage(c.msg, c.w, c.l);
    if (c.logged) {
      EXPECT_EQ(p.log, std::vector<std::string>{c.logged}) << std::hex << c.msg;
      EXPECT_EQ(r, c.result) << c.logged;
    } else {
      // For a message without a handler just the silence is checked; the default result is not
      // compared.
      EXPECT_TRUE(p.log.empty()) << std::hex << c.msg << " " << c.w;
    }
  }
  ReleaseDC(nullptr, screen);
}

// A scroll message's handler gets its control as a scroll bar: a scroll
// bar's own object, or, for a trackbar, an object that is a scroll bar of
// the trackbar's window while the trackbar's own object stays a CSliderCtrl.
TEST_F(MfcMessageMap, AScrollHandlerGetsItsControlAsAScrollBarOfThatWindow) {
  Probe p;
  ASSERT_TRUE(createProbe(p));
  // The scroll bar is declared after its parent and so is destroyed before it.
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 100, 12), &p, 71));
  // The trackbar is made through the plain API, so no object of the class library exists for it
  // yet. For a child window the menu argument carries the control id, 72.
  HWND track = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 20, 100, 20, p.m_hWnd,
                               reinterpret_cast<HMENU>(72), nullptr, nullptr);
  ASSERT_NE(track, nullptr);
  p.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(bar.m_hWnd));
  // The handler must receive the very object that created the control, not a second wrapper for
  // the same window.
  EXPECT_EQ(p.scrolledBy, &bar);
  p.log.clear();
  p.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), reinterpret_cast<LPARAM>(track));
  // SB_THUMBTRACK is 5, followed by the position 3 and the id 72. The id could be read, so the
  // object passed in is bound to the trackbar.
  EXPECT_EQ(p.log, std::vector<std::string>{"hscroll 5 3 72"});
  ASSERT_NE(p.scrolledBy, nullptr);
  EXPECT_EQ(p.scrolledBy->GetSafeHwnd(), track);
  EXPECT_NE(dynamic_cast<CSliderCtrl*>(CWnd::FromHandle(track)), nullptr);
}

TEST_F(MfcMessageMap, DerivedTablesComeFirstAndChainToTheBase) {
  DerivedProbe p;
  ASSERT_TRUE(createProbe(p));
  p.log.clear();
  // The timer has an entry in both tables and the derived one wins; the command has an entry in
  // the base table alone and is found there.
  p.SendMessage(WM_TIMER, 7);
  p.SendMessage(WM_COMMAND, MAKEWPARAM(10, 0));
  EXPECT_EQ(p.log, (std::vector<std::string>{"derived timer 7", "power"}));
}

TEST_F(MfcMessageMap, CreationAttachesBeforeTheFirstMessage) {
  Probe p;
  int param = 0;
  ASSERT_TRUE(createProbe(p, &param));
  EXPECT_EQ(p.createParam, &param);
  // Creation messages are logged in order, so a first entry of create shows that the object was
  // attached in time to handle WM_CREATE.
  EXPECT_EQ(p.log.front(), "create");
  EXPECT_EQ(CWnd::FromHandlePermanent(p.m_hWnd), &p);
  EXPECT_EQ(CWnd::FromHandle(p.m_hWnd), &p);

  Probe refused;
  refused.refuseCreate = true;
  EXPECT_FALSE(createProbe(refused));
  EXPECT_EQ(refused.m_hWnd, nullptr);
  // PostNcDestroy runs for a refused window too, so an object that cleans up there is also cleaned
  // up when creation fails.
  EXPECT_TRUE(refused.ncDestroyed);
}

TEST_F(MfcMessageMap, DestroyDetachesAndTheDestructorDestroys) {
  HWND h = nullptr;
  {
    Probe p;
    ASSERT_TRUE(createProbe(p));
    h = p.m_hWnd;
    EXPECT_TRUE(p.DestroyWindow());
    EXPECT_EQ(p.m_hWnd, nullptr);
    EXPECT_TRUE(p.ncDestroyed);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    // The same object can carry a new window after the first was destroyed, because its handle was
    // reset to null.
    ASSERT_TRUE(createProbe(p));
    // The handle is saved because p is gone after the scope, and the check below needs it to show
    // that the destructor destroyed the window.
    h = p.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(MfcMessageMap, ForeignWindowsGetOneTemporaryWrapper) {
  HWND h = CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  CWnd* w = CWnd::FromHandle(h);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(CWnd::FromHandle(h), w);
  // The temporary wrapper does not count as permanent, so this lookup still answers null after
  // FromHandle has made one.
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(w->GetSafeHwnd(), h);
  EXPECT_EQ(safeHwndOfNull(), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  DestroyWindow(h);
}

// A system control made through its wrapper is subclassed: its own
// procedure still does the work, the map sees WM_CREATE once and its other
// messages.
class CountingCheck : public CButton {
 public:
  int creates = 0;
  int clicks = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    ++creates;
    // The result of the base handler is passed on, since a value of -1 here would refuse the
    // control.
    return CButton::OnCreate(cs);
  }
  afx_msg void OnLButtonDown(UINT f, CPoint p) {
    ++clicks;
    // The base call hands the press to the button's own procedure. Without it the click would be
    // counted but the check box would not toggle.
    CButton::OnLButtonDown(f, p);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CountingCheck, CButton)
  ON_WM_CREATE()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(MfcMessageMap, SubclassedSystemControlsKeepTheirOwnProcedure) {
  // The parent is declared before the controls, so they are destroyed while it still exists.
  Probe parent;
  ASSERT_TRUE(createProbe(parent));
  CountingCheck check;
  ASSERT_TRUE(check.Create("check", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(5, 5, 105, 25), &parent, 1040));
  EXPECT_EQ(check.creates, 1);
  EXPECT_EQ(check.GetDlgCtrlID(), 1040);
  EXPECT_EQ(parent.GetDlgItem(1040), &check);
  check.SetCheck(BST_CHECKED);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  check.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  // The check box toggles when the button is released, so press and release are sent as a pair.
  // The map counts the press alone, which gives one click.
  check.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(check.clicks, 1);
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);  // the auto check box toggled

  // A window made elsewhere is subclassed later the same way.
  HWND raw = CreateWindowExA(0, "BUTTON", "raw", WS_CHILD | BS_AUTOCHECKBOX, 0, 30, 50, 20, parent.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1041)), nullptr, nullptr);
  CountingCheck late;
  // The window already exists here, so its WM_CREATE has passed and this object sees just the
  // later messages.
  ASSERT_TRUE(late.SubclassDlgItem(1041, &parent));
  late.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  late.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(late.clicks, 1);
  EXPECT_EQ(late.GetCheck(), BST_CHECKED);
  // From here the map of late is cut off from the window: the press sent below leaves clicks at 1.
  EXPECT_EQ(late.UnsubclassWindow(), raw);
  late.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(late.clicks, 1);
}

// Owner drawing reaches the list box object, also while it is created.
class TallList : public CListBox {
 public:
  int measured = 0;
  int drawn = 0;
  std::vector<UINT> drawnItems;
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    ++measured;
    // The height chosen here is what GetItemRect must report later, which ties the measuring call
    // to the layout of the list.
    m->itemHeight = 23;
  }
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    ++drawn;
    drawnItems.push_back(d->itemID);
  }
};

TEST_F(MfcMessageMap, OwnerDrawMessagesReachTheControlObject) {
  Probe parent;
  ASSERT_TRUE(createProbe(parent));
  TallList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                          CRect(0, 0, 150, 90), &parent, 77));
  // The request to measure arrives while Create is still running, so the object must be reachable
  // before Create returns.
  EXPECT_GE(list.measured, 1);
  list.AddString("one");
  list.AddString("two");
  CRect r;
  // The index 1 is the second row, which needs both strings to be in the list.
  list.GetItemRect(1, &r);
  EXPECT_EQ(r.Height(), 23);
  list.Invalidate();
  // UpdateWindow paints at once instead of waiting for the message loop. Two rows of 23 pixels
  // fill 46 of the 90 available, so both are visible and at least two draw calls are due.
  list.UpdateWindow();
  EXPECT_GE(list.drawn, 2);
}

}  // namespace

}  // namespace message_map_test
