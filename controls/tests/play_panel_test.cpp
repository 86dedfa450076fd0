/*
 * Presses the buttons of the play panels, by injected mouse input or by calling OnPlayButton
 * directly, and checks what the rest of the program gets to see. One press can leave traces in
 * four places: the call log of the fake search core, the registry, the messages the host window
 * received and the records of FakeHost. The fixture sets the global core and panel host before any
 * panel is created and destroys the panels before clearing them. Edition flags and the layout are
 * globals too, so the tests set them first and then build the panel with Make or Remake.
 */
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "controls/FloatingPlayPanelDlg.h"
#include "program_base/Layout.h"
#include "controls/PanelHost.h"
#include "controls/PanoramicPanel.h"
#include "controls/PlayPanel.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"

#include "controls_support.h"
#include "fake_panel_host.h"

namespace play_panel_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

// The four faces differ, so a single pixel tells which surface was painted there.
constexpr COLORREF kPanelFace = RGB(30, 60, 90);
constexpr COLORREF kPanoramicFace = RGB(70, 20, 40);
constexpr COLORREF kButtonFace = RGB(200, 200, 40);
constexpr COLORREF kHostFace = RGB(10, 10, 10);

// The main window, the display and the audio output as the panels see them.
class FakeHost : public controls_test::FakePanelHost {
 public:
  void NotifyHostPlayState(int state, unsigned value) override { notified.push_back({state, static_cast<int>(value)}); }
  bool NeedsCameraSelection() override { return needsSelection; }
  IAudioOut* AudioOut() override { return audio; }
  int ScreenMode() override { return screenMode; }
  // Writes as many entries as the test put into tiles and returns their number; tiles must not
  // exceed the 36 the array holds. A tile of -1 has no camera.
  int GetTileCameras(int cameras[36]) override {
    for (size_t i = 0; i < tiles.size(); ++i) cameras[i] = tiles[i];
    return static_cast<int>(tiles.size());
  }
  bool PanoramicView() override { return panoramic; }
  bool AudioStopped(IAudioOut*) override { return audioStopped; }
  // The stopped state is kept as well as the call, because the panel asks AudioStopped before it
  // stops the sound. A call for another output than the panel was given is recorded as "elsewhere"
  // and fails the comparison.
  void StopAudio(IAudioOut* a) override {
    audioCalls.push_back(a == audio ? "Stop" : "Stop elsewhere");
    audioStopped = true;
  }
  void ResumeAudio(IAudioOut* a) override {
    audioCalls.push_back(a == audio ? "Resume" : "Resume elsewhere");
    audioStopped = false;
  }
  void SetAudioReader(IAudioOut*, ISearchCore::ReaderFrame* r) override { reader = r; }

  std::vector<std::pair<int, int>> notified;
  bool needsSelection = false;
  std::vector<int> tiles{0};
  int screenMode = 0;
  bool panoramic = false;
  bool audioStopped = false;
  std::vector<std::string> audioCalls;
  ISearchCore::ReaderFrame* reader = nullptr;
  // A made-up address without an object behind it: the fake compares it and hands it back, and
  // must not call through it.
  IAudioOut* audio = reinterpret_cast<IAudioOut*>(0x1000);
};

// Returns false when the key or the value does not exist, so callers can tell "not stored" from a
// stored 0, which is a real mode here.
bool ReadPlaybackMode(DWORD& value) {
  IRegistry reg(0, true);
  if (!reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) return false;
  const bool read = reg.Query("PlaybackMode", &value);
  reg.Close();
  return read;
}

