// The play panels: the main play panel, the panoramic layout's panel and the
// draggable floating dialog that carries its own play panel. Placeholder
// until the panels land: the main window holds them by value.
#pragma once

#include <afxwin.h>

class IAudioOut;

class CPlayPanel : public CWnd {
 public:
  CPlayPanel() = default;
  IAudioOut* m_pAudioOut = nullptr;
  // What the playback handlers ask of the panel; nothing until it lands.
  void UpdateQueryButton(bool) {}
  void ResetSpeed() {}
  void SetPlayState(int, bool) {}
  void OnPlayButton(int) {}
  bool m_bRemoteSpeed = false;
};

class CPanoramicPanel : public CWnd {
 public:
  CPanoramicPanel() = default;
  IAudioOut* m_pAudioOut = nullptr;
  // What the playback handlers ask of the panel; nothing until it lands.
  void UpdateQueryButton(bool) {}
  void ResetSpeed() {}
  void SetPlayState(int, bool) {}
  void OnPlayButton(int) {}
  bool m_bRemoteSpeed = false;
};

class CFloatingPlayPanelDlg : public CDialog {
 public:
  enum { IDD = 0x462 };
  CFloatingPlayPanelDlg() : CDialog(IDD, nullptr) {}
  CPlayPanel m_playPanel;
};
