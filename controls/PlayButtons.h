// What the play panel and the panoramic panel share: the nine play buttons
// (RW, BACK, STOP, PLAY, FF, FIRST, PREV, NEXT, LAST) and QUERY, the press
// of a play button, the look of the latched buttons and QUERY's rule.
//
// A press becomes a play mode handed to the search core through
// SetPlaybackMode and is reported to the parent window: WM_PLAY_COMMAND
// before every mode but STOP, WM_PLAYSTATE_CHANGED after it.
#pragma once

#include "controls/ORNO_Button.h"
#include "controls/PlayButtonIds.h"
#include "controls/SkinPanel.h"
#include "program_base/MainWindowMessages.h"

class IAudioOut;

// Sent to the parent: WM_PLAYSTATE_CHANGED (wParam the play mode, lParam 0),
// and WM_PLAY_COMMAND (0, 0) before every play mode but STOP.

// Play modes of the buttons.
enum PlayMode {
  kPlayRewind = 0,
  kPlayBack = 1,
  kPlayStop = 2,
  kPlayForward = 3,
  kPlayFast = 4,
  kPlayFirst = 5,
  kPlayPrev = 6,
  kPlayNext = 8,
  kPlayLast = 9,
};

// The message shown when no tile shows a camera.
constexpr UINT kIdsNoCameraShown = 0x7df;

// The editions whose play panel paints its own background and has the
// DELAY and SKIP sliders.
bool IsSkinnedPanelEdition();

class CPlayButtons : public CSkinPanel {
 public:
  static constexpr int kButtons = 9;

  // The mode of a play button's id (61 to 69), -1 for any other id.
  static int ModeOfButton(UINT id);

  // Sets RW, BACK, PLAY and FF to show `mode`, updates QUERY and, with
  // `notify`, sends WM_PLAYSTATE_CHANGED to the parent.
  void SetPlayState(int mode, bool notify);
  // Enables QUERY when `candidate` holds and the edition, the search core
  // and the display allow an image query.
  void UpdateQueryButton(bool candidate);
  // A press of the play button `id` (61 to 69), also made by direct calls;
  // ignored while that button is disabled.
  void OnPlayButton(UINT id);

  CBitmap m_background;
  CORNO_Button m_buttons[kButtons];
  CORNO_Button m_btnQuery;
  // The open network source is reached over a LAN (false: a modem).
  bool m_bLanSource = false;
  // The main window's audio output; not owned.
  IAudioOut* m_pAudioOut = nullptr;

 protected:
  // Creates the nine play buttons and, with `query`, QUERY.
  void CreateButtons(bool query);
  // The floating panel has no image query.
  virtual bool QueryRefused() const { return false; }
  // After the shared part of SetPlayState, before the notification.
  virtual void ShowPlayState(int /*mode*/) {}
  // Between the host notification and the wait before PLAY: the play
  // panel's speed cycle.
  virtual void AfterPress(int /*mode*/) {}

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnPlayCommand(UINT id);
  afx_msg void OnQuery();
  DECLARE_MESSAGE_MAP()

 private:
  void Press(UINT id);
};