class PlayPanelTest : public ControlsTest {
 protected:
  void SetUp() override {
    std::vector<vistrel::win32::res::Entry> skin{
        NamedBitmap("PlayPanel", SolidBitmap(400, 200, kPanelFace)),
        NamedBitmap("PanoramicPanel", SolidBitmap(400, 200, kPanoramicFace)),
        NamedBitmap("DELAY_SLIDER_U", SolidBitmap(8, 12, RGB(250, 250, 250))),
        NamedBitmap("SKIP_SLIDER_U", SolidBitmap(8, 12, RGB(250, 250, 250))),
        StringEntry(0x7df, "No camera is shown."),
        StringEntry(0x1780, "Fast forward"),
        StringEntry(0x1786, "Rewind"),
    };
    // Each button needs a picture for up and one for down. At 14 x 14 pixels they contain the
    // point 4, 4 that Click presses.
    for (const char* b : {"RW", "BACK", "STOP", "PLAY", "FF", "FIRST", "PREV", "NEXT", "LAST", "QUERY", "PANORAMIC"}) {
      skin.push_back(NamedBitmap(std::string(b) + "_U", SolidBitmap(14, 14, kButtonFace)));
      skin.push_back(NamedBitmap(std::string(b) + "_D", SolidBitmap(14, 14, RGB(0, 0, 200))));
    }
    // The caption differs from the title the floating dialog is expected to show, which proves
    // that the dialog sets its own.
    const std::string floating =
        "dialog 0x462\n  caption \"Floating\"\n  style WS_POPUP|WS_CAPTION|WS_SYSMENU|WS_CLIPCHILDREN\n"
        "  exstyle WS_EX_TOOLWINDOW\n  size 132 54\nend\n";
    skin.push_back({5, 0x462, "", {floating.begin(), floating.end()}});
    Resources(skin);
    // Tests switch edition flags in this global; the copy is put back in TearDown so that no
    // edition leaks into the next test.
    saved_ = g_appVersion;
    g_appVersion.m_bQuery = true;
    // The delay is a global that outlives the panel, so each test has to start it from 0.
    g_fastPlayDelay = 0;
    SelectLayout(0);
    host.paint = [](HDC dc, const RECT& r) {
      HBRUSH b = CreateSolidBrush(kHostFace);
      FillRect(dc, &r, b);
      DeleteObject(b);
    };
    ASSERT_TRUE(host.Make(0, 0, 1024, 768, "Vistrel"));
    host.watched = {WM_PLAYSTATE_CHANGED, WM_PLAY_COMMAND};
    app.m_pMainWnd = &host;
    core = std::make_unique<searchcore::FakeSearchCore>(host.m_hWnd);
    g_pSearchCore = core.get();
    g_pPanelHost = &fake;
    // Answers each message box with OK at once and keeps its record; a real box would wait for a
    // user.
    vistrel::win32::setMessageBoxScript([this](const vistrel::win32::MessageBoxRecord& r) {
      boxes.push_back(r);
      return IDOK;
    });
    FakeTime();
  }
  void TearDown() override {
    // The panels go first, while the global core and panel host still point to living objects.
    if (panel.m_hWnd) panel.DestroyWindow();
    if (panoramic.m_hWnd) panoramic.DestroyWindow();
    app.m_pMainWnd = nullptr;
    g_pPanelHost = nullptr;
    g_pSearchCore = nullptr;
    g_appVersion = saved_;
    ControlsTest::TearDown();
  }
  // Four layout entries in a row are left, top, right and bottom: PanelRect(147) reads entries 147
  // to 150.
  static CRect PanelRect(int entry) {
    return CRect(g_layoutMetrics[entry], g_layoutMetrics[entry + 1], g_layoutMetrics[entry + 2],
                 g_layoutMetrics[entry + 3]);
  }
  // The audio output is handed over before Create. A failed assertion here leaves Make but not the
  // calling test, which goes on without a panel window.
  void Make() {
    panel.m_pAudioOut = fake.audio;
    ASSERT_TRUE(panel.Create(PanelRect(147), &host, 60));
    Pump();
  }
  // A new panel object in place of the old one, as each edition builds once.
  void Remake() {
    // Destroys and rebuilds the object in the same storage. The new one must follow at once, since
    // the fixture will run the destructor of the member again at its end. Flags that the panel
    // reads while being created have to be set before this call.
    panel.~CPlayPanel();
    new (&panel) CPlayPanel();
    Make();
  }
  void Click(CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    // Moves the clock on by a second so that two clicks in a row do not count as a double click.
    FakeTime().advance(1000);
    Inject(InputEvent::MouseMove, r.left + 4, r.top + 4);
    Inject(InputEvent::ButtonDown, r.left + 4, r.top + 4);
    Inject(InputEvent::ButtonUp, r.left + 4, r.top + 4);
    Pump();
  }
  // The ids run on from kIdRW in the order of the array, so the id less kIdRW is the index.
  CORNO_Button& Button(UINT id) { return panel.m_buttons[id - kIdRW]; }
  // Modes the fake core was given, in order.
  std::vector<long long> CoreModes() const {
    std::vector<long long> out;
    // The first argument of SetPlaybackMode is the mode; the others are checked where they matter.
    for (const auto& c : core->callsTo("SetPlaybackMode")) out.push_back(c.ints[0]);
    return out;
  }
  std::vector<UINT> HostMessages() const {
    std::vector<UINT> out;
    // WM_COMMAND is left out because tests look at it through host.Commands().
    for (const auto& g : host.got)
      if (g.message != WM_COMMAND) out.push_back(g.message);
    return out;
  }
  // Clears the records but not the state: the stopped sound, the delay and the buttons that are
  // down stay as the last press left them.
  void Forget() {
    core->clearCalls();
    host.got.clear();
    fake.notified.clear();
    fake.audioCalls.clear();
    boxes.clear();
  }

