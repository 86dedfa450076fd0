// The network and backup sources over the fake core: the login table (site
// list, registry connection, remote backup), REFRESH without questions, the
// failures that end idle, SETUP, GOTO and the camera selection. Dialogs are
// answered by a script in place of their modal run.
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "mainwnd/SetupDlg.h"
#include "controls/GoToDlg.h"
#include "export/BackupDialogs.h"
#include "export/LoginDlg.h"
#include "playback/PlaybackSource.h"
#include "playback_support.h"
#include "searchcore/IRegistry.h"
#include "sites/RemoteBackupGate.h"
#include "store_fixture.h"
#define SITES_TEST_DATA ""
#include "site_dialogs_fixture.h"

namespace sources_test {

using namespace playback;
using namespace playback_test;
using sitetest::SiteSpec;
using searchcore::FakeCall;

namespace {

// Expected digest after a typed login. The script types the 19 characters 0123456789abcdefXYZ, the
// cases expect the core to hold the first 16, and the digest is that of the shortened text, not of
// what was typed.
const char* const kDigestOf16 = "9f9f5111f7b27a781f1f1ddde5ebc2dd2b796bfc7365c9c28b548e564176929f";  // "0123456789abcdef"

// Site list rows sort by name: "" entries of the settings first, then these.
const std::vector<SiteSpec> kSites = {
    {"Auto", "10.1.0.1", 0, "ops", "pa55", "HASHAUTO", 1, 0, 0, 7000},  // id and password: no question
    {"Flagged", "10.1.0.2", 0, "guard", "", "HASHFLAG", 0, 0, 1, 0},   // id and the password flag
    {"NoPass", "10.1.0.3", 0, "clerk", "", "", 0, 0, 0, 0},             // id only: asked
    {"SixteenCharName!", "10.1.0.4", 0, "", "", "", 0, 0, 0, 0},        // a name of the full 16 characters
};
enum Row { kAuto = 0, kFlagged = 1, kNoPass = 2, kSixteen = 3 };

// Fixture of the tests below. They put their input where the program reads it (the site list,
// record.ini, the registry, m_searchSetup), send dlg a message or call its handler, then check
// three traces: the calls the fake core recorded, the dialogs noted in shown, and the state left
// in dlg.
class Sources : public PlaybackTest {
 protected:
  // The base part runs first, since home_ and dlg are used right after it. drive_c/Remote under
  // home_ is the folder the program sees as C:\Remote, so it has to exist before it can become the
  // current directory.
  void SetUp() override {
    PlaybackTest::SetUp();
    folder_ = std::filesystem::path(home_.path()) / "drive_c" / "Remote";
    std::filesystem::create_directories(folder_);
    SetCurrentDirectoryA("C:\\Remote");
    dlg->m_searchSetup.UseLAN = 1;
    dlg->m_searchSetup.LocalDrive = "C";
    // Source dialogs go through this hook instead of a modal loop, so that Answer decides each
    // result and a test never waits for input.
    dlg->m_runSourceDialog = [this](CDialog& d) { return Answer(d); };
  }

