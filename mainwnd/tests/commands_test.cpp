// View, image-filter, text and panel commands, and the outside programs.
#include "main_window_support.h"

#include <fstream>

#include "mainwnd/SetupDlg.h"
#include "display/Views.h"
#include "searchcore/Transaction.h"
#include "display/tests/display_peer.h"

namespace commands_test {

using namespace mainwnd_test;

namespace {

// Message numbers are written relative to WM_USER (0x400), so U(26) is message 1050.
constexpr UINT U(int n) { return WM_USER + n; }

class Commands : public HostedMainWindowTest {};

// The handler goes by the button's repeat count: zero leaves the zoom alone, and a nonzero count
// lets each call step it.
TEST_F(Commands, HeldZoomAndBrightnessStepOnlyWhileHeld) {
  dlg.m_display.MultiView().m_nScreenMode = 0;
  const float before = dlg.m_display.Zoom();
  dlg.m_btnZoomIn.m_nRepeatCount = 0;  // the send on release
  dlg.OnZoomIn();
  EXPECT_FLOAT_EQ(dlg.m_display.Zoom(), before);
  dlg.m_btnZoomIn.m_nRepeatCount = 1;
  // Thirty calls are made so that the zoom would run past its upper limit of 5 if nothing held it
  // there. The small tolerance allows for float rounding in the steps.
  for (int i = 0; i < 30; ++i) dlg.OnZoomIn();
  EXPECT_LE(dlg.m_display.Zoom(), 5.0f + 1e-4f);
  EXPECT_GT(dlg.m_display.Zoom(), before);
}

TEST_F(Commands, OsdStepsOnlyInTheDockedEdition) {
  dlg.m_display.SetOsdOptions(1);
  dlg.OnOsd();
  EXPECT_EQ(dlg.m_display.OsdOptions(), 1) << "no OSD button elsewhere";
  g_appVersion.m_bOem2001 = true;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    dlg.OnOsd();
    seen.push_back(dlg.m_display.OsdOptions());
  }
  // Starting from 1, four presses go 1 to 9 to 8 to 0 and back to 1, so the cycle closes.
  EXPECT_EQ(seen, (std::vector<int>{9, 8, 0, 1}));
  // A value outside that cycle, such as 6, is left untouched by a press.
  dlg.m_display.SetOsdOptions(6);
  dlg.OnOsd();
  EXPECT_EQ(dlg.m_display.OsdOptions(), 6);
}

// The button is put down before each call, as a click would leave it, so finding it up afterwards
// shows that the handler raised it. Two cases refuse: screen mode 0, and screen mode 1 with no
// current camera and no custom map.
TEST_F(Commands, PanoramicSpringsBackWhereItCannotApply) {
  dlg.m_btnPanoramic.SetState(CORNO_Button::kDown);
  dlg.m_display.MultiView().m_nScreenMode = 0;
  dlg.OnPanoramic();
  EXPECT_EQ(dlg.m_btnPanoramic.GetCheck(), CORNO_Button::kUp);
  dlg.m_btnPanoramic.SetState(CORNO_Button::kDown);
  dlg.m_display.MultiView().m_nScreenMode = 1;
  IDisplayPeer::currentCamera(dlg.m_display) = -1;
  dlg.m_display.MultiView().m_bCustomMap = false;
  dlg.OnPanoramic();
  EXPECT_EQ(dlg.m_btnPanoramic.GetCheck(), CORNO_Button::kUp);
  EXPECT_FALSE(dlg.m_bPanoramic);
}

TEST_F(Commands, SelectorAndPlacementRequests) {
  // The parameter is inverted with respect to the button: 0 puts the selector down and 1 lets it
  // up.
  EXPECT_EQ(dlg.SendMessage(U(26), 0, 0), 1);
  EXPECT_EQ(dlg.m_btnSelector.GetCheck(), CORNO_Button::kDown);
  dlg.SendMessage(U(26), 1, 0);
  EXPECT_EQ(dlg.m_btnSelector.GetCheck(), CORNO_Button::kUp);

  CMultiView& view = dlg.m_display.MultiView();
  // -1 means that no camera is waiting to be placed, so the next valid request is stored.
  view.m_nPlaceCamera = -1;
  EXPECT_EQ(dlg.SendMessage(U(28), 5, 0), 1);
  EXPECT_EQ(view.m_nPlaceCamera, 5);
  dlg.SendMessage(U(28), 6, 0);  // a second request while one waits clears it
  EXPECT_EQ(view.m_nPlaceCamera, -1);
  // Nothing is waiting at this point, so -1 afterwards means that 40 was refused, not that it
  // cancelled an earlier request.
  dlg.SendMessage(U(28), 40, 0);  // not one of the program's cameras
  EXPECT_EQ(view.m_nPlaceCamera, -1);
}

// An edition with text-in and the skin's TEXT toggle.
class TextCommand : public HostedMainWindowTest {
 protected:
  void Edition() override {
    g_appVersion.m_bTextIn = true;
    g_appVersion.m_bTextInButton = true;
  }
};

TEST_F(TextCommand, TellsTheHostEvenWithTheOverlay) {
  Peer host(home, "Host");
  // This message hands the program the host's window, which is where the later TEXT notices
  // arrive.
  dlg.SendMessage(U(1000), reinterpret_cast<WPARAM>(host.hwnd()), 0);
  // Registering brings messages of its own. They are awaited and dropped so that the list compared
  // below holds only what the two TEXT presses send.
  host.waitFor(2);
  host.clear();
  ASSERT_NE(dlg.m_btnText.m_hWnd, nullptr);
  dlg.m_searchSetup.TextInOverlay = true;
  // OnText reads the button's state and does not toggle it, so the state has to be set before each
  // call.
  dlg.m_btnText.SetState(CORNO_Button::kDown);
  dlg.OnText();
  dlg.m_btnText.SetState(CORNO_Button::kUp);
  dlg.OnText();
  // The first parameter carries the button's new state: 1 for down, then 0 for up.
  EXPECT_EQ(host.waitFor(2), (std::vector<PeerMessage>{{U(1121), 1, 0}, {U(1121), 0, 0}}));
  EXPECT_FALSE(dlg.m_display.MultiView().m_bTextInOverlay);
}

// TEXT on shows the text-in window only when it has a transaction to show:
// an empty one would stand over the source buttons.
TEST_F(TextCommand, ShowsTheWindowOnlyWithText) {
  ASSERT_NE(dlg.m_btnText.m_hWnd, nullptr);
  dlg.m_searchSetup.TextInOverlay = false;
  for (const bool withText : {false, true}) {
    SCOPED_TRACE(withText ? "a transaction" : "empty");
    dlg.m_textInDlg.ClearText();
    if (withText) dlg.m_textInDlg.AddLine("TOTAL 12.50");
    // The window is hidden in each round, so its visibility afterwards comes from OnText alone.
    dlg.m_textInDlg.ShowWindow(SW_HIDE);
    dlg.m_btnText.SetState(CORNO_Button::kDown);
    dlg.OnText();
    EXPECT_EQ(dlg.m_textInDlg.IsWindowVisible() != FALSE, withText);
  }
}

// A transaction of one event at `time`.
Transaction OneLineReceipt(LONG time, const std::string& line) {
  // The buffer holds the event header in its first kBytes and the text straight after it. The
  // event's length counts only the text, without a terminating zero.
  std::vector<char> bytes(EventDataHeader::kBytes);
  EventDataHeader event;
  event.length = static_cast<DWORD>(line.size());
  event.time = time;
  event.Write(reinterpret_cast<BYTE*>(bytes.data()));
  bytes.insert(bytes.end(), line.begin(), line.end());
  TransactionHeader header;
  header.present = 1;
  header.time = time;
  header.eventCount = 1;
  Transaction t;
  t.setHeader(&header);
  t.setTransaction(1, time, 0, 0, 0, 1, bytes.data(), bytes.size());
  return t;
}

// The request picks its text in order: the current camera's ready transaction first, then the one
// last shown, otherwise nothing. Each step below removes one source and sends the request again.
TEST_F(TextCommand, TextInRequestFillsTheWindowFromTheCurrentCamerasTransaction) {
  ASSERT_NE(dlg.m_textInDlg.m_hWnd, nullptr);
  dlg.m_display.MultiView().m_nScreenMode = 0;
  dlg.m_btnText.SetState(CORNO_Button::kDown);
  dlg.m_playback->m_bImageShown = true;
  // Both tables are global, so all 32 cameras are cleared to keep text left by another test from
  // filling the window.
  for (int c = 0; c < 32; ++c) g_textInTransactions[c].clear(), g_shownTransactions[c].clear();
  searchcore::OSDData record{};
  record.time = 5010;
  // The camera number sits above the low four bits, so camera 2 is stored as 32. It matches the
  // current camera and the table index used below.
  record.camera = 2 << 4;
  core->m_nCurrentCamera = 2;
  core->SetOSD(2, record);

  // The current transaction goes in and becomes the one shown.
  g_textInTransactions[2] = OneLineReceipt(5000, "COFFEE 2.40");
  EXPECT_EQ(dlg.SendMessage(U(114), 0, 0), 0);
  EXPECT_TRUE(dlg.m_textInDlg.IsWindowVisible());
  EXPECT_EQ(dlg.m_textInDlg.GetText(), "COFFEE 2.40\r\n");
  EXPECT_EQ(g_shownTransactions[2].time(), 5000);
  // Every request empties and fills the window again.
  dlg.m_textInDlg.AddLine("stale");
  dlg.SendMessage(U(114), 0, 0);
  EXPECT_EQ(dlg.m_textInDlg.GetText(), "COFFEE 2.40\r\n");
  // Without a ready current one, the one shown last is written.
  g_textInTransactions[2].clear();
  dlg.m_textInDlg.ClearText();
  dlg.SendMessage(U(114), 0, 0);
  EXPECT_EQ(dlg.m_textInDlg.GetText(), "COFFEE 2.40\r\n");
  // Neither ready for the picture's time: empty.
  record.time = 5000 + kTransactionShowSeconds + 1;
  // The picture is now one second past the display period of the receipt from 5000, so the
  // transaction shown last no longer qualifies either.
  core->SetOSD(2, record);
  dlg.SendMessage(U(114), 0, 0);
  EXPECT_TRUE(dlg.m_textInDlg.IsEmpty());

  // The multi-tile layout, the overlay setting, the TEXT switch off or no
  // on-screen record: the window is left as it is, or emptied for no record.
  record.time = 5010;
  core->SetOSD(2, record);
  // The current transaction was cleared above. It is put back so that each unfilled case below is
  // due to its own condition and not to missing text.
  g_textInTransactions[2] = OneLineReceipt(5000, "COFFEE 2.40");
  struct Case {
    const char* what;
    int screenMode;
    bool overlay, textDown, record;
    bool filled;
  } cases[] = {{"four tiles", 1, false, true, true, false},
               {"overlay", 0, true, true, true, false},
               {"TEXT up", 0, false, false, true, false},
               {"no record", 0, false, true, false, false},
               {"all set", 0, false, true, true, true}};
  for (const Case& c : cases) {
    // Each case starts with an empty window, so any text found afterwards was written by this
    // request.
    dlg.m_textInDlg.ClearText();
    dlg.m_display.MultiView().m_nScreenMode = c.screenMode;
    dlg.m_searchSetup.TextInOverlay = c.overlay;
    dlg.m_btnText.SetState(c.textDown ? CORNO_Button::kDown : CORNO_Button::kUp);
    // The record is set again in each case because the "no record" case removes it, and the last
    // case needs it back.
    if (c.record) core->SetOSD(2, record);
    else core->ClearOSD(2);
    dlg.SendMessage(U(114), 0, 0);
    EXPECT_EQ(!dlg.m_textInDlg.IsEmpty(), c.filled) << c.what;
  }
  // No picture on the display: the window goes.
  dlg.m_playback->m_bImageShown = false;
  dlg.SendMessage(U(114), 0, 0);
  EXPECT_FALSE(dlg.m_textInDlg.IsWindowVisible());
}

TEST_F(Commands, ReloadingTheSettingsHandsTheCoreItsDrivesAndNetwork) {
  struct Case {
    const char* what;
    bool portFor10019;
    const char* recordIni;  // null: none
    int useLan;
    long long port;
    const char* address;
    long long hostKind, portKind;
  } cases[] = {
      {"LAN, port 10019", true, nullptr, 1, 10019, "10.0.0.5", 0, 1},
      {"modem, port 9763", false, nullptr, 0, 9763, "0123456", 3, 0},
      {"port from record.ini", true, "[Port]\nSearch=4400\n", 1, 4400, "10.0.0.5", 0, 1},
      {"a port of 0 in record.ini is not used", false, "[Port]\nSearch=0\n", 1, 9763, "10.0.0.5", 0, 0},
      {"junk in record.ini", true, "[Port]\nSearch=x\n", 1, 10019, "10.0.0.5", 0, 1},
  };
  // The port comes from record.ini when that gives a usable number, otherwise from the edition:
  // 10019 or 9763. The port kind follows the edition alone, so with 4400 from the file it is still
  // 1. LAN passes the IP address and host kind 0, while a modem passes the phone number and the
  // HostOS setting of 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA("C:\\record.ini");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before ReloadSource runs.
    if (c.recordIni) std::ofstream(home.path() + "/drive_c/record.ini") << c.recordIni;
    g_appVersion.m_bSearchPort10019 = c.portFor10019;
    dlg.m_searchSetup.LocalDrive = "D";
    dlg.m_searchSetup.BackupDrive = "E";
    dlg.m_searchSetup.UseLAN = c.useLan;
    dlg.m_searchSetup.IPAddress[0] = "10.0.0.5";
    dlg.m_searchSetup.PhoneNumber[0] = "0123456";
    dlg.m_searchSetup.HostOS = 3;
    dlg.m_searchSetup.AudioPlay = 0;
    // Earlier calls are dropped so that exactly one SetLoadDrive and one SetNetwork must come from
    // this reload.
    core->clearCalls();
    dlg.ReloadSource();
    const auto drives = core->callsTo("SetLoadDrive");
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].texts, (std::vector<std::string>{"D", "E"}));
    const auto network = core->callsTo("SetNetwork");
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(network[0].ints, (std::vector<long long>{c.useLan, c.port, c.hostKind, 0}));
    EXPECT_EQ(network[0].texts, (std::vector<std::string>{c.address}));
    EXPECT_EQ(core->m_bPortKind, c.portKind);
    EXPECT_FALSE(dlg.m_bAudioEnabled);
  }
}