  CWinApp app{"Vistrel"};
  HostWnd host;
  FakeHost fake;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  // Members are destroyed in reverse order, so the panels go before the core, the fake host and
  // the host window they were used with.
  CPlayPanel panel;
  CPanoramicPanel panoramic;
  std::vector<vistrel::win32::MessageBoxRecord> boxes;
  CAppVersion saved_;
};

}  // namespace

TEST_F(PlayPanelTest, FastForwardCyclesItsSpeedOnEachRepeatedClick) {
  Make();
  struct Press {
    int delay;
    // The delays go 1000, 500, 250, 0 and round again. 0 is full speed as well as the initial
    // value, so the first press from rest lands on 1000 and not on 0.
    const char* tip;
  } const presses[] = {{1000, "Fast forward (low)"}, {500, "Fast forward (mid)"}, {250, "Fast forward (high)"},
                       {0, "Fast forward (max)"},   {1000, "Fast forward (low)"}};
  int n = 0;
  for (const Press& p : presses) {
    SCOPED_TRACE(++n);
    Click(Button(kIdFF));
    EXPECT_EQ(core->m_nFrameDelay, p.delay);
    EXPECT_EQ(g_fastPlayDelay, p.delay);
    EXPECT_EQ(Button(kIdFF).GetToolTipText(), p.tip);
    EXPECT_EQ(Button(kIdFF).GetCheck(), 1);
  }
  // Each step of the cycle also sends mode 4 to the core again, though fast forward is already on.
  EXPECT_EQ(CoreModes(), (std::vector<long long>{4, 4, 4, 4, 4}));
  DWORD stored = 0;
  ASSERT_TRUE(ReadPlaybackMode(stored));
  EXPECT_EQ(stored, 4u);

  // RW while fast-forwarding at 250 ms: FF's speed goes, RW starts slow.
  Click(Button(kIdFF));
  // The fifth press above wrapped round to 1000 ms; these two clicks bring it to 500 and then 250.
  Click(Button(kIdFF));
  ASSERT_EQ(g_fastPlayDelay, 250);
  Click(Button(kIdRW));
  EXPECT_EQ(Button(kIdFF).GetToolTipText(), "Fast forward");
  EXPECT_EQ(Button(kIdRW).GetToolTipText(), "Rewind (low)");
  EXPECT_EQ(core->m_nFrameDelay, 1000);
  EXPECT_EQ(Button(kIdFF).GetCheck(), 0);
  EXPECT_EQ(Button(kIdRW).GetCheck(), 1);

  // Playback ending clears the speed shown without touching the delay.
  Click(Button(kIdRW));
  ASSERT_EQ(g_fastPlayDelay, 500);
  panel.ResetSpeed();
  EXPECT_EQ(Button(kIdRW).GetToolTipText(), "Rewind");
  EXPECT_EQ(panel.m_nLastMode, kPlayStop);
  // Just the display and the remembered mode are reset; the core keeps the 500 ms of the second RW
  // click.
  EXPECT_EQ(core->m_nFrameDelay, 500);
}