  // Replaces the site list file as a whole. The text is UTF-16LE, hence the binary mode; the
  // stream is a temporary, so the file is complete and closed when the call returns. An open list
  // window needs RefreshList to see the change.
  void WriteSites(bool autoConnect, const std::vector<SiteSpec>& sites = kSites) {
    const auto bytes = sitetest::utf16le(sitetest::siteXml(sites, autoConnect));
    std::ofstream(folder_ / "Hubra.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Overwrites the whole file, so an empty text also removes a search port written earlier.
  void WriteRecordIni(const std::string& text) {
    std::ofstream(std::filesystem::path(home_.path()) / "drive_c" / "record.ini") << text;
  }
  // The overload follows the type of the value: numbers come here, texts go to the one below. A
  // literal 0 would be ambiguous between the two, because it also converts to a null pointer.
  void Store(const char* name, DWORD value) {
    IRegistry r(0, true);
    ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    r.Set(name, value);
    r.Close();
  }
  void Store(const char* name, const char* text) {
    IRegistry r(0, true);
    ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    r.Set(name, text);
    r.Close();
  }

  // Opens the site list as REMOTE does.
  void OpenList(bool autoConnect) {
    // The list has to be on disk before REMOTE opens the window. The fatal check below leaves only
    // this helper, so a calling test goes on after it fails.
    WriteSites(autoConnect);
    dlg->OnRemote();
    ASSERT_NE(dlg->m_remoteListDlg.m_hWnd, nullptr);
  }
  // Looks through the first ten rows only. A name not found gives -1, which is also what the tests
  // send to mean no row, so a misspelt name looks like an empty selection unless the caller checks
  // it.
  int RowOf(const char* name) {
    for (int row = 0; row < 10; ++row)
      if (dlg->m_remoteListDlg.GetSite(row).name == name) return row;
    return -1;
  }

  // The script's answers: the login dialog's typed texts or a cancel.
  struct LoginAnswer {
    // The password is longer than 16 characters on purpose, so that a login which forgot to cut it
    // would fail the comparisons.
    bool ok = true;
    std::string id = "typed", password = "0123456789abcdefXYZ";
  } login;
  // One entry for each dialog run, in order. Only login dialogs fill caption and preset; for
  // others, kind is the type's name.
  struct Shown {
    std::string kind, caption, preset;
  };
  std::vector<Shown> shown;
  // Answers the dialogs that are not the login. Left unset, it means they are cancelled.
  std::function<INT_PTR(CDialog&)> other;

  INT_PTR Answer(CDialog& d) {
    if (auto* l = dynamic_cast<CLoginDlg*>(&d)) {
      // Noted before the answer is typed in: preset has to be the id the program offered, and the
      // lines below overwrite that same field.
      shown.push_back({"login", l->m_strCaption.GetString(), l->m_strUserId.GetString()});
      if (!login.ok) return IDCANCEL;
      l->m_strUserId = login.id.c_str();
      l->m_strPassword = login.password.c_str();
      return IDOK;
    }
    shown.push_back({typeid(d).name(), "", ""});
    // Calling an empty std::function throws, hence the test before the call.
    return other ? other(d) : IDCANCEL;
  }

  // The last network a connection set. The idle reset hands the core the
  // settings' network again (right after the drives), which is not one.
  FakeCall LastNetwork() const {
    // Walks backwards and passes over a SetNetwork that directly follows a SetLoadDrive. With
    // SetNetwork(a), SetLoadDrive, SetNetwork(b) the result is a, so a connection can still be
    // checked after it has ended idle.
    const auto& calls = core->calls();
    for (std::size_t i = calls.size(); i-- > 0;)
      if (calls[i].method == "SetNetwork" && !(i > 0 && calls[i - 1].method == "SetLoadDrive")) return calls[i];
    // Nothing found gives a call with an empty method. Its lists are empty too, so reading them
    // with at() throws.
    return FakeCall{};
  }
  // Tells whether there was a connection, not how many: the result is 0 or 1.
  int ConnectionCount() const { return LastNetwork().method.empty() ? 0 : 1; }
  // The first argument of each date request, in call order. The tests expect 1 for a recorder on
  // the network, 2 for the backup drive and 3 for a remote backup.
  std::vector<long long> DateRequests() const {
    std::vector<long long> kinds;
    for (const auto& c : core->callsTo("ReqRecDates")) kinds.push_back(c.ints.at(0));
    return kinds;
  }
  bool RemoteDown() const { return dlg->m_btnRemote.GetCheck() == CORNO_Button::kDown; }

  std::filesystem::path folder_;
};

}  // namespace

TEST_F(Sources, SiteListLoginTable) {
  struct Case {
    const char* what;
    bool autoConnect;
    const char* site;
    bool answerOk;
    bool asked;
    // What the core must hold afterwards. Without a question these are the site's own id, password
    // and hash; after a question they are the typed id, the password cut to 16 characters and its
    // digest.
    std::string coreId, corePassword, coreDigest;
    // The site's own port if it has one, as 7000 for Auto, and kLoginPort for the sites whose port
    // is 0.
    int port;
    // m_nSourceCmd afterwards: 12 for a connected site, -1 for idle.
    int sourceAfter;
  } const cases[] = {
      {"stored password with auto-connect", true, "Auto", true, false, "ops", "pa55", "HASHAUTO", 7000, 12},
      {"password flag with auto-connect", true, "Flagged", true, false, "guard", "", "HASHFLAG", kLoginPort, 12},
      {"id without password", true, "NoPass", true, true, "typed", "0123456789abcdef", kDigestOf16, kLoginPort, 12},
      {"no auto-connect", false, "Auto", true, true, "typed", "0123456789abcdef", kDigestOf16, 7000, 12},
      {"login cancelled", false, "NoPass", false, true, "", "", "", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenList(c.autoConnect);
    core->clearCalls();
    // The login fields are emptied for each case, so that values left by the case before cannot
    // satisfy the comparisons below.
    std::memset(core->m_szPassword, 0, sizeof core->m_szPassword);
    std::memset(core->m_szUserId, 0, sizeof core->m_szUserId);
    std::memset(core->m_szPasswordDigest, 0, sizeof core->m_szPasswordDigest);
    shown.clear();
    login.ok = c.answerOk;
    const int row = RowOf(c.site);
    ASSERT_GE(row, 0);
    // The list's message for a chosen site: wParam is 1 for LAN and 0 for modem, lParam is the
    // row. The result is 1 even when the login is cancelled, so the outcome has to be read from
    // the state.
    const LRESULT result = dlg->SendMessage(WM_USER + 14, 1, row);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const __site site = dlg->m_remoteListDlg.GetSite(row);
      EXPECT_EQ(shown[0].caption, site.address.GetString());
      EXPECT_EQ(shown[0].preset, site.userId.GetString());
    }
    EXPECT_EQ(dlg->m_nSourceCmd, c.sourceAfter);
    if (c.sourceAfter < 0) {
      EXPECT_TRUE(DateRequests().empty());
      // After a cancel there is either no connection call or one whose port is 0. ConnectionCount
      // is asked first because an empty call has no number to read.
      EXPECT_EQ(ConnectionCount() > 0 ? LastNetwork().ints.at(1) : 0, 0);
      continue;
    }
    // Exactly one request: once the recorder accepts, no further one follows.
    EXPECT_EQ(DateRequests(), (std::vector<long long>{1}));
    EXPECT_STREQ(core->m_szUserId, c.coreId.c_str());
    EXPECT_STREQ(core->m_szPassword, c.corePassword.c_str());
    EXPECT_STREQ(core->m_szPasswordDigest, c.coreDigest.c_str());
    EXPECT_EQ(core->m_bLoginProtocol, 1);
    const FakeCall net = LastNetwork();
    EXPECT_EQ(net.texts.at(0), dlg->m_remoteListDlg.GetSite(row).address.GetString());
    EXPECT_EQ(net.ints.at(0), 1);
    EXPECT_EQ(net.ints.at(1), c.port);
    EXPECT_STREQ(dlg->m_szRecorderAddress.GetString(), net.texts.at(0).c_str());
    EXPECT_TRUE(dlg->m_playPanel.m_bLanSource);
  }
}

TEST_F(Sources, SiteListRefusalsEndIdle) {
  OpenList(true);
  // No row and no registry connection: no address.
  vistrel::win32::clearMessageBoxes();
  // Row -1 with no registry connection leaves nothing to connect to: result 0, one message and no
  // date request.
  EXPECT_EQ(dlg->SendMessage(WM_USER + 14, 1, -1), 0);
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(dlg->m_nSourceCmd, -1);
  EXPECT_TRUE(DateRequests().empty());

  // The recorder refuses every date request: idle, REMOTE up.
  core->Fail("ReqRecDates");
  EXPECT_EQ(dlg->SendMessage(WM_USER + 14, 1, RowOf("Auto")), 1);
  // When each request is refused, seven are made before the connection is given up. The message
  // still returns 1, as the refusal of the dates is not a refusal of the site.
  EXPECT_EQ(DateRequests().size(), 7u);
  EXPECT_EQ(dlg->m_nSourceCmd, -1);
  EXPECT_FALSE(RemoteDown());
}

TEST_F(Sources, ModemSitesAndPortsWithoutLogin) {
  // Neither site has an id or a password, so a login would have to ask. That shown stays empty at
  // the end proves that this edition skips the login.
  std::vector<SiteSpec> modem = {{"Dial", "0101234", 1, "", "", "", 0, 10, 0, 0}, {"Dial11", "0105678", 1, "", "", "", 1, 11, 0, 0}};
  dlg->m_searchSetup.UseLAN = 0;
  WriteSites(true, modem);
  dlg->OnRemote();
  ASSERT_NE(dlg->m_remoteListDlg.m_hWnd, nullptr);
  g_appVersion.m_bOem2001 = true;  // no login in this edition
  for (const auto& [name, kind] : {std::pair{"Dial", 0}, std::pair{"Dial11", 1}}) {
    SCOPED_TRACE(name);
    core->clearCalls();
    EXPECT_EQ(dlg->SendMessage(WM_USER + 14, 0, RowOf(name)), 1);
    const FakeCall net = LastNetwork();
    // The four numbers of SetNetwork: the LAN flag, the port, the kind of modem line, which is 0
    // for Dial and 1 for Dial11, and a last one that only ddns connections on LAN raise to 2 in
    // these tests.
    EXPECT_EQ(net.ints, (std::vector<long long>{0, kLoginPort, kind, 0}));
    EXPECT_EQ(core->m_bLoginProtocol, 0);
    EXPECT_FALSE(dlg->m_playPanel.m_bLanSource);
  }
  EXPECT_TRUE(shown.empty());
  // record.ini's search port comes before the default.
  WriteRecordIni("[Port]\nSearch=10020\n");
  // Dial has no port of its own, so 10020 from record.ini is taken, where the same site got
  // kLoginPort in the loop above.
  EXPECT_EQ(dlg->SendMessage(WM_USER + 14, 0, RowOf("Dial")), 1);
  EXPECT_EQ(LastNetwork().ints.at(1), 10020);
}

TEST_F(Sources, RefreshReconnectsWithTheStoredLoginAndKeepsTheCamera) {
  OpenList(false);
  // Without auto-connect the first connection has to ask. This puts in place the typed login that
  // the refresh must use again.
  EXPECT_EQ(dlg->SendMessage(WM_USER + 14, 1, RowOf("NoPass")), 1);
  ASSERT_EQ(shown.size(), 1u);
  // The message was sent straight to dlg and no row was picked in the list, so the selection is
  // set by hand for the refresh.
  dlg->m_remoteListDlg.m_nSelRow = RowOf("NoPass");
  dlg->m_remoteListDlg.m_bLanMode = true;
  dlg->m_timeTable.SetCurSel(3);
  core->clearCalls();
  shown.clear();
  dlg->OnRefresh();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(DateRequests(), (std::vector<long long>{1}));
  // The test does not empty the login fields before the refresh, so this shows that the typed
  // login is still in force, not that it was written a second time.
  EXPECT_STREQ(core->m_szPasswordDigest, kDigestOf16);
  EXPECT_EQ(LastNetwork().texts.at(0), "10.1.0.3");
  EXPECT_FALSE(dlg->m_bRefreshing);
  EXPECT_EQ(dlg->m_playback->m_nRefreshCamera, dlg->m_timeTable.GetSelectedCamera());

  // A registry connection being refreshed goes to its host without a row.
  std::strcpy(dlg->m_szHost, "172.16.0.9");
  // State 2 marks the registry connection. It is what makes row -1 acceptable here, while
  // SiteListRefusalsEndIdle gets a refusal for the same row.
  dlg->m_nNetworkState = 2;
  dlg->m_remoteListDlg.m_nSelRow = -1;
  core->clearCalls();
  dlg->OnRefresh();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(LastNetwork().texts.at(0), "172.16.0.9");
  EXPECT_EQ(dlg->m_nNetworkState, 2);
  EXPECT_STREQ(dlg->m_szRecorderAddress.GetString(), "172.16.0.9");
}

TEST_F(Sources, RegistryConnectionOfStartUp) {
  // No connection recorded: REMOTE's list, result 0.
  WriteSites(true);
  EXPECT_EQ(dlg->SendMessage(WM_USER + 25, 0, 0), 0);
  EXPECT_NE(dlg->m_remoteListDlg.m_hWnd, nullptr);
  EXPECT_TRUE(DateRequests().empty());

  // The values recorded for a connection. SearchPort and ddns are left out until after the table,
  // so that its cases see the default port and a last number of 0.
  Store("connected", 1);
  Store("NetworkUserID", "shell-user");
  Store("NetworkUserPassword", "secret");
  Store("SHA256", "STOREDDIGEST");
  Store("ip", "10.1.0.4");
  Store("site", "SixteenCharName!");
  dlg->m_remoteListDlg.m_bLanMode = true;
  struct Case {
    const char* what;
    bool autoConnect;
    const char* ip;
    const char* site;
    // 1 when a connection was tried, 0 when the recorded site is not in the list and nothing was
    // asked of the core.
    LRESULT result;
    bool asked;
    const char* digest;
  } const cases[] = {
      {"site of 16 characters, auto-connect", true, "10.1.0.4", "SixteenCharName!", 1, false, "STOREDDIGEST"},
      {"asked without auto-connect", false, "10.1.0.4", "SixteenCharName!", 1, true, kDigestOf16},
      {"site not in the list", true, "10.1.0.4", "Other", 0, false, ""},
      {"default address: no site looked up", true, "192.168.0.200", "", 1, false, "STOREDDIGEST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSites(c.autoConnect);
    // The list window has been open since the first message, so it has to read the file again to
    // take over this case's auto-connect setting.
    dlg->m_remoteListDlg.RefreshList(dlg->m_searchSetup);
    Store("ip", c.ip);
    Store("site", c.site);
    core->clearCalls();
    shown.clear();
    // Emptied so that the case with an unknown site can show that no login reached the core.
    std::memset(core->m_szPasswordDigest, 0, sizeof core->m_szPasswordDigest);
    EXPECT_EQ(dlg->SendMessage(WM_USER + 25, 0, 0), c.result);
    EXPECT_EQ(shown.size(), c.asked ? 1u : 0u);
    EXPECT_STREQ(core->m_szPasswordDigest, c.digest);
    if (c.result == 0) {
      EXPECT_EQ(dlg->m_nSourceCmd, -1);
      EXPECT_TRUE(DateRequests().empty());
      continue;
    }
    EXPECT_EQ(LastNetwork().texts.at(0), c.ip);
    EXPECT_EQ(LastNetwork().ints, (std::vector<long long>{1, kLoginPort, 0, 0}));
    EXPECT_EQ(DateRequests(), (std::vector<long long>{1}));
    EXPECT_TRUE(RemoteDown());
  }

  // The registry's port; refused dates leave REMOTE up on the idle window.
  Store("SearchPort", 10030);
  Store("ddns", 1);
  core->clearCalls();
  core->Fail("ReqRecDates");
  EXPECT_EQ(dlg->SendMessage(WM_USER + 25, 0, 0), 1);
  // Now the port is the registry's 10030 and ddns turns the last number from 0 into 2. The idle
  // reset has already followed, which LastNetwork passes over.
  EXPECT_EQ(LastNetwork().ints, (std::vector<long long>{1, 10030, 0, 2}));
  EXPECT_EQ(dlg->m_nSourceCmd, -1);
  EXPECT_FALSE(RemoteDown());
}

TEST_F(Sources, DisconnectAndListClosing) {
  OpenList(true);
  ASSERT_EQ(dlg->SendMessage(WM_USER + 14, 1, RowOf("Auto")), 1);
  ASSERT_TRUE(RemoteDown());
  // Closed while nothing is connected: REMOTE up, the source stays.
  EXPECT_EQ(dlg->SendMessage(WM_USER + 15, 0, 0), 1);
  // wParam 0 only reports that the list was closed: the button comes up, but source 12 remains.
  EXPECT_FALSE(RemoteDown());
  EXPECT_EQ(dlg->m_nSourceCmd, 12);
  // Set by hand to stand for a live connection, which wParam 1 then has to end: state 0, no source
  // and all three source buttons up.
  dlg->m_nNetworkState = 2;
  EXPECT_EQ(dlg->SendMessage(WM_USER + 15, 1, 0), 1);
  EXPECT_EQ(dlg->m_nNetworkState, 0);
  EXPECT_EQ(dlg->m_nSourceCmd, -1);
  for (CORNO_Button* b : {&dlg->m_btnLocal, &dlg->m_btnRemote, &dlg->m_btnBackup})
    EXPECT_EQ(b->GetState(), CORNO_Button::kUp);
}

TEST_F(Sources, ModemHeldByTheGuardShowsNoList) {
  // With LAN off the list would need the modem, which the guard holds. One message is shown and
  // the list window is never created.
  dlg->m_searchSetup.UseLAN = 0;
  core->SetGuardUsesModem(true);
  vistrel::win32::clearMessageBoxes();
  dlg->OnRemote();
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(dlg->m_remoteListDlg.m_hWnd, nullptr);
}

TEST_F(Sources, BackupChooserAndRemoteBackup) {
  dlg->m_searchSetup.BackupDrive = "E";
  RemoteBackupSite choice;
  bool firstChoice = false, autoConnect = false;
  // The script captures by reference, so the cases below change its answers by assigning
  // firstChoice, choice and autoConnect, without installing it anew. Choice 0 is the backup drive
  // and 1 a remote backup.
  other = [&](CDialog& d) -> INT_PTR {
    auto* gate = dynamic_cast<CRemoteBackupGate*>(&d);
    if (!gate) return IDCANCEL;
    gate->m_nChoice = firstChoice ? 0 : 1;
    gate->m_choice = choice;
    gate->m_bSiteAutoConnect = autoConnect;
    return IDOK;
  };

  // Cancelled: idle, nothing asked of the core.
  auto cancelled = other;
  // The variable cancelled holds the normal script while this one refuses everything; it is put
  // back a few lines below. The copy keeps the references, so later assignments still reach it.
  other = [](CDialog&) -> INT_PTR { return IDCANCEL; };
  dlg->OnBackup();
  EXPECT_EQ(dlg->m_nSourceCmd, -1);
  EXPECT_TRUE(DateRequests().empty());
  other = cancelled;

  // The first choice: the backup drive's dates.
  firstChoice = true;
  dlg->OnBackup();
  EXPECT_EQ(dlg->m_nSourceCmd, 13);
  EXPECT_EQ(DateRequests(), (std::vector<long long>{2}));

  struct Case {
    const char* what;
    bool autoConnect;
    const char* password;
    BYTE flag;
    int useLan;
    BYTE hostKind;
    LONG port;
    const char* ini;
    bool asked;
    // The expected SetNetwork numbers. The port is the site's own if set, else record.ini's, else
    // kLoginPort. Each site is marked as ddns, but only the LAN cases end in 2; the modem case
    // ends in 0.
    std::vector<long long> net;
  } const cases[] = {
      {"auto-connect with a stored password", true, "pw", 0, 1, 0, 0, "", false, {1, kLoginPort, 0, 2}},
      {"login asked with the site's id", false, "pw", 0, 1, 0, 7001, "", true, {1, 7001, 0, 2}},
      {"modem host kind 10, port of record.ini", true, "pw", 0, 0, 10, 0, "[Port]\nSearch=10020\n", false,
       {0, 10020, 0, 0}},
  };
  firstChoice = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written for each case, even when empty, so that no search port is carried over from another
    // one.
    WriteRecordIni(c.ini);
    autoConnect = c.autoConnect;
    dlg->m_searchSetup.UseLAN = c.useLan;
    // Started afresh, so that fields a case does not set cannot come from the one before.
    choice = RemoteBackupSite{};
    choice.address = "backup.example";
    choice.userId = "keeper";
    choice.password = c.password;
    choice.passwordHash = "SITEHASH";
    choice.loginWithoutPrompt = c.flag;
    choice.isDdns = 1;
    choice.hostKind = c.hostKind;
    choice.port = c.port;
    core->clearCalls();
    shown.clear();
    dlg->OnBackup();
    // The chooser counts as the first dialog, so a login makes it two, and its texts are in
    // shown[1].
    ASSERT_EQ(shown.size(), c.asked ? 2u : 1u);
    if (c.asked) {
      EXPECT_EQ(shown[1].caption, "backup.example");
      EXPECT_EQ(shown[1].preset, "keeper");
    }
    // A stored password sends the hash that came with the site; a typed one sends the digest made
    // from the typed text.
    EXPECT_STREQ(core->m_szPasswordDigest, c.asked ? kDigestOf16 : "SITEHASH");
    EXPECT_EQ(LastNetwork().texts.at(0), "backup.example");
    EXPECT_EQ(LastNetwork().ints, c.net);
    EXPECT_EQ(dlg->m_nSourceCmd, 17);
    EXPECT_TRUE(dlg->m_bRemoteBackup);
    EXPECT_STREQ(dlg->m_strRemoteBackupAddress.GetString(), "backup.example");
    ASSERT_EQ(core->callsTo("ReqRecDates").size(), 1u);
    EXPECT_EQ(core->callsTo("ReqRecDates")[0].ints, (std::vector<long long>{3, 2}));
  }

  // REFRESH of the remote backup asks nothing and logs in as before.
  core->clearCalls();
  shown.clear();
  // The last case logged in with the site's hash, so that is what must be in force again, with
  // neither the chooser nor a login shown.
  dlg->OnRefresh();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(dlg->m_nSourceCmd, 17);
  EXPECT_STREQ(core->m_szPasswordDigest, "SITEHASH");
  EXPECT_EQ(LastNetwork().texts.at(0), "backup.example");
  EXPECT_FALSE(dlg->m_bRefreshing);

  // REFRESH of a backup drive shows the chooser again.
  firstChoice = true;
  dlg->OnBackup();
  shown.clear();
  dlg->OnRefresh();
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Sources, BackupDriveRefusals) {
  other = [](CDialog& d) -> INT_PTR {
    if (auto* gate = dynamic_cast<CRemoteBackupGate*>(&d)) gate->m_nChoice = 0;
    return IDOK;
  };
  // The setting has to be a single drive letter. Two letters or a digit give one message and leave
  // the window idle, although the chooser was confirmed.
  for (const char* drive : {"", "EF", "1"}) {
    SCOPED_TRACE(drive);
    dlg->m_searchSetup.BackupDrive = drive;
    vistrel::win32::clearMessageBoxes();
    dlg->OnBackup();
    EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
    EXPECT_EQ(dlg->m_nSourceCmd, -1);
  }
  // The setting is in lower case and the removed drive in upper case: the comparison must treat
  // them as the same drive.
  dlg->m_searchSetup.BackupDrive = "f";
  dlg->m_chRemovedDrive = 'F';
  vistrel::win32::clearMessageBoxes();
  dlg->OnBackup();
  ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(dlg->m_nSourceCmd, -1);
  EXPECT_TRUE(DateRequests().empty());
}

// A restore killed between its two moves left the earlier store set aside
// and the new one staged, and no store under its name: opening the drive as
// the backup source puts the earlier store back before the core reads it,
// and it reads as before.
TEST_F(Sources, OpeningTheBackupDrivePutsBackTheStoreACutOffRestoreSetAside) {
  namespace st = searchcore::store;
  const std::string diskE = home_.path() + "/drive_e";
  std::filesystem::create_directories(diskE);
  // Maps E: to a folder of the test. The variable is changed before the machine is reset, here and
  // in the cleanup below.
  setenv("VISTREL_DRIVE_E", diskE.c_str(), 1);
  vistrel::win32::resetMachine();
  // A destructor, because a failed ASSERT returns from the test early and the mapping of E: must
  // not reach the tests after it.
  struct Unmap {
    ~Unmap() {
      unsetenv("VISTREL_DRIVE_E");
      vistrel::win32::resetMachine();
    }
  } unmap;
  // The bank files lie on C:, so that a store missing on E: is not read
  // from them instead.
  ASSERT_TRUE(CreateDirectoryA("C:\\site", nullptr));
  ASSERT_TRUE(storetest::SmallStore("C:\\site\\KTBANK", LocalTime(2024, 5, 6, 7, 8, 9), 3));
  std::vector<std::string> files;
  // The store on E: is made by a real restore: a small store on C: is written to bank files, which
  // are then restored as KUBANK.
  ASSERT_TRUE(st::WriteBackupBankFiles("C:\\site\\KTBANK", 'C', "site", &files));
  ASSERT_TRUE(st::RestoreBankFiles(files, "E:\\KUBANK"));
  // Read while the store still has its name, as the measure for the frames read after the
  // recovery.
  const std::vector<IInxData> earlier = storetest::OpenOk("E:\\KUBANK")->frames().ToVector();
  ASSERT_FALSE(earlier.empty());
  // Builds the state between the two moves: the earlier store under .~old, a staged one under
  // .~tmp that holds just a diskinfo, and no KUBANK.
  std::filesystem::rename(diskE + "/KUBANK", diskE + "/KUBANK.~old");
  std::filesystem::create_directories(diskE + "/KUBANK.~tmp");
  std::ofstream(diskE + "/KUBANK.~tmp/diskinfo") << "the new store";

  // Starts as a failure, so that the check for kOk cannot pass if the scripted step never runs.
  st::StoreError read = st::StoreError::kNoStore;
  std::vector<IInxData> frames;
  // The step runs inside the core's date request, so it finds the disk as the core would at that
  // moment. If the store were put back only later, this read would fail.
  core->Script("ReqRecDates", {{[&](searchcore::FakeSearchCore&) {
                 std::shared_ptr<const st::BankStore> store;
                 read = st::BankStore::OpenBackupDrive('E', &store);
                 if (store) frames = store->frames().ToVector();
               }}});
  other = [](CDialog& d) -> INT_PTR {
    if (auto* gate = dynamic_cast<CRemoteBackupGate*>(&d)) gate->m_nChoice = 0;
    return IDOK;
  };
  dlg->m_searchSetup.BackupDrive = "e";
  dlg->OnBackup();
  ASSERT_EQ(DateRequests(), (std::vector<long long>{searchcore::kDatesBackup}));
  EXPECT_EQ(read, st::StoreError::kOk);
  ASSERT_EQ(frames.size(), earlier.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The cast compares the shared frame fields alone, so the time and the payload are compared
    // separately.
    const bool same = static_cast<const IInxFrameFields&>(frames[i]) == earlier[i] &&
                      frames[i].time == earlier[i].time && frames[i].payload == earlier[i].payload;
    EXPECT_TRUE(same) << "frame " << i;
  }
  // Both leftovers must be gone, the staged store included: it is discarded, not finished.
  EXPECT_FALSE(std::filesystem::exists(diskE + "/KUBANK.~old"));
  EXPECT_FALSE(std::filesystem::exists(diskE + "/KUBANK.~tmp"));
}

// The time-lapse edition's cartridges: the selection cancelled, a drive
// opened directly, a job list closed before a restore, a finished restore
// of a job; the time information of the opened drive is asked for, never
// its dates.
TEST_F(Sources, CartridgeBackupOpensTheRestoredOrChosenDrive) {
  g_appVersion.m_bOem1002 = true;
  dlg->m_searchSetup.BackupDrive = "e";
  struct Case {
    const char* what;
    const char* restoreDrive;  // the setting before
    INT_PTR select;
    int source;                // 0 restore, 1 a drive directly
    bool restored;
    const char* job;           // ReqRecTimeInfo's job; null: none asked
    const char* opened;        // the drive opened, "": none
  } const cases[] = {
      {"selection cancelled", "D", IDCANCEL, 0, false, nullptr, ""},
      {"a drive directly", "D", IDOK, 1, false, "", "F"},
      {"job list closed before a restore", "D", IDOK, 0, false, nullptr, ""},
      {"a job restored", "D", IDOK, 0, true, "JOB 7", "G"},
      {"no restore drive yet: the jobs go to C", "", IDOK, 0, true, "JOB 7", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg->m_searchSetup.RestoreDrive = c.restoreDrive;
    CString jobSource, jobTarget, presetDrive;
    // One script for three dialogs in turn: the chooser is confirmed, the selection gives a source
    // and drive F, and the job list ends as the case says.
    other = [&](CDialog& d) -> INT_PTR {
      if (auto* select = dynamic_cast<CBackupSelectDlg*>(&d)) {
        // Kept before F is written over it: the selection has to open with the restore drive of
        // the settings.
        presetDrive = select->m_strDrive;
        select->m_nSource = c.source;
        select->m_strDrive = "F";
        return c.select;
      }
      if (auto* jobs = dynamic_cast<CJobListDlg*>(&d)) {
        // While the job list runs, m_pSourceDialog points to it; after OnBackup it must be null
        // again.
        EXPECT_EQ(dlg->m_pSourceDialog, &d);
        jobSource = jobs->m_strSource;
        jobTarget = jobs->m_strTarget;
        if (c.restored) {
          // A run that ended without a stop: the dialog notes it and clears
          // its progress counts.
          jobs->m_bRestored = true;
          jobs->m_nTotal = jobs->m_nDone = 0;
          jobs->m_strJob = "JOB 7";
          // The target is changed from D to G as a user could do in the dialog. The drive opened
          // must then be the one the dialog ended with, not the one it was given.
          if (jobs->m_strTarget == "D") jobs->m_strTarget = "G";
        }
        // The job list ends with IDCANCEL even after a restore, so m_bRestored is what tells the
        // two outcomes apart.
        return IDCANCEL;
      }
      return IDOK;  // the chooser: the backup drive
    };
    core->clearCalls();
    dlg->OnBackup();
    EXPECT_EQ(std::string(presetDrive.GetString()), c.restoreDrive);
    EXPECT_EQ(dlg->m_pSourceDialog, nullptr);
    EXPECT_TRUE(DateRequests().empty());
    const auto asked = core->callsTo("ReqRecTimeInfoJob");
    if (c.job == nullptr) {
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(dlg->m_nSourceCmd, -1);
      continue;
    }
    if (c.source == 0) {
      EXPECT_EQ(std::string(jobSource.GetString()), "E");
      // An empty restore drive becomes C; the setting e for the backup drive arrives as E.
      EXPECT_EQ(std::string(jobTarget.GetString()), *c.restoreDrive ? c.restoreDrive : "C");
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].ints.at(0), 2);
    EXPECT_EQ(asked[0].texts.at(0), c.job);
    // The opened drive also becomes the new RestoreDrive setting: F when chosen directly, G or C
    // after a restore.
    EXPECT_EQ(std::string(dlg->m_searchSetup.RestoreDrive.GetString()), c.opened);
    const auto drives = core->callsTo("SetLoadDrive");
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.back().texts.at(1), c.opened);
    EXPECT_EQ(dlg->m_playback->m_nRequestKind, 2);
    EXPECT_EQ(dlg->m_nSourceCmd, 13);
  }
}

TEST_F(Sources, SetupAppliesOnlyWhenConfirmed) {
  bool readOnly = false;
  INT_PTR answer = IDCANCEL;
  other = [&](CDialog& d) -> INT_PTR {
    // Noted on both runs, so the check at the end sees the value of the second one, made with
    // REMOTE down.
    if (auto* s = dynamic_cast<CSetupDlg*>(&d)) readOnly = s->m_networkPage.m_bReadOnly;
    return answer;
  };
  g_appVersion.m_bTextIn = true;
  g_appVersion.m_bTextButton = true;
  dlg->m_searchSetup.TextInButton = true;
  dlg->OnSetup();
  EXPECT_TRUE(dlg->m_searchSetup.TextInButton);  // cancelled: unchanged

  answer = IDOK;
  // The confirmed run starts with REMOTE down, for which the network page must come up read-only,
  // and with m_btnText up, after which TextInButton must be off.
  dlg->m_btnRemote.SetState(CORNO_Button::kDown);
  dlg->m_btnText.SetState(CORNO_Button::kUp);
  dlg->OnSetup();
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(dlg->m_searchSetup.TextInButton);
}

TEST_F(Sources, GotoAsksForTheTimeOnTheSelectedCamera) {
  IDateTime chosen(2024, 5, 10, 14, 20, 5);
  other = [&](CDialog& d) -> INT_PTR {
    auto* g = dynamic_cast<CGoToDlg*>(&d);
    if (!g) return IDCANCEL;
    // The dialog is given the core's own date list by pointer, not a copy.
    EXPECT_EQ(g->m_pDateList, &core->m_recDates);
    g->m_time = chosen;
    return IDOK;
  };
  // During playback GOTO must do nothing, not even show its dialog.
  core->SetPlaying(true);
  dlg->OnGoto();
  EXPECT_TRUE(shown.empty());
  core->SetPlaying(false);
  dlg->m_timeTable.m_recList.m_cursorTime = IDateTime(2024, 5, 9, 8, 0, 0);
  // Throws away the messages posted so far, so that the count below covers this GOTO alone.
  Take();
  dlg->OnGoto();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(dlg->m_playback->m_nGotoCamera, -1);
  const auto posted = Take();
  ASSERT_EQ(CountOf(posted, WM_USER + 3), 1);
  for (const Posted& p : posted)
    if (p.message == WM_USER + 3) {
      // The chosen time travels in the posted message itself: wParam 4, with the time's GetTime
      // value in lParam.
      EXPECT_EQ(p.wParam, 4u);
      EXPECT_EQ(p.lParam, static_cast<LPARAM>(chosen.GetTime()));
    }
}

TEST_F(Sources, SelectCameraShowsItsPageAndTellsTheCore) {
  // Cameras count from 0, so with four tiles camera 5 lies on the second page, cameras 4 to 7.
  // That is why 5 must be switched on and 0 must not.
  dlg->m_display.MultiView().m_nScreenMode = 2;  // four tiles a page
  dlg->SelectCamera(5);
  std::vector<long long> on;
  for (const auto& c : core->callsTo("VisibleOnCam")) on.push_back(c.ints.at(0));
  EXPECT_NE(std::find(on.begin(), on.end(), 5), on.end());
  EXPECT_EQ(std::find(on.begin(), on.end(), 0), on.end());
  // One call for each of the 16 cameras, whichever page is shown.
  EXPECT_EQ(core->countOf("VisibleOffCam"), 16);
}

}  // namespace sources_test
