/*
 * Turns presses of the play buttons into play modes and keeps the buttons in step with the running
 * mode. A click or a direct call enters through OnPlayButton, which checks that the button is
 * enabled and that a camera is shown; Press then handles audio, notifies the host and the parent,
 * starts the mode in the search core and ends in SetPlayState. Derived panels hook in through
 * AfterPress, ShowPlayState and QueryRefused. Ids, button array and mode table share one order, so
 * an index is always the id minus kIdRW.
 */
#include "controls/PlayButtons.h"

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "controls/PanelHost.h"
#include "searchcore/ISearchCore.h"

BEGIN_MESSAGE_MAP(CPlayButtons, CSkinPanel)
ON_WM_ERASEBKGND()
ON_WM_ENABLE()
ON_COMMAND_RANGE(kIdRW, kIdLast, OnPlayCommand)
ON_COMMAND(kIdQuery, OnQuery)
END_MESSAGE_MAP()

namespace {

struct ButtonSpec {
  const char* base;
  int kind;
  int entry;  // x; y is the next entry
  UINT tip;
};

// In id order, 61 to 69.
constexpr ButtonSpec kPlayButtons[CPlayButtons::kButtons] = {
    {"RW", CORNO_Button::kLatch, 33, 0x1786},    {"BACK", CORNO_Button::kLatch, 35, 0x177f},
    {"STOP", CORNO_Button::kPush, 37, 0x1787},   {"PLAY", CORNO_Button::kLatch, 39, 0x1784},
    {"FF", CORNO_Button::kLatch, 41, 0x1780},    {"FIRST", CORNO_Button::kPush, 43, 0x1781},
    {"PREV", CORNO_Button::kPush, 45, 0x1785},   {"NEXT", CORNO_Button::kPush, 47, 0x1783},
    {"LAST", CORNO_Button::kPush, 49, 0x1782},
};
constexpr ButtonSpec kQueryButton = {"QUERY", CORNO_Button::kPush, 51, 0x1789};

// Looked up rather than computed, because the modes skip 7: NEXT has index 7 but mode 8.
constexpr int kModes[CPlayButtons::kButtons] = {kPlayRewind, kPlayBack, kPlayStop,  kPlayForward, kPlayFast,
                                                kPlayFirst,  kPlayPrev, kPlayNext, kPlayLast};

// Buttons that stay down while their mode runs, by index.
constexpr int kLatched[] = {0, 1, 3, 4};

// A button that was not created has no window handle, which is why QUERY can be absent without
// further checks.
void Enable(CWnd& w, bool enable) {
  if (w.m_hWnd) w.EnableWindow(enable ? TRUE : FALSE);
}

bool Enabled(CWnd& w) { return w.m_hWnd && w.IsWindowEnabled(); }

void Make(CORNO_Button& button, const ButtonSpec& spec, CWnd* parent, UINT id) {
  const POINT at{g_layoutMetrics[spec.entry], g_layoutMetrics[spec.entry + 1]};
  button.Create(spec.base, spec.kind, &at, parent, id, spec.tip);
}

}  // namespace

bool IsSkinnedPanelEdition() {
  return g_appVersion.m_b32ChannelEdition || g_appVersion.m_bPellu32Edition || g_appVersion.m_bPcRecorder ||
         g_layoutId == 13;
}

// For example id 64 gives index 3 and kPlayForward, and id 68 gives index 7 and kPlayNext.
int CPlayButtons::ModeOfButton(UINT id) {
  return id >= kIdRW && id <= kIdLast ? kModes[id - kIdRW] : -1;
}

void CPlayButtons::CreateButtons(bool query) {
  for (int i = 0; i < kButtons; ++i) Make(m_buttons[i], kPlayButtons[i], this, kIdRW + i);
  if (query) Make(m_btnQuery, kQueryButton, this, kIdQuery);
}

BOOL CPlayButtons::OnEraseBkgnd(CDC* pDC) {
  if (IsSkinnedPanelEdition()) PaintBackground(pDC, m_background);
  // TRUE in either case tells Windows that no further erasing is needed.
  return TRUE;
}

void CPlayButtons::OnEnable(BOOL enable) {
  Default();
  const bool on = enable != FALSE;
  // The children are switched one by one, since disabling a parent window does not give its
  // children the disabled state or look.
  for (CORNO_Button& b : m_buttons) Enable(b, on);
  UpdateQueryButton(on);
  // A network recorder behind a modem cannot play backwards.
  if (g_pSearchCore && g_pSearchCore->m_pNetworkReader &&
      g_pSearchCore->m_pCurReader == g_pSearchCore->m_pNetworkReader && !m_bLanSource)
    Enable(m_buttons[kIdBack - kIdRW], false);
}

