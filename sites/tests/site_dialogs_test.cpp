// The remote site list and the remote backup chooser over a "Hubra.cfg" of
// a few sites and the settings' own addresses, driven through their controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RemoteBackupGate.h"
#include "RemoteListDlg.h"
#include "program_base/SearchSetup.h"
#include "resource_home.h"
#include "scripted_dialog.h"
#include "site_dialogs_fixture.h"
#include "searchcore/FakeSearchCore.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace site_dialogs_test {

namespace {

using sitetest::SiteSpec;

// After user, password and hash come the dynamic DNS flag, host kind, login without prompt and
// port. The order is deliberately neither by name nor by address, so that sorting shows: Beta
// comes first, and the higher of the two Alpha addresses precedes the lower. Kiosk, of kind 2,
// belongs to modem mode, the others to LAN mode.
const std::vector<SiteSpec> kSites = {
    {"Beta", "10.0.0.2", 0, "b", "", "", 0, 0, 0, 0},
    {"Alpha", "10.0.0.9", 0, "ops", "pa55", "HASH9", 1, 0, 1, 7000},
    {"Alpha", "10.0.0.1", 0, "", "", "", 0, 0, 0, 0},
    {"Kiosk", "5551234", 2, "k", "kpw", "KHASH", 1, 11, 0, 9100},
};

// The parent standing in for the main window: records what the list sends.
class Parent : public CWnd {
 public:
  struct Got {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Got> got;
  BOOL Make() { return CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // WM_USER + 14 asks for a connection, with the row in lParam. WM_USER + 15 has wParam 1 for a
    // disconnect and 0 when the window is closed. The messages are recorded and still passed on to
    // the base class.
    if (message == WM_USER + 14 || message == WM_USER + 15) got.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Empties the message queue without waiting, so that the dialog has handled what a test set off
// before its state is checked. The bound ends the loop even if handling messages keeps producing
// new ones.
void Pump() {
  MSG msg;
  for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

struct Row {
  std::string name, address;
  bool operator==(const Row&) const = default;
};
// The test library finds this by argument lookup and prints rows readably when a comparison fails.
// Since it is called only from templates, a compiler could otherwise report it as unused.
[[maybe_unused]] void PrintTo(const Row& r, std::ostream* os) { *os << '"' << r.name << "\"/\"" << r.address << '"'; }

class SiteList : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test works on a window that was not
    // created.
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(dlg.Create(CRemoteListDlg::IDD, &parent));
    dlg.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // The list goes before its parent, as destroying the parent first would take the owned dialog
    // with it.
    dlg.DestroyWindow();
    parent.DestroyWindow();
  }
  // Reads the texts from the control itself, so the tests compare what is displayed and not the
  // dialog's own records.
  std::vector<Row> Rows() {
    std::vector<Row> out;
    for (int r = 0; r < dlg.m_listCtrl.GetItemCount(); ++r)
      out.push_back({dlg.m_listCtrl.GetItemText(r, 0).GetString(), dlg.m_listCtrl.GetItemText(r, 1).GetString()});
    return out;
  }
  // Asks the control for its selection, with -1 for none. Tests compare it with m_nSelRow, because
  // the dialog keeps its own row number and the two must agree.
  int Selected() {
    POSITION pos = dlg.m_listCtrl.GetFirstSelectedItemPosition();
    return pos ? dlg.m_listCtrl.GetNextSelectedItem(pos) : -1;
  }
  // Sends the notification a list control gives its parent when a column header is clicked: the
  // column is in iSubItem and the row is -1. It is sent, not posted, so the list is sorted on
  // return.
  void Click(int column) {
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = dlg.m_listCtrl.m_hWnd;
    nm.hdr.idFrom = CRemoteListDlg::kIdList;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = column;
    dlg.SendMessage(WM_NOTIFY, CRemoteListDlg::kIdList, reinterpret_cast<LPARAM>(&nm));
  }
  // Setting the text makes the edit control report a change, which starts the search just as
  // typing does.
  void Search(const char* text) {
    dlg.SetDlgItemText(CRemoteListDlg::kIdSearch, text);
    Pump();
  }
  bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  std::string Title() {
    CString t;
    dlg.GetWindowText(t);
    return t.GetString();
  }

  // The members are made in this order and destroyed in reverse, so the config and the resources
  // exist before the dialog and outlast it.
  sitetest::Machine machine;
  vistrel::test::ResourceLibrary res;
  Parent parent;
  CRemoteListDlg dlg;
  CSearchSetup setup;
};

}  // namespace

TEST_F(SiteList, ListsTheFileSitesOfTheModeAndTheSettingsEntriesByName) {
  machine.writeXml(sitetest::siteXml(kSites, true));
  setup.UseLAN = 1;
  setup.IPAddress[0] = "10.0.0.2";
  setup.IPAddress[3] = "192.168.1.5";
  setup.PhoneNumber[0] = "0101";
  dlg.RefreshList(setup);
  EXPECT_EQ(Rows(), (std::vector<Row>{{"", "10.0.0.2"}, {"", "192.168.1.5"}, {"Alpha", "10.0.0.1"},
                                      {"Alpha", "10.0.0.9"}, {"Beta", "10.0.0.2"}}));
  EXPECT_TRUE(dlg.GetAutoConnect());
  const __site alpha = dlg.GetSite(3);
  EXPECT_STREQ(alpha.userId.GetString(), "ops");
  EXPECT_STREQ(alpha.password.GetString(), "pa55");
  EXPECT_STREQ(alpha.passwordHash.GetString(), "HASH9");
  EXPECT_TRUE(alpha.isDdns);
  EXPECT_EQ(alpha.port, 7000);
  EXPECT_EQ(alpha.loginWithoutPrompt, 1);
  EXPECT_TRUE(dlg.GetSite(0).name.IsEmpty());
  EXPECT_STREQ(dlg.GetSite(0).address.GetString(), "10.0.0.2");
  // A row past the end, or -1 for no selection, gives an empty site.
  EXPECT_TRUE(dlg.GetSite(5).address.IsEmpty());
  EXPECT_TRUE(dlg.GetSite(-1).address.IsEmpty());

  // Modem mode: the other kinds, port 0 and no dynamic DNS whatever the file says.
  setup.UseLAN = 0;
  dlg.RefreshList(setup);
  EXPECT_EQ(Rows(), (std::vector<Row>{{"", "0101"}, {"Kiosk", "5551234"}}));
  const __site kiosk = dlg.GetSite(1);
  // The file gives Kiosk port 9100 and sets its dynamic DNS flag. Both are dropped in this mode,
  // while the host kind and the password are kept.
  EXPECT_EQ(kiosk.port, 0);
  EXPECT_FALSE(kiosk.isDdns);
  EXPECT_EQ(kiosk.hostKind, 11);
  EXPECT_STREQ(kiosk.password.GetString(), "kpw");
}

TEST_F(SiteList, WithoutAutoConnectNoPasswordOrHashAndWithoutFileOnlyTheSettings) {
  machine.writeXml(sitetest::siteXml(kSites, false));
  dlg.RefreshList(setup);
  const __site alpha = dlg.GetSite(1);
  EXPECT_STREQ(alpha.address.GetString(), "10.0.0.9");
  EXPECT_STREQ(alpha.userId.GetString(), "ops");
  EXPECT_TRUE(alpha.password.IsEmpty());
  EXPECT_TRUE(alpha.passwordHash.IsEmpty());
  EXPECT_FALSE(dlg.GetAutoConnect());

  machine.writeXml(sitetest::siteXml(kSites, true));
  // Brings the flag to true first, so that the false after the file is removed shows a reset and
  // not a value left from before.
  dlg.RefreshList(setup);
  EXPECT_TRUE(dlg.GetAutoConnect());
  machine.removeConfig();
  setup.IPAddress[2] = "10.9.9.9";
  setup.IPAddress[5] = "10.1.1.1";
  dlg.RefreshList(setup);
  EXPECT_EQ(Rows(), (std::vector<Row>{{"", "10.1.1.1"}, {"", "10.9.9.9"}}));
  EXPECT_FALSE(dlg.GetAutoConnect()) << "the flag of a file that is gone";
}

TEST_F(SiteList, ColumnsSortAndARefreshSelectsTheSameAddressAgain) {
  machine.writeXml(sitetest::siteXml(kSites, true));
  setup.IPAddress[0] = "10.0.0.9";
  dlg.RefreshList(setup);
  dlg.m_listCtrl.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  Pump();
  EXPECT_EQ(dlg.m_nSelRow, 1);
  EXPECT_TRUE(Enabled(CRemoteListDlg::kIdConnect));
  for (int twice = 0; twice < 2; ++twice) {
    Click(1);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Alpha", "10.0.0.1"}, {"Beta", "10.0.0.2"}, {"", "10.0.0.9"},
                                        {"Alpha", "10.0.0.9"}}));
    EXPECT_EQ(dlg.m_nSelRow, -1);
    EXPECT_EQ(Selected(), -1);
  }
  Click(0);
  EXPECT_EQ(Rows(), (std::vector<Row>{{"", "10.0.0.9"}, {"Alpha", "10.0.0.1"}, {"Alpha", "10.0.0.9"},
                                      {"Beta", "10.0.0.2"}}));
  // Two rows carry the address selected before: the last one wins.
  dlg.m_listCtrl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  Pump();
  // The selected row 0 is the nameless 10.0.0.9. The refresh looks for its address alone, and
  // Alpha in row 2 has the same one, so the selection moves there.
  dlg.RefreshList(setup);
  EXPECT_EQ(dlg.m_nSelRow, 2);
  EXPECT_EQ(Selected(), 2);
}