TEST_F(Commands, NetworkClientKindFromTheAppPathsKeys) {
  const char* base = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  // Creates a program's key, or opens it if it exists, and writes the default value, which has an
  // empty name. A null value leaves the key without one.
  auto key = [&](const char* program, const char* value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(base) + program).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    if (value) RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(k);
  };
  EXPECT_EQ(dlg.FindNetworkClient(), 0);
  key("MXQ.exe", nullptr);  // the key without its default value
  EXPECT_EQ(dlg.FindNetworkClient(), 0);
  const std::string overlong(400, 'p');  // longer than the room: still read, cut
  key("MXQ.exe", overlong.c_str());
  EXPECT_EQ(dlg.FindNetworkClient(), 1);
  // Both programs are registered now, and the result of 2 shows that MXQNetCli.exe takes
  // precedence over MXQ.exe.
  key("MXQNetCli.exe", "C:\\MXQ\\MXQNetCli.exe");
  EXPECT_EQ(dlg.FindNetworkClient(), 2);
  EXPECT_EQ(dlg.m_nNetworkClientKind, 2);

  // POS with a client registered says the control is missing.
  vistrel::win32::clearMessageBoxes();
  // The scripted answer closes the box at once, so OnPos returns without a user.
  vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
  g_appVersion.m_bTextIn = true;
  dlg.OnPos();
  ASSERT_EQ(vistrel::win32::messageBoxes().size(), 1u);
  EXPECT_EQ(vistrel::win32::messageBoxes()[0].text, "WPK related OCX is not installed properly.");
  g_appVersion.m_bTextIn = false;
  dlg.OnPos();
  // The count is still 1: without text-in, OnPos adds no box even though the client remains
  // registered.
  EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
}

}  // namespace

