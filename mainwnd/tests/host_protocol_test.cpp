// The host program protocol against a host window in another process.
#include "main_window_support.h"

#include "searchcore/Resolution.h"
#include "win32/winsock.h"
#include "display/tests/display_peer.h"

namespace host_protocol_test {

using namespace mainwnd_test;

namespace {

constexpr UINT U(int n) { return WM_USER + n; }

class HostProtocol : public HostedMainWindowTest {
 protected:
  LRESULT registerHost(const Peer& host, LPARAM textShown) {
    return dlg.SendMessage(U(1000), reinterpret_cast<WPARAM>(host.hwnd()), textShown);
  }
};

TEST_F(HostProtocol, RegistrationIsAnsweredInOrder) {
  g_appVersion.m_bTextInButton = true;  // the skin's TEXT decides the text window
  Peer host(home, "Host");
  // A local source: the handshake and the date format only.
  EXPECT_EQ(registerHost(host, 0), 1);
  const auto local = host.waitFor(2);
  ASSERT_EQ(local.size(), 2u);
  EXPECT_EQ(local[0], (PeerMessage{U(1000), 0, 0}));
  EXPECT_EQ(local[1].msg, U(1020));
  EXPECT_LE(local[1].wParam, 12u);

  // A remote source already announced to the host, and a host that thinks
  // the text window is shown while TEXT is up: the address and the text
  // window state come between.
  host.clear();
  core->SetSource(searchcore::kSourceRemote);
  dlg.m_szRemoteAddress = "192.168.10.7";
  dlg.m_bHostRemote = true;
  EXPECT_EQ(registerHost(host, 1), 1);
  const auto remote = host.waitFor(4);
  ASSERT_EQ(remote.size(), 4u);
  EXPECT_EQ(remote[0], (PeerMessage{U(1000), 0, 0}));
  EXPECT_EQ(remote[1], (PeerMessage{U(1110), static_cast<ULONG>(inet_addr("192.168.10.7")), 1}));
  EXPECT_EQ(remote[2], (PeerMessage{U(1121), 0, 0}));
  EXPECT_EQ(remote[3].msg, U(1020));
  EXPECT_TRUE(dlg.m_bHostTextWindow);
}

TEST_F(HostProtocol, GoToAndCameraRequestsAreAnswered) {
  Peer host(home, "Host");
  registerHost(host, 0);
  host.waitFor(2);
  host.clear();

  // A go-to becomes the main window's own explicit-time request.
  EXPECT_EQ(dlg.SendMessage(U(1100), 3, 1700000000), 1);
  auto gotos = queuedFor(U(3));
  ASSERT_EQ(gotos.size(), 1u);
  EXPECT_EQ(gotos[0].wParam, 4u);
  EXPECT_EQ(gotos[0].lParam, 1700000000);
  EXPECT_EQ(dlg.m_playback->m_nGotoCamera, 2);

  // Camera requests: refused while playing, for the camera already current
  // and for cameras outside the program's 32; taken otherwise.
  struct Case {
    WPARAM camera;
    bool playing;
    LPARAM answer;
  } cases[] = {{5, false, 1}, {5, true, 0}, {0, false, 0}, {33, false, 0}, {0x10001, false, 0}, {32, false, 1}};
  IDisplayPeer::currentCamera(dlg.m_display) = -1;
  for (const Case& c : cases) {
    core->SetPlaying(c.playing);
    EXPECT_EQ(dlg.SendMessage(U(1101), c.camera, 0), 1);
  }
  IDisplayPeer::currentCamera(dlg.m_display) = 4;
  EXPECT_EQ(dlg.SendMessage(U(1101), 5, 0), 1);  // already the current camera
  // Out-of-range go-tos do nothing.
  queuedFor(U(3));
  for (WPARAM bad : {WPARAM{0}, WPARAM{33}, ~WPARAM{0}}) dlg.SendMessage(U(1100), bad, 5);
  EXPECT_TRUE(queuedFor(U(3)).empty());

  // Each camera taken also plays from the cursor, which tells the host its
  // play state: only the answers count here.
  std::vector<PeerMessage> got;
  for (const PeerMessage& m : host.waitFor(9))
    if (m.msg == U(1101)) got.push_back(m);
  std::vector<PeerMessage> want;
  for (const Case& c : cases) want.push_back({U(1101), c.camera, c.answer});
  want.push_back({U(1101), 5, 0});
  EXPECT_EQ(got, want);
}

TEST_F(HostProtocol, PicturesAndPlayStatesAreToldWithoutRepeats) {
  Peer host(home, "Host");
  // Nothing goes out before a host registered.
  dlg.NotifyHostImage(1, 500, true);
  dlg.NotifyHostPlayState(3, 0);
  registerHost(host, 0);
  host.waitFor(2);
  host.clear();

  core->m_nCurrentCamera = 2;
  dlg.NotifyHostPlayState(3, 0);        // a play-panel command
  dlg.NotifyHostImage(2, 1000, true);
  dlg.NotifyHostImage(2, 1000, true);   // the same picture time: not again
  dlg.NotifyHostImage(2, 1001, true);
  dlg.NotifyHostPlayState(12, 1234);    // a go-to: each picture is told
  dlg.NotifyHostImage(2, 1001, true);
  dlg.NotifyHostImage(2, 1001, true);
  dlg.NotifyHostImage(2, 0, false);     // playback ended
  const auto got = host.waitFor(7);
  const std::vector<PeerMessage> want{{U(1120), 2, 0},    {U(1112), 3, 1000}, {U(1112), 3, 1001},
                                      {U(1120), 2, 1234}, {U(1112), 3, 1001}, {U(1112), 3, 1001},
                                      {U(1112), 3, 0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(dlg.m_nHostImageTime, 1001u);
}

TEST_F(HostProtocol, EachTilesPictureIsToldWithItsOwnCamera) {
  Peer host(home, "Host");
  registerHost(host, 0);
  host.waitFor(2);
  host.clear();
  // A four-tile play: the selected camera stays 0 while pictures of cameras
  // 1, 2 and 3 arrive, and the host hears each picture's own camera.
  core->m_nCurrentCamera = 0;
  core->m_loadedDay = 1700000000;  // the pictures' day, seconds apart
  const struct {
    int camera;
    LONG time;
  } pictures[] = {{1, 1700000001}, {2, 1700000002}, {3, 1700000003}, {2, 1700000004}};
  std::vector<PeerMessage> want;
  for (const auto& p : pictures) {
    searchcore::OSDData record{};
    record.time = p.time;
    record.camera = static_cast<BYTE>(p.camera << 4);
    core->SetOSD(p.camera, record);
    dlg.SendMessage(U(104), 0, p.camera);
    want.push_back({U(1112), static_cast<ULONG>(p.camera + 1), p.time});
  }
  EXPECT_EQ(host.waitFor(static_cast<int>(want.size())), want);
  EXPECT_EQ(dlg.m_nHostImageTime, 1700000004u);
  EXPECT_TRUE(dlg.m_playback->m_bPictureShown);
  EXPECT_TRUE(dlg.PictureShown()) << "the clip copy sees the picture";
}

TEST_F(HostProtocol, RecorderAddressAfterARemoteSourceIsToldOnceLocal) {
  Peer host(home, "Host");
  registerHost(host, 0);
  host.waitFor(2);
  host.clear();
  dlg.m_szRemoteAddress = "recorder.example";  // not dotted: INADDR_NONE
  core->SetSource(searchcore::kSourceRemote);
  dlg.NotifyHostRecorderAddress(true);
  dlg.NotifyHostRecorderAddress(true);
  core->SetSource(searchcore::kSourceLocal);
  dlg.NotifyHostRecorderAddress(false);
  dlg.NotifyHostRecorderAddress(false);
  const auto got = host.waitFor(3);
  const std::vector<PeerMessage> want{
      {U(1110), INADDR_NONE, 1}, {U(1110), INADDR_NONE, 1}, {U(1110), INADDR_NONE, 0}};
  EXPECT_EQ(got, want);
}

TEST_F(HostProtocol, AVanishedHostAndIgnoredMessagesChangeNothing) {
  {
    Peer host(home, "Host");
    registerHost(host, 0);
    host.waitFor(2);
    host.end();
  }
  // Posting to a host that is gone fails quietly.
  dlg.NotifyHostImage(1, 77, true);
  dlg.NotifyHostPlayState(3, 0);
  dlg.NotifyHostTextWindow(true);
  dlg.NotifyHostOpenClient();
  EXPECT_EQ(dlg.SendMessage(U(1101), 2, 0), 1);
  for (int n : {117, 1685, 3017}) EXPECT_EQ(dlg.SendMessage(U(n), 1, 2), 1) << n;
  EXPECT_EQ(dlg.SendMessage(U(23), 1, 2), 0);
  EXPECT_TRUE(IsWindow(dlg.m_hWnd));
}

}  // namespace

}  // namespace host_protocol_test
