/*
 * Adds speed control to the shared play buttons, in one of two ways. Skinned editions get the
 * DELAY and SKIP sliders, whose posted positions OnSliderPos writes to the search core and which
 * ShowPlayState reads back from it. Other editions step g_fastPlayDelay in AfterPress on repeated
 * RW or FF presses and show the step in the button's tip. Both ways end in the core's
 * m_nFrameDelay. Mouse messages on the panel's background are handed to the parent when the panel
 * floats.
 */
#include "controls/PlayPanel.h"

#include <algorithm>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "searchcore/ISearchCore.h"

int g_fastPlayDelay = 0;

BEGIN_MESSAGE_MAP(CPlayPanel, CPlayButtons)
ON_WM_CREATE()
ON_MESSAGE(WM_SLIDER_POS, OnSliderPos)
ON_MESSAGE(WM_LBUTTONDOWN, OnMouseDown)
ON_MESSAGE(WM_LBUTTONUP, OnMouseUp)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
END_MESSAGE_MAP()

namespace {

// Takes four consecutive layout entries as left, top, right and bottom.
CRect Track(int entry) {
  return CRect(g_layoutMetrics[entry], g_layoutMetrics[entry + 1], g_layoutMetrics[entry + 2],
               g_layoutMetrics[entry + 3]);
}

}  // namespace

CPlayPanel::~CPlayPanel() { DestroyWindow(); }

int CPlayPanel::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CPlayButtons::OnCreate(lpCreateStruct) == -1) return -1;
  const bool skinned = IsSkinnedPanelEdition();
  if (skinned) m_background.LoadBitmap("PlayPanel");
  CreateButtons(g_appVersion.m_bQuery);
  if (!g_appVersion.m_bOem2001 && !skinned) {
    // Lets a button that is already down be pressed again, which the speed cycle in AfterPress
    // depends on.
    m_buttons[kIdRW - kIdRW].m_bReclickWhenDown = TRUE;
    m_buttons[kIdFF - kIdRW].m_bReclickWhenDown = TRUE;
  }
  if (skinned) {
    const CRect delay = Track(57), skip = Track(53);
    m_sliderDelay.Create("DELAY", &delay, this, kIdDelay, &m_background, false, 0x17a3);
    // The range comes before the page size, because SetPageSize checks against the maximum.
    m_sliderDelay.SetRange(kMaxDelay);
    m_sliderDelay.SetPageSize(1);
    m_sliderDelay.SetPos(0);
    m_sliderSkip.Create("SKIP", &skip, this, kIdSkip, &m_background, false, 0x17a4);
    m_sliderSkip.SetRange(kMaxSkip);
    m_sliderSkip.SetPageSize(1);
    m_sliderSkip.SetPos(0);
    // SetPos posts nothing, so the core has to be given the starting values directly.
    if (g_pSearchCore) {
      g_pSearchCore->m_nFrameDelay = m_nDelay;
      g_pSearchCore->setSkip(m_nSkip);
    }
  }
  return 0;
}

// The sliders are locked during BACK and PLAY only. Their values are then taken from the core, so
// a change made elsewhere shows up here.
void CPlayPanel::ShowPlayState(int mode) {
  if (!IsSkinnedPanelEdition()) return;
  const bool playing = mode == kPlayBack || mode == kPlayForward;
  for (CORNO_Slider* s : {&m_sliderDelay, &m_sliderSkip})
    if (s->m_hWnd) s->EnableWindow(playing ? FALSE : TRUE);
  if (!g_pSearchCore) return;
  m_nDelay = g_pSearchCore->m_nFrameDelay;
  if (m_sliderDelay.m_hWnd) m_sliderDelay.SetPos(m_nDelay);
  m_nSkip = g_pSearchCore->m_nSkip;
  if (m_sliderSkip.m_hWnd) m_sliderSkip.SetPos(m_nSkip);
}

void CPlayPanel::SetSpeedTip(UINT id, const char* suffix) {
  CORNO_Button& b = m_buttons[id - kIdRW];
  if (b.m_hWnd) b.SetToolTipText(suffix);
}