namespace {

// The general settings page's "Delete Section..." button: offered only by
// an edition that deletes sections, while the recorder's shell runs, after
// a picture of the open source arrived, and with the local store open.
TEST_F(Commands, DeleteSectionIsOfferedOnlyOnTheRecordersOwnStoreWithPictures) {
  std::unique_ptr<CWinApp> app;
  // An application object is made only if the process has none, and it lives until the test ends.
  if (!AfxGetApp()) app = std::make_unique<CWinApp>("Vistrel");
  CWnd* const savedMain = AfxGetApp()->m_pMainWnd;
  AfxGetApp()->m_pMainWnd = &dlg;
  const struct {
    bool edition, shell, image, local;
  } cases[] = {{true, true, true, true},   {false, true, true, true}, {true, false, true, true},
               {true, true, false, true}, {true, true, true, false}};
  // The first case meets all four conditions and each of the others drops exactly one, so every
  // condition is shown to be necessary.
  for (const auto& c : cases) {
    g_appVersion.m_bSectionDeletion = c.edition;
    // A bare window titled "Corvel" stands in for the recorder's shell. It is destroyed at the end
    // of the round so that the next case starts without it.
    HWND shell = c.shell ? CreateWindowExA(0, "STATIC", "Corvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                           nullptr, nullptr)
                         : nullptr;
    dlg.m_playback->m_bPictureShown = c.image;
    core->SetSource(c.local ? searchcore::kSourceLocal : searchcore::kSourceRemote);
    CGeneralPage page;
    ASSERT_TRUE(page.Create(CGeneralPage::IDD, &dlg));
    CWnd* button = page.GetDlgItem(7075);
    ASSERT_NE(button, nullptr);
    // The button's own style bit is read because IsWindowVisible would also depend on its parent
    // windows being visible.
    EXPECT_EQ((button->GetStyle() & WS_VISIBLE) != 0, c.edition && c.shell && c.image && c.local)
        << "edition " << c.edition << " shell " << c.shell << " image " << c.image << " local " << c.local;
    page.DestroyWindow();
    if (shell) DestroyWindow(shell);
  }
  // The application object can outlive this test's dialog, so the pointer to the dialog must not
  // stay in it.
  AfxGetApp()->m_pMainWnd = savedMain;
}

// A new source's opening forgets that the old one delivered pictures.
TEST_F(Commands, SourceChangeForgetsTheReceivedPicture) {
  dlg.m_playback->m_bPictureShown = true;
  dlg.PrepareSourceChange(11);
  EXPECT_FALSE(dlg.m_playback->m_bPictureShown);
  // The flag is raised again so that ResetMode has to clear it by itself.
  dlg.m_playback->m_bPictureShown = true;
  dlg.ResetMode();
  EXPECT_FALSE(dlg.m_playback->m_bPictureShown);
}

}  // namespace

}  // namespace commands_test