// The edition and QueryRefused decide first; after that QUERY needs a stopped search core and the
// one-tile display. A missing core or host does not block it.
void CPlayButtons::UpdateQueryButton(bool candidate) {
  if (!g_appVersion.m_bQuery || QueryRefused()) {
    Enable(m_btnQuery, false);
    return;
  }
  bool q = candidate;
  if (q) {
    if (g_pSearchCore && g_pSearchCore->IsPlaying())
      q = false;
    else if (g_pPanelHost && g_pPanelHost->ScreenMode() != 0)
      q = false;
  }
  if (g_appVersion.m_bOem1002) q = false;
  Enable(m_btnQuery, q);
}

void CPlayButtons::SetPlayState(int mode, bool notify) {
  // The other latched buttons are released before the matching one goes down. A mode without a
  // latched button, such as STOP or NEXT, leaves all four up.
  for (int i : kLatched)
    if (m_buttons[i].m_hWnd && kModes[i] != mode) m_buttons[i].SetState(CORNO_Button::kUp);
  for (int i : kLatched)
    if (m_buttons[i].m_hWnd && kModes[i] == mode) m_buttons[i].SetState(CORNO_Button::kDown);
  const bool running = mode == kPlayRewind || mode == kPlayBack || mode == kPlayForward || mode == kPlayFast;
  UpdateQueryButton(!running);
  ShowPlayState(mode);
  if (notify)
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_PLAYSTATE_CHANGED, static_cast<WPARAM>(mode), 0);
}

void CPlayButtons::OnPlayCommand(UINT id) { OnPlayButton(id); }

void CPlayButtons::OnPlayButton(UINT id) {
  if (ModeOfButton(id) < 0 || !Enabled(m_buttons[id - kIdRW])) return;
  // STOP skips the camera check, so it works with no camera shown and the nested call below cannot
  // recurse again.
  if (id != kIdStop && g_pPanelHost && g_pPanelHost->NeedsCameraSelection()) {
    int cameras[36];
    const int tiles = g_pPanelHost->GetTileCameras(cameras);
    bool shown = false;
    for (int i = 0; i < tiles && i < 36; ++i) shown = shown || cameras[i] >= 0;
    if (!shown) {
      CString text;
      text.LoadString(kIdsNoCameraShown);
      CWinApp* app = AfxGetApp();
      CWnd* main = AfxGetMainWnd();
      ::MessageBoxA(main ? main->GetSafeHwnd() : nullptr, text, app ? app->m_pszAppName : nullptr, MB_OK);
      OnPlayButton(kIdStop);
      return;
    }
  }
  Press(id);
}

// Expects a valid id, which OnPlayButton has checked. Sound is stopped for any mode, and only PLAY
// resumes it, with the core's current reader as its source.
void CPlayButtons::Press(UINT id) {
  const int mode = ModeOfButton(id);
  if (g_pPanelHost && m_pAudioOut && !g_pPanelHost->AudioStopped(m_pAudioOut)) g_pPanelHost->StopAudio(m_pAudioOut);
  if (mode == kPlayForward && g_pPanelHost && m_pAudioOut) {
    g_pPanelHost->ResumeAudio(m_pAudioOut);
    g_pPanelHost->SetAudioReader(m_pAudioOut, g_pSearchCore ? g_pSearchCore->m_pCurReader : nullptr);
  }
  CORNO_Button& pressed = m_buttons[id - kIdRW];
  const bool latch = mode == kPlayRewind || mode == kPlayBack || mode == kPlayForward || mode == kPlayFast;
  // A direct call has no mouse click to push the button down, so it is latched here.
  if (latch && pressed.GetState() == CORNO_Button::kUp) pressed.SetState(CORNO_Button::kDown);
  if (g_pPanelHost) g_pPanelHost->NotifyHostPlayState(mode, 0);
  // Must come before SetPlaybackMode: the play panel compares the new mode with the one the core
  // still reports.
  AfterPress(mode);
  if (mode == kPlayForward && !(g_pPanelHost && g_pPanelHost->PanoramicView())) Sleep(100);
  if (id != kIdStop)
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_PLAY_COMMAND, 0, 0);
  SetPlaybackMode(g_pSearchCore, mode, 0, 0, true);
  SetPlayState(mode, true);
}

void CPlayButtons::OnQuery() {
  if (QueryRefused()) return;
  for (int i : kLatched)
    if (m_buttons[i].m_hWnd) m_buttons[i].SetState(CORNO_Button::kUp);
  // Posted, so this handler returns before the parent starts on the query.
  if (CWnd* parent = GetParent())
    parent->PostMessage(WM_COMMAND, MAKEWPARAM(kIdQuery, 0), reinterpret_cast<LPARAM>(m_btnQuery.GetSafeHwnd()));
}