TEST_F(PlayPanelTest, EveryPressReachesTheCoreTheRegistryAndTheParent) {
  Make();
  // Each press starts from fast-forward at 250 ms: all but FF start again
  // at 1000 ms, FF steps on to full speed.
  struct Case {
    UINT id;
    int mode;
    // What the registry holds after the press. The buttons that stay down store their own mode;
    // STOP and the four jumps store 7, which is not the mode sent to the core.
    DWORD stored;
    bool down;  // the button stays down
    int delay;
    const char* ffTip;
  } const cases[] = {
      {kIdRW, 0, 0, true, 1000, "Fast forward"},     {kIdBack, 1, 1, true, 1000, "Fast forward"},
      {kIdStop, 2, 7, false, 1000, "Fast forward"},  {kIdPlay, 3, 3, true, 1000, "Fast forward"},
      {kIdFF, 4, 4, true, 0, "Fast forward (max)"},  {kIdFirst, 5, 7, false, 1000, "Fast forward"},
      {kIdPrev, 6, 7, false, 1000, "Fast forward"},  {kIdNext, 8, 7, false, 1000, "Fast forward"},
      {kIdLast, 9, 7, false, 1000, "Fast forward"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The global, the core and the panel must agree that fast forward runs at 250 ms, because the
    // cases expect the next step from there: 0 for FF, a fresh 1000 for the others.
    g_fastPlayDelay = 250;
    core->m_nFrameDelay = 250;
    core->SetMode(kPlayFast);
    panel.SetPlayState(kPlayFast, false);
    Forget();
    Click(Button(c.id));
    EXPECT_EQ(CoreModes(), std::vector<long long>{c.mode});
    const auto call = core->callsTo("SetPlaybackMode");
    ASSERT_EQ(call.size(), 1u);
    // Mode first, then the same four values for each button, so a press carries no time or
    // position of its own.
    EXPECT_EQ(call[0].ints, (std::vector<long long>{c.mode, 0, 0, 1, 0}));
    // 99 is none of the expected values, so it cannot pass for a stored mode.
    DWORD stored = 99;
    ASSERT_TRUE(ReadPlaybackMode(stored));
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(core->m_nFrameDelay, c.delay);
    EXPECT_EQ(g_fastPlayDelay, c.delay);
    EXPECT_EQ(Button(kIdFF).GetToolTipText(), c.ffTip);
    EXPECT_EQ(Button(c.id).GetCheck(), c.down ? 1 : 0);
    // At most one of the four latching buttons may be down; after STOP or a jump, none is.
    for (UINT latch : {kIdRW, kIdBack, kIdPlay, kIdFF})
      if (latch != c.id) {
        EXPECT_EQ(Button(latch).GetCheck(), 0) << latch;
      }
    // STOP alone goes without the play command; the state follows the mode.
    std::vector<UINT> expected;
    // The order counts: the play command goes out before the state change, and the state change
    // carries the mode in wParam.
    if (c.id != kIdStop) expected.push_back(WM_PLAY_COMMAND);
    expected.push_back(WM_PLAYSTATE_CHANGED);
    EXPECT_EQ(HostMessages(), expected);
    EXPECT_EQ(host.got.back().wParam, static_cast<WPARAM>(c.mode));
    EXPECT_EQ(fake.notified, (std::vector<std::pair<int, int>>{{c.mode, 0}}));
    EXPECT_EQ(panel.m_nLastMode, c.mode);
  }
}

TEST_F(PlayPanelTest, AudioStopsOnEveryPressAndPlayResumesItWithTheReader) {
  Make();
  ISearchCore::ReaderFrame frame;
  // PLAY passes the core's current reader on to the audio output; the address is compared below.
  core->m_pCurReader = &frame;
  Click(Button(kIdFF));
  EXPECT_EQ(fake.audioCalls, std::vector<std::string>{"Stop"});
  Click(Button(kIdStop));  // already stopped: not again
  EXPECT_EQ(fake.audioCalls, std::vector<std::string>{"Stop"});
  Click(Button(kIdPlay));
  // The sound was already stopped by FF, so PLAY adds a Resume without a second Stop.
  EXPECT_EQ(fake.audioCalls, (std::vector<std::string>{"Stop", "Resume"}));
  EXPECT_EQ(fake.reader, &frame);
  panel.OnPlayButton(kIdPlay);  // playing sound: stopped, then resumed
  EXPECT_EQ(fake.audioCalls, (std::vector<std::string>{"Stop", "Resume", "Stop", "Resume"}));
  // The frame is local to this test while the core lives until the fixture ends, so the pointer
  // must not be left behind.
  core->m_pCurReader = nullptr;
}

TEST_F(PlayPanelTest, ExternalSpeedAndDirectCallsOnDisabledButtons) {
  Make();
  Click(Button(kIdFF));
  core->m_nFrameDelay = 678;  // a remote-control jog wrote its speed
  // With this flag set a press changes the mode and the buttons but leaves the delay alone;
  // without it FF and RW would have written a step of their cycle over the 678.
  panel.m_bExternalSpeed = true;
  panel.OnPlayButton(kIdFF);
  panel.OnPlayButton(kIdRW);
  EXPECT_EQ(core->m_nFrameDelay, 678);
  EXPECT_EQ(Button(kIdRW).GetCheck(), 1);
  panel.m_bExternalSpeed = false;

  Forget();
  Button(kIdPlay).EnableWindow(FALSE);
  // OnPlayButton checks the button itself, so a call that does not come from the mouse cannot get
  // past a disabled button either.
  panel.OnPlayButton(kIdPlay);
  EXPECT_TRUE(core->callsTo("SetPlaybackMode").empty());
  EXPECT_TRUE(host.got.empty());
}

TEST_F(PlayPanelTest, NoCameraInAnyTileTurnsThePressIntoStop) {
  Make();
  fake.needsSelection = true;
  // Four tiles without a camera while a selection is needed: the press shows the box and then goes
  // on as STOP, with mode 2 and no play command.
  fake.tiles = {-1, -1, -1, -1};
  Click(Button(kIdPlay));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No camera is shown.");
  EXPECT_EQ(boxes[0].caption, "Vistrel");
  EXPECT_EQ(boxes[0].owner, host.m_hWnd);
  // The low four bits hold the set of buttons; the mask ignores any icon flags.
  EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
  EXPECT_EQ(CoreModes(), std::vector<long long>{2});
  EXPECT_EQ(Button(kIdPlay).GetCheck(), 0);
  EXPECT_EQ(HostMessages(), std::vector<UINT>{WM_PLAYSTATE_CHANGED});
  EXPECT_EQ(host.got.back().wParam, static_cast<WPARAM>(kPlayStop));

  Forget();
  // STOP needs no camera, so the same tiles bring up no box here.
  Click(Button(kIdStop));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(CoreModes(), std::vector<long long>{2});

  // One camera in one tile is enough; without a camera map no tile counts.
  for (auto [needs, tiles] : {std::pair{true, std::vector<int>{-1, 5, -1, -1}}, std::pair{false, std::vector<int>{-1}}}) {
    Forget();
    fake.needsSelection = needs;
    fake.tiles = tiles;
    panel.OnPlayButton(kIdPlay);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CoreModes(), std::vector<long long>{3});
  }
}