TEST_F(SiteList, SearchSelectsTheFirstRowByNameElseByAddress) {
  machine.writeXml(sitetest::siteXml(kSites, true));
  setup.IPAddress[0] = "192.168.1.5";
  dlg.RefreshList(setup);  // "", 192.168.1.5 / Alpha 10.0.0.1 / Alpha 10.0.0.9 / Beta 10.0.0.2
  // The text must be the start of a name, case included, or failing that the start of an address.
  // "Al" stops at row 1, the first of two Alphas; "10." begins no name and finds the first such
  // address, also row 1; "lpha" and "alpha" find nothing.
  struct Case {
    const char* text;
    int row;
  } const cases[] = {
      {"Al", 1}, {"Beta", 3}, {"10.0.0.9", 2}, {"192", 0}, {"10.", 1}, {"lpha", -1}, {"alpha", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Clearing the field first drops the previous selection, so a row left over from the case
    // before cannot pass for a match.
    Search("");
    Search(c.text);
    EXPECT_EQ(dlg.m_nSelRow, c.row);
    EXPECT_EQ(Selected(), c.row);
    EXPECT_EQ(Enabled(CRemoteListDlg::kIdConnect), c.row >= 0);
  }
  Search("Beta");
  Search("");
  EXPECT_EQ(dlg.m_nSelRow, -1);
  EXPECT_EQ(Selected(), -1);
  EXPECT_FALSE(Enabled(CRemoteListDlg::kIdConnect));

  EXPECT_EQ(dlg.SelectSite("Alpha", "10.0.0.9"), 2);
  // The start of an address is enough. Both Alpha addresses begin with 10.0.0, so the first of
  // them is taken and the selection moves from row 2 to row 1.
  EXPECT_EQ(dlg.SelectSite("Alpha", "10.0.0"), 1);
  EXPECT_EQ(dlg.SelectSite("Beta", "10.0.0.9"), 1) << "no match leaves the row";
  // An empty address clears the selection, although a site named Beta is in the list.
  EXPECT_EQ(dlg.SelectSite("Beta", ""), -1);
}

TEST_F(SiteList, ConnectAndDoubleClickAskTheParentAndTheConnectedTitleShowsTheAddress) {
  machine.writeXml(sitetest::siteXml(kSites, true));
  dlg.RefreshList(setup);  // Alpha 10.0.0.1 / Alpha 10.0.0.9 / Beta 10.0.0.2
  // Sent as a command because the button is disabled without a selection and would not take a
  // click. The handler has to check the row for itself.
  dlg.SendMessage(WM_COMMAND, CRemoteListDlg::kIdConnect, 0);
  EXPECT_TRUE(parent.got.empty()) << "no selection, no request";
  dlg.m_listCtrl.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  Pump();
  vistrel::test::clickCentre(dlg.GetDlgItem(CRemoteListDlg::kIdConnect)->m_hWnd);
  Pump();
  // The double click goes the same way as the button: both requests reach the parent with wParam 1
  // and the row, 2, in lParam.
  NMHDR dbl{dlg.m_listCtrl.m_hWnd, CRemoteListDlg::kIdList, static_cast<UINT>(NM_DBLCLK)};
  dlg.SendMessage(WM_NOTIFY, CRemoteListDlg::kIdList, reinterpret_cast<LPARAM>(&dbl));
  ASSERT_EQ(parent.got.size(), 2u);
  for (const auto& g : parent.got) {
    EXPECT_EQ(g.message, WM_USER + 14);
    EXPECT_EQ(g.wParam, 1u);
    EXPECT_EQ(g.lParam, 2);
  }
  // The request carries only a row number, which the parent turns into a site with GetSite. The
  // number is good only while the list keeps its order.
  EXPECT_STREQ(dlg.GetSite(2).address.GetString(), "10.0.0.2");

  dlg.SetConnected(false);
  dlg.EnableControls(false);
  EXPECT_FALSE(Enabled(CRemoteListDlg::kIdConnect));
  dlg.SetConnected(true);
  EXPECT_EQ(Title(), "Remote Site - 10.0.0.2");
  EXPECT_FALSE(Enabled(CRemoteListDlg::kIdList));
  dlg.EnableControls(true);
  // Enabling the controls does not override the connected state: Connect stays off until
  // SetConnected(false).
  EXPECT_FALSE(Enabled(CRemoteListDlg::kIdConnect));
  // No remote source open in the core: disconnect stays off and only
  // re-evaluates the buttons.
  EXPECT_FALSE(Enabled(CRemoteListDlg::kIdDisconnect));
  dlg.SendMessage(WM_COMMAND, CRemoteListDlg::kIdDisconnect, 0);
  EXPECT_EQ(parent.got.size(), 2u);
  dlg.SetConnected(false);
  EXPECT_EQ(Title(), "Remote Site");
  EXPECT_TRUE(Enabled(CRemoteListDlg::kIdList));
}

TEST_F(SiteList, DisconnectAsksWithTheSiteAndTellsTheParentOnYes) {
  CWinApp app("Vistrel");
  app.m_pMainWnd = &parent;
  searchcore::FakeSearchCore core(parent.m_hWnd);
  ISearchCore::ReaderFrame network;
  g_pSearchCore = &core;
  // Disconnect is offered when the core's current reader is the network reader, so both pointers
  // name the same frame. Without a core, as in the test before, the button stays off.
  core.m_pNetworkReader = core.m_pCurReader = &network;
  machine.writeXml(sitetest::siteXml(kSites, true));
  setup.IPAddress[0] = "10.7.7.7";
  struct Case {
    const char* what;
    int lan;
    const char* name;
    const char* address;
    UINT answer;
    // The site as the question shows it: name and address joined by " - ", or the address alone
    // when there is no name.
    std::string question;
  } const cases[] = {
      {"named site, No", 1, "Beta", "10.0.0.2", IDNO, "Beta - 10.0.0.2"},
      {"named site, Yes", 1, "Beta", "10.0.0.2", IDYES, "Beta - 10.0.0.2"},
      {"nameless entry, Yes", 1, "", "10.7.7.7", IDYES, "10.7.7.7"},
      {"modem site, Yes", 0, "Kiosk", "5551234", IDYES, "Kiosk - 5551234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup.UseLAN = c.lan;
    dlg.RefreshList(setup);
    ASSERT_GE(dlg.SelectSite(c.name, c.address), 0);
    dlg.SetConnected(true);
    dlg.EnableControls(true);
    EXPECT_TRUE(Enabled(CRemoteListDlg::kIdDisconnect));
    // Drops what the preparation may have sent, so that the counts below belong to the disconnect
    // alone.
    parent.got.clear();
    std::vector<vistrel::win32::MessageBoxRecord> boxes;
    // Answers the message box in the user's place and records it. The script refers to variables
    // of this pass of the loop, so it is taken out again right after the click.
    vistrel::win32::setMessageBoxScript([&](const vistrel::win32::MessageBoxRecord& box) {
      boxes.push_back(box);
      return static_cast<int>(c.answer);
    });
    vistrel::test::clickCentre(dlg.GetDlgItem(CRemoteListDlg::kIdDisconnect)->m_hWnd);
    Pump();
    vistrel::win32::setMessageBoxScript(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Vistrel");
    EXPECT_EQ(boxes[0].text, "Do you want to disconnect from this site?\n\n" + c.question);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[0].owner, dlg.m_hWnd);
    CString status;
    dlg.GetDlgItemText(CRemoteListDlg::kIdStatus, status);
    // No changes nothing: the parent hears nothing and the button can be used again at once.
    if (c.answer == IDNO) {
      EXPECT_TRUE(parent.got.empty());
      EXPECT_TRUE(Enabled(CRemoteListDlg::kIdDisconnect));
      continue;
    }
    // Yes sends one message, with wParam 1 to tell it from closing the window. The button goes off
    // immediately, so the request cannot be repeated while the connection is being closed.
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].message, WM_USER + 15);
    EXPECT_EQ(parent.got[0].wParam, 1u);
    EXPECT_STREQ(status.GetString(), "Disconnecting...");
    EXPECT_FALSE(Enabled(CRemoteListDlg::kIdDisconnect));
    // The main window's reset.
    dlg.SetConnected(false);
    if (c.lan) continue;
    // A modem line is left a second before the list is usable again.
    dlg.EnableControls(false);
    // Waits in steps of 20 ms, for 3 seconds at most, and stops as soon as the list is enabled.
    // Messages must be pumped meanwhile, because the dialog cannot react while the test merely
    // sleeps.
    for (int waited = 0; waited < 3000 && !Enabled(CRemoteListDlg::kIdList); waited += 20) {
      Sleep(20);
      Pump();
    }
    dlg.GetDlgItemText(CRemoteListDlg::kIdStatus, status);
    EXPECT_TRUE(Enabled(CRemoteListDlg::kIdList));
    EXPECT_STREQ(status.GetString(), "Choose a site and press Connect.");
  }
  // The core, the reader frame and the application are locals of this test, so the pointers to
  // them are cleared before they go out of scope.
  core.m_pNetworkReader = core.m_pCurReader = nullptr;
  g_pSearchCore = nullptr;
  app.m_pMainWnd = nullptr;
}