void CPlayPanel::AfterPress(int mode) {
  if (!g_appVersion.m_bOem2001) {
    // Still the mode from before this press, since Press calls SetPlaybackMode later.
    const int prev = g_pSearchCore ? g_pSearchCore->GetPlaybackMode() : kPlayStop;
    if (!IsSkinnedPanelEdition() && !m_bExternalSpeed) {
      // A repeated press takes the next step. A first FF sets 1000 with " (low)", the second 500
      // with " (mid)", then come 250, 0 and 1000 again. A delay that is not in the table changes
      // nothing.
      if (mode == prev && (mode == kPlayRewind || mode == kPlayFast)) {
        struct Step {
          int from, to;
          const char* suffix;
        } static constexpr kCycle[] = {{1000, 500, " (mid)"}, {500, 250, " (high)"}, {250, 0, " (max)"}, {0, 1000, " (low)"}};
        const Step* step = std::find_if(std::begin(kCycle), std::end(kCycle),
                                        [](const Step& s) { return s.from == g_fastPlayDelay; });
        if (step != std::end(kCycle)) {
          g_fastPlayDelay = step->to;
          SetSpeedTip(mode == kPlayRewind ? kIdRW : kIdFF, step->suffix);
          if (g_pSearchCore) g_pSearchCore->m_nFrameDelay = g_fastPlayDelay;
        }
      } else {
        // Any other press clears the tip of the mode being left and puts the delay back to 1000,
        // also for modes other than RW and FF.
        if (prev == kPlayRewind)
          SetSpeedTip(kIdRW, "");
        else if (prev == kPlayFast)
          SetSpeedTip(kIdFF, "");
        if (mode == kPlayRewind)
          SetSpeedTip(kIdRW, " (low)");
        else if (mode == kPlayFast)
          SetSpeedTip(kIdFF, " (low)");
        g_fastPlayDelay = 1000;
        if (g_pSearchCore) g_pSearchCore->m_nFrameDelay = 1000;
      }
    }
  }
  // Recorded in every edition, as ResetSpeed relies on it.
  m_nLastMode = mode;
}

// Goes by the last recorded press and not by the core's mode, which may have changed since.
void CPlayPanel::ResetSpeed() {
  if (m_nLastMode == kPlayRewind)
    SetSpeedTip(kIdRW, "");
  else if (m_nLastMode == kPlayFast)
    SetSpeedTip(kIdFF, "");
  m_nLastMode = kPlayStop;
}

// Clamping happens before narrowing to int: a DELAY position of 5000 becomes 2047 and -5 becomes
// 0. Setting the slider again does not post, so no loop arises.
LRESULT CPlayPanel::OnSliderPos(WPARAM wParam, LPARAM lParam) {
  if (!IsSkinnedPanelEdition()) return 1;
  // The message can come from anywhere: keep the position in the slider's range.
  const long long pos = static_cast<long long>(lParam);
  if (wParam == kIdDelay) {
    m_nDelay = static_cast<int>(std::clamp<long long>(pos, 0, kMaxDelay));
    if (m_sliderDelay.m_hWnd) m_sliderDelay.SetPos(m_nDelay);
    if (g_pSearchCore) g_pSearchCore->m_nFrameDelay = m_nDelay;
  } else if (wParam == kIdSkip) {
    m_nSkip = static_cast<int>(std::clamp<long long>(pos, 0, kMaxSkip));
    if (m_sliderSkip.m_hWnd) m_sliderSkip.SetPos(m_nSkip);
    if (g_pSearchCore) g_pSearchCore->setSkip(m_nSkip);
  }
  return 1;
}

// These three are mapped with ON_MESSAGE, so the raw parameters reach the parent unchanged.
LRESULT CPlayPanel::OnMouseDown(WPARAM wParam, LPARAM lParam) { return Forward(WM_LBUTTONDOWN, wParam, lParam); }
LRESULT CPlayPanel::OnMouseUp(WPARAM wParam, LPARAM lParam) { return Forward(WM_LBUTTONUP, wParam, lParam); }
LRESULT CPlayPanel::OnMouseMove(WPARAM wParam, LPARAM lParam) { return Forward(WM_MOUSEMOVE, wParam, lParam); }

LRESULT CPlayPanel::Forward(UINT message, WPARAM wParam, LPARAM lParam) {
  // In the floating dialog the panel's background drags the dialog; the
  // panel covers the dialog's client area from (0, 0), so the point holds.
  if (m_bFloating)
    if (CWnd* parent = GetParent()) parent->SendMessage(message, wParam, lParam);
  return 0;
}