TEST_F(PlayPanelTest, QueryFollowsPlayingScreenModeEditionAndPlace) {
  struct Case {
    const char* what;
    bool query = true, timeLapse = false, floating = false, playing = false;
    int screenMode = 0;
    int mode = kPlayStop;
    // QUERY is on when nothing plays, a single camera is shown and the last mode is stop or a
    // jump. Each of the later rows breaks one of these conditions, or picks an edition or a
    // floating panel that has no query.
    bool enabled;
  } const cases[] = {
      {"paused, one camera", true, false, false, false, 0, kPlayStop, true},
      {"after a jump", true, false, false, false, 0, kPlayNext, true},
      {"core playing", true, false, false, true, 0, kPlayStop, false},
      {"four tiles", true, false, false, false, 1, kPlayStop, false},
      {"fast forward", true, false, false, false, 0, kPlayFast, false},
      {"time-lapse edition", true, true, false, false, 0, kPlayStop, false},
      {"floating panel", true, false, true, false, 0, kPlayStop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_appVersion.m_bQuery = c.query;
    g_appVersion.m_bOem1002 = c.timeLapse;
    core->SetPlaying(c.playing);
    fake.screenMode = c.screenMode;
    // Remake cannot be used here: m_bFloating has to be set on the new object after its
    // construction and before Make creates the window.
    panel.~CPlayPanel();
    new (&panel) CPlayPanel();
    panel.m_bFloating = c.floating;
    Make();
    panel.SetPlayState(c.mode, false);
    // In these editions the button exists even where it is off; without m_bQuery, tested below, it
    // is not created at all.
    ASSERT_TRUE(panel.m_btnQuery.m_hWnd);
    EXPECT_EQ(panel.m_btnQuery.IsWindowEnabled() != FALSE, c.enabled);
  }
  // Without the image query the play panel has no QUERY at all.
  g_appVersion.m_bOem1002 = false;
  g_appVersion.m_bQuery = false;
  core->SetPlaying(false);
  fake.screenMode = 0;
  Remake();
  EXPECT_FALSE(panel.m_btnQuery.m_hWnd);

  // A QUERY click sets the latched buttons up and goes on to the parent.
  g_appVersion.m_bQuery = true;
  Remake();
  panel.SetPlayState(kPlayStop, false);
  // Puts FF down without playing anything, so that the click on QUERY has a latched button to
  // release.
  Button(kIdFF).SetState(CORNO_Button::kDown);
  Click(panel.m_btnQuery);
  auto commands = host.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(kIdQuery));
  EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(panel.m_btnQuery.m_hWnd));
  EXPECT_EQ(Button(kIdFF).GetCheck(), 0);
}

// BACK stays off when the current reader is the network reader and the source is not on a LAN. The
// choice is made anew at each enabling, so each case disables the panel and enables it again;
// PLAY, as a control, must always come back.
TEST_F(PlayPanelTest, EnablingLeavesBackOffBehindAModem) {
  Make();
  ISearchCore::ReaderFrame network, local;
  struct Case {
    ISearchCore::ReaderFrame* current;
    bool lan;
    bool backEnabled;
  } const cases[] = {{&network, false, false}, {&network, true, true}, {&local, false, true}};
  for (const Case& c : cases) {
    core->m_pNetworkReader = &network;
    core->m_pCurReader = c.current;
    panel.m_bLanSource = c.lan;
    panel.EnableWindow(FALSE);
    EXPECT_FALSE(Button(kIdPlay).IsWindowEnabled());
    panel.EnableWindow(TRUE);
    EXPECT_EQ(Button(kIdBack).IsWindowEnabled() != FALSE, c.backEnabled);
    EXPECT_TRUE(Button(kIdPlay).IsWindowEnabled());
  }
  // Both frames are locals of this test, so the core must let go of them before they end.
  core->m_pNetworkReader = core->m_pCurReader = nullptr;
}