TEST_F(SiteList, ClosingHidesTheWindowAndTellsTheMainWindow) {
  CWinApp app("Vistrel");
  app.m_pMainWnd = &parent;
  // OK and Cancel act alike: the window is hidden but not destroyed, so it can be shown again with
  // its list. The second pass relies on that.
  for (int key : {IDOK, IDCANCEL}) {
    dlg.ShowWindow(SW_SHOW);
    parent.got.clear();
    dlg.SendMessage(WM_COMMAND, key, 0);
    Pump();
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].message, WM_USER + 15);
    EXPECT_EQ(parent.got[0].wParam, 0u);
    EXPECT_EQ(parent.got[0].lParam, 0);
  }
  app.m_pMainWnd = nullptr;
}

// ---- the remote backup chooser ----------------------------------------------

namespace {

// A snapshot taken while the dialog is open, as its controls are gone once DoModal returns. The -2
// marks a snapshot that was never taken; an empty combo box reports -1.
struct Opened {
  std::vector<std::string> entries;
  int chosen = -2;
  bool firstChecked = false, secondEnabled = false, comboEnabled = false;
};

Opened Look(CRemoteBackupGate& d) {
  Opened o;
  for (int i = 0; i < d.m_combo.GetCount(); ++i) {
    CString t;
    d.m_combo.GetLBText(i, t);
    o.entries.push_back(t.GetString());
  }
  o.chosen = d.m_combo.GetCurSel();
  o.firstChecked = d.IsDlgButtonChecked(CRemoteBackupGate::kIdFirst) == BST_CHECKED;
  o.secondEnabled = d.GetDlgItem(CRemoteBackupGate::kIdSecond)->IsWindowEnabled() != FALSE;
  o.comboEnabled = d.m_combo.IsWindowEnabled() != FALSE;
  return o;
}

}  // namespace