TEST_F(PlayPanelTest, SkinnedEditionsHaveSlidersAndNoSpeedCycle) {
  struct Edition {
    const char* what;
    int layout;
    bool channels32;
  } const editions[] = {{"layout 13", 13, false}, {"32 channels", 10, true}};
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.what);
    SelectLayout(e.layout);
    g_appVersion.m_b32ChannelEdition = e.channels32;
    // A delay other than 0, so that the reset by the new panel can be seen.
    core->m_nFrameDelay = 300;
    Remake();
    EXPECT_EQ(core->m_nFrameDelay, 0);  // a new panel starts the core at 0 ms, skip 0
    EXPECT_EQ(core->callsTo("setSkip").back().ints, std::vector<long long>{0});
    ASSERT_TRUE(panel.m_sliderDelay.m_hWnd);
    ASSERT_TRUE(panel.m_sliderSkip.m_hWnd);
    // The panel paints its own background.
    const CRect r = PanelRect(147);
    Pump();
    // Two pixels in from the bottom right corner there is no button, so this is the background
    // itself.
    EXPECT_EQ(ClientPixel(host.m_hWnd, r.right - 2, r.bottom - 2), kPanelFace);

    // RW and FF are not pressed again while down: one mode, no cycle.
    Forget();
    core->m_nFrameDelay = 40;
    Click(Button(kIdFF));
    Click(Button(kIdFF));
    // The second click finds FF already down and is ignored, so one mode is sent and the delay of
    // 40 ms stays.
    EXPECT_EQ(CoreModes(), std::vector<long long>{4});
    EXPECT_EQ(core->m_nFrameDelay, 40);
    EXPECT_EQ(Button(kIdFF).GetToolTipText(), "Fast forward");

    // DELAY is off while playing forwards or backwards and shows the core's delay.
    struct State {
      int mode;
      bool sliders;
    } const states[] = {{kPlayBack, false}, {kPlayForward, false}, {kPlayRewind, true}, {kPlayStop, true}, {kPlayFast, true}};
    for (const State& s : states) {
      // Gives each mode its own delay and skip, such as 104 and 4 for fast forward, so that a
      // value left from the previous mode cannot pass. The sliders must follow even while they are
      // disabled.
      core->m_nFrameDelay = 100 + s.mode;
      core->setSkip(s.mode);
      panel.SetPlayState(s.mode, false);
      EXPECT_EQ(panel.m_sliderDelay.IsWindowEnabled() != FALSE, s.sliders) << s.mode;
      EXPECT_EQ(panel.m_sliderSkip.IsWindowEnabled() != FALSE, s.sliders) << s.mode;
      EXPECT_EQ(panel.m_sliderDelay.GetPos(), 100 + s.mode);
      EXPECT_EQ(panel.m_nDelay, 100 + s.mode);
      EXPECT_EQ(panel.m_sliderSkip.GetPos(), s.mode);
    }

    // Slider positions, also from outside and out of range.
    struct Pos {
      WPARAM id;
      LPARAM pos;
      // Slider 71 sets the delay, held to 0 to 2047, and 72 the skip, held to 10 at most: 99999
      // becomes 2047, -5 becomes 0 and 11 becomes 10. Id 73 changes nothing, yet the message still
      // returns 1. The first row expects skip 4, left by the last state above.
      int delay, skip;
    } const positions[] = {{71, 700, 700, 4}, {72, 3, 700, 3}, {71, 99999, 2047, 3}, {71, -5, 0, 3},
                           {72, 11, 0, 10},   {73, 5, 0, 10}};
    for (const Pos& p : positions) {
      EXPECT_EQ(panel.SendMessage(WM_SLIDER_POS, p.id, p.pos), 1);
      EXPECT_EQ(core->m_nFrameDelay, p.delay) << p.id << " " << p.pos;
      EXPECT_EQ(core->m_nSkip, p.skip) << p.id << " " << p.pos;
      EXPECT_EQ(panel.m_sliderDelay.GetPos(), p.delay);
      EXPECT_EQ(panel.m_sliderSkip.GetPos(), p.skip);
    }
  }
  g_appVersion.m_b32ChannelEdition = false;
  SelectLayout(0);
  Remake();
  EXPECT_FALSE(panel.m_sliderDelay.m_hWnd);
  core->m_nFrameDelay = 5;
  // Without the sliders the same message must not reach the core, so the 5 stays.
  panel.SendMessage(WM_SLIDER_POS, 71, 700);
  EXPECT_EQ(core->m_nFrameDelay, 5);
  // Outside the skinned editions nothing is drawn under the buttons.
  const CRect r = PanelRect(147);
  EXPECT_EQ(ClientPixel(host.m_hWnd, r.right - 2, r.bottom - 2), kHostFace);
}

TEST_F(PlayPanelTest, PanoramicPanelForwardsItsToggleAndHasNoSpeedCycle) {
  SelectLayout(10);
  g_appVersion.m_b32ChannelEdition = true;
  g_appVersion.m_bQuery = false;
  panoramic.m_pAudioOut = fake.audio;
  ASSERT_TRUE(panoramic.Create(PanelRect(155), &host, 140));
  Pump();
  const CRect r = PanelRect(155);
  EXPECT_EQ(ClientPixel(host.m_hWnd, r.right - 2, r.bottom - 2), kPanoramicFace);
  // QUERY is made in every edition and stays off without the image query.
  ASSERT_TRUE(panoramic.m_btnQuery.m_hWnd);
  // Even a direct request to enable QUERY is refused while the edition has no image query.
  panoramic.UpdateQueryButton(true);
  EXPECT_FALSE(panoramic.m_btnQuery.IsWindowEnabled());

  Click(panoramic.m_btnPanoramic);
  auto commands = host.Commands();
  ASSERT_EQ(commands.size(), 1u);
  // The toggle sends a plain command with lParam 0, unlike QUERY, which passes on the handle of
  // its button.
  EXPECT_EQ(commands[0].wParam, 46u);
  EXPECT_EQ(commands[0].lParam, 0);
  EXPECT_EQ(panoramic.m_btnPanoramic.GetCheck(), 1);

  core->m_nFrameDelay = 321;
  g_fastPlayDelay = 250;
  Forget();
  // Called directly, because FF is down after the first press. Both calls send mode 4, but neither
  // touches the core's 321 ms or the global 250.
  panoramic.OnPlayButton(kIdFF);
  panoramic.OnPlayButton(kIdFF);
  panoramic.OnPlayButton(kIdStop);
  EXPECT_EQ(CoreModes(), (std::vector<long long>{4, 4, 2}));
  EXPECT_EQ(core->m_nFrameDelay, 321);
  EXPECT_EQ(g_fastPlayDelay, 250);
  // Two messages for each FF and one for STOP, as on the play panel.
  EXPECT_EQ(HostMessages(), (std::vector<UINT>{WM_PLAY_COMMAND, WM_PLAYSTATE_CHANGED, WM_PLAY_COMMAND,
                                               WM_PLAYSTATE_CHANGED, WM_PLAYSTATE_CHANGED}));
  // The first press stops the sound; the later ones find it stopped.
  EXPECT_EQ(fake.audioCalls, std::vector<std::string>{"Stop"});
}