// Unlike the site list, the chooser keeps the order of the file and shows a site as name(address).
// A settings text is added only if no file site has that address, whichever mode the site belongs
// to: 5551234 is left out in LAN mode although Kiosk is a modem site.
TEST(RemoteBackupChooser, ListsTheModesSitesThenNewSettingsTextsAndResolvesTheChoice) {
  sitetest::Machine machine;
  vistrel::test::ResourceLibrary res;
  machine.writeXml(sitetest::siteXml(kSites, false));
  CSearchSetup setup;
  setup.IPAddress[1] = "10.0.0.2";  // a file site's address: not listed
  setup.IPAddress[2] = "5551234";   // a modem site's address: not listed either
  setup.IPAddress[4] = "192.168.7.7";
  setup.PhoneNumber[0] = "0202";
  struct Case {
    const char* what;
    int lan;
    int pick;  // -1: keep the first choice
    std::vector<std::string> entries;
    // Address, port, user, password, hash, login without prompt, dynamic DNS and host kind. Kiosk
    // keeps port 9100 here but loses its dynamic DNS flag. Passwords are filled in although the
    // auto-connect flag is clear, where the site list would withhold them.
    RemoteBackupSite want;
  } const cases[] = {
      {"LAN site", 1, 1, {"Beta(10.0.0.2)", "Alpha(10.0.0.9)", "Alpha(10.0.0.1)", "192.168.7.7"},
       {"10.0.0.9", 7000, "ops", "pa55", "HASH9", 1, 1, 0}},
      {"LAN settings text", 1, 3, {"Beta(10.0.0.2)", "Alpha(10.0.0.9)", "Alpha(10.0.0.1)", "192.168.7.7"},
       {"192.168.7.7", 0, "", "", "", 0, 0, 0}},
      {"modem site keeps its port", 0, 0, {"Kiosk(5551234)", "0202"}, {"5551234", 9100, "k", "kpw", "KHASH", 0, 0, 11}},
      {"first choice", 1, -1, {"Beta(10.0.0.2)", "Alpha(10.0.0.9)", "Alpha(10.0.0.1)", "192.168.7.7"},
       {"10.0.0.2", 0, "b", "", "", 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup.UseLAN = c.lan;
    vistrel::test::ScriptedRun<CRemoteBackupGate> gate;
    gate.SetSearchSetup(&setup);
    Opened opened;
    // The work is split into two steps so that the click on the second choice has taken effect,
    // and the combo box is enabled, before the next step picks an entry.
    gate.steps.push_back([&](auto& d) {
      opened = Look(d);
      if (c.pick >= 0) {
        vistrel::test::clickCentre(d.GetDlgItem(CRemoteBackupGate::kIdSecond)->m_hWnd);
      }
    });
    gate.steps.push_back([&](auto& d) {
      if (c.pick >= 0) {
        EXPECT_TRUE(d.m_combo.IsWindowEnabled());
        d.m_combo.SetCurSel(c.pick);
      }
      vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_EQ(gate.DoModal(), IDOK);
    EXPECT_EQ(opened.entries, c.entries);
    EXPECT_EQ(opened.chosen, 0);
    EXPECT_TRUE(opened.firstChecked);
    EXPECT_TRUE(opened.secondEnabled);
    EXPECT_FALSE(opened.comboEnabled);
    EXPECT_EQ(gate.IsFirstChoice(), c.pick < 0);
    EXPECT_FALSE(gate.GetAutoConnect()) << "the file's auto-connect flag is clear";
    // The site is resolved even when the first choice is kept: the combo box stands on entry 0, so
    // Beta comes back. A caller has to ask IsFirstChoice before using it.
    const RemoteBackupSite& got = gate.Choice();
    EXPECT_STREQ(got.address.GetString(), c.want.address.GetString());
    EXPECT_EQ(got.port, c.want.port);
    EXPECT_STREQ(got.userId.GetString(), c.want.userId.GetString());
    EXPECT_STREQ(got.password.GetString(), c.want.password.GetString());
    EXPECT_STREQ(got.passwordHash.GetString(), c.want.passwordHash.GetString());
    EXPECT_EQ(got.loginWithoutPrompt, c.want.loginWithoutPrompt);
    EXPECT_EQ(got.isDdns, c.want.isDdns);
    EXPECT_EQ(got.hostKind, c.want.hostKind);
  }
}

TEST(RemoteBackupChooser, AutoConnectComesFromTheFileAndCancelKeepsTheStoredSite) {
  sitetest::Machine machine;
  vistrel::test::ResourceLibrary res;
  machine.writeXml(sitetest::siteXml(kSites, true));
  CSearchSetup setup;
  // The stored site outlives a single dialog and may hold what an earlier test left there, so it
  // is emptied first.
  StoredRemoteBackupSite() = RemoteBackupSite{};
  {
    vistrel::test::ScriptedRun<CRemoteBackupGate> gate;
    gate.SetSearchSetup(&setup);
    gate.steps.push_back([](auto& d) { vistrel::test::clickCentre(d.GetDlgItem(CRemoteBackupGate::kIdSecond)->m_hWnd); });
    gate.steps.push_back([](auto& d) { vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd); });
    ASSERT_EQ(gate.DoModal(), IDOK);
    EXPECT_FALSE(gate.IsFirstChoice());
    EXPECT_TRUE(gate.GetAutoConnect());
    // Copies the choice to the stored site. The combo box was not touched, so that is its first
    // entry, Beta with 10.0.0.2.
    gate.ExportSelection();
  }
  EXPECT_STREQ(StoredRemoteBackupSite().address.GetString(), "10.0.0.2");
  {
    vistrel::test::ScriptedRun<CRemoteBackupGate> gate;
    gate.SetSearchSetup(&setup);
    gate.steps.push_back([](auto& d) { vistrel::test::clickCentre(d.GetDlgItem(IDCANCEL)->m_hWnd); });
    // The cancelled dialog had the same entries to offer, yet the address stored by the first one
    // has to remain.
    ASSERT_EQ(gate.DoModal(), IDCANCEL);
  }
  EXPECT_STREQ(StoredRemoteBackupSite().address.GetString(), "10.0.0.2");
}

// With nothing remote to choose, confirming (Enter) takes the media on
// this computer, the one choice left, and never a remote login.
TEST(RemoteBackupChooser, NoEntriesLeaveOnlyTheMediaOnThisComputer) {
  sitetest::Machine machine;
  vistrel::test::ResourceLibrary res;
  CSearchSetup setup;
  // A null settings pointer must act like settings without addresses. The cast is needed because a
  // braced list of a pointer and a plain nullptr has no common element type to deduce.
  for (CSearchSetup* s : {&setup, static_cast<CSearchSetup*>(nullptr)}) {
    SCOPED_TRACE(s ? "no sites" : "no settings");
    vistrel::test::ScriptedRun<CRemoteBackupGate> gate;
    gate.SetSearchSetup(s);
    Opened opened;
    gate.steps.push_back([&](auto& d) {
      opened = Look(d);
      vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_EQ(gate.DoModal(), IDOK);
    EXPECT_TRUE(opened.entries.empty());
    // With an empty combo box the second choice is disabled, so OK can confirm only the first, and
    // the resolved site has no address.
    EXPECT_FALSE(opened.secondEnabled);
    EXPECT_TRUE(opened.firstChecked);
    EXPECT_TRUE(gate.IsFirstChoice());
    EXPECT_TRUE(gate.Choice().address.IsEmpty());
  }
}

}  // namespace site_dialogs_test