TEST_F(PlayPanelTest, FloatingDialogIsDraggedByItsBackgroundOnly) {
  // The skinned edition is needed here because its panel paints its own background, the colour
  // looked for after the drag.
  SelectLayout(10);
  g_appVersion.m_b32ChannelEdition = true;
  CFloatingPlayPanelDlg dlg;
  ASSERT_TRUE(dlg.Create(CFloatingPlayPanelDlg::IDD, &host));
  dlg.ShowWindow(SW_SHOW);
  Pump();
  char title[64] = {};
  dlg.GetWindowText(title, sizeof title);
  EXPECT_STREQ(title, "Floating Playback Panel");
  // The client area must have exactly the size of the panel in the layout, so the panel covers the
  // dialog and a press on the background reaches the panel first.
  const int w = g_layoutMetrics[149] - g_layoutMetrics[147], h = g_layoutMetrics[150] - g_layoutMetrics[148];
  CRect client, window, panelRect;
  dlg.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(w, h));
  EXPECT_TRUE(dlg.m_playPanel.m_bFloating);
  dlg.m_playPanel.GetWindowRect(&panelRect);
  dlg.ClientToScreen(&client);
  EXPECT_EQ(panelRect, client);
  // Centred over the main window.
  dlg.GetWindowRect(&window);
  // The main window is 1024 x 768, so its centre is 512, 384; one pixel is allowed for halving odd
  // sizes.
  EXPECT_NEAR(window.CenterPoint().x, 512, 1);
  EXPECT_NEAR(window.CenterPoint().y, 384, 1);

  // A background point of the panel, clear of its buttons.
  const CPoint grab(panelRect.right - 3, panelRect.bottom - 3);
  // Makes sure that the press lands on the panel and not on a button or the dialog frame;
  // otherwise the drag would test something else.
  ASSERT_EQ(WindowFromPoint(grab), dlg.m_playPanel.m_hWnd);
  Inject(InputEvent::MouseMove, grab.x, grab.y);
  Inject(InputEvent::ButtonDown, grab.x, grab.y);
  Pump();
  // Four steps of -10, +5 add up to the -40, +20 expected below. Pumping after each lets the
  // dialog move during the drag, so an error that builds up from step to step would show.
  for (int step = 1; step <= 4; ++step) {
    Inject(InputEvent::MouseMove, grab.x - 10 * step, grab.y + 5 * step);
    Pump();
  }
  Inject(InputEvent::ButtonUp, grab.x - 40, grab.y + 20);
  Pump();
  CRect moved;
  dlg.GetWindowRect(&moved);
  EXPECT_EQ(moved.TopLeft(), window.TopLeft() + CSize(-40, 20));
  EXPECT_EQ(moved.Size(), window.Size());
  EXPECT_FALSE(dlg.m_bDragging);
  // The skin shows where the dialog now is.
  EXPECT_EQ(ScreenPixel(grab.x - 40, grab.y + 20), kPanelFace);
  // This point lies three pixels above the old client area. The dialog has moved 20 down, so the
  // main window must have painted itself again there.
  EXPECT_EQ(ScreenPixel(grab.x, grab.y - h), kHostFace);

  // Moving the mouse with the button up moves nothing.
  Inject(InputEvent::MouseMove, grab.x, grab.y);
  Pump();
  dlg.GetWindowRect(&window);
  EXPECT_EQ(window, moved);

  // A drag starting on a button leaves the dialog in place and presses it.
  CRect stop;
  // STOP is taken from the panel's array by the same index rule as Button uses.
  dlg.m_playPanel.m_buttons[kIdStop - kIdRW].GetWindowRect(&stop);
  FakeTime().advance(1000);
  Inject(InputEvent::MouseMove, stop.left + 3, stop.top + 3);
  Inject(InputEvent::ButtonDown, stop.left + 3, stop.top + 3);
  Pump();
  // The mouse leaves the button while it is held; a drag begun on a button must not turn into a
  // drag of the dialog.
  Inject(InputEvent::MouseMove, stop.left + 30, stop.top + 40);
  Pump();
  Inject(InputEvent::ButtonUp, stop.left + 30, stop.top + 40);
  Pump();
  dlg.GetWindowRect(&window);
  EXPECT_EQ(window, moved);

  // The play state reaches the main window; the play command stops at the dialog.
  Forget();
  dlg.m_playPanel.m_pAudioOut = fake.audio;
  dlg.m_playPanel.OnPlayButton(kIdFF);
  // The dialog is the panel's parent and does not hand WM_PLAY_COMMAND on, while
  // WM_PLAYSTATE_CHANGED goes to the main window.
  EXPECT_EQ(HostMessages(), std::vector<UINT>{WM_PLAYSTATE_CHANGED});
  EXPECT_EQ(host.got.back().wParam, static_cast<WPARAM>(kPlayFast));
  EXPECT_EQ(CoreModes(), std::vector<long long>{4});
  // No image query in the floating panel.
  EXPECT_FALSE(dlg.m_playPanel.m_btnQuery.IsWindowEnabled());
  // Sends the command past the disabled button, to show that the main window does not get it by
  // this way either.
  dlg.m_playPanel.SendMessage(WM_COMMAND, MAKEWPARAM(kIdQuery, 0), 0);
  Pump();
  EXPECT_TRUE(host.Commands().empty());
  dlg.DestroyWindow();
}

// In this edition a click on FF while it is down is ignored, but OnPlayButton called directly
// sends the mode again. That gives one mode after two clicks and three after the direct calls,
// with the delay of 77 ms unchanged throughout.
TEST_F(PlayPanelTest, DockedPanelEditionHasNoSpeedCycle) {
  g_appVersion.m_bOem2001 = true;
  Make();
  core->m_nFrameDelay = 77;
  Click(Button(kIdFF));
  Click(Button(kIdFF));  // not pressed again while down
  EXPECT_EQ(CoreModes(), std::vector<long long>{4});
  panel.OnPlayButton(kIdFF);
  panel.OnPlayButton(kIdStop);
  EXPECT_EQ(CoreModes(), (std::vector<long long>{4, 4, 2}));
  EXPECT_EQ(core->m_nFrameDelay, 77);
  EXPECT_EQ(Button(kIdFF).GetToolTipText(), "Fast forward");
  EXPECT_EQ(panel.m_nLastMode, kPlayStop);
}

}  // namespace play_panel_test
