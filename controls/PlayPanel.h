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
};

class CPanoramicPanel : public CWnd {
 public:
  CPanoramicPanel() = default;
  IAudioOut* m_pAudioOut = nullptr;
};

class CFloatingPlayPanelDlg : public CDialog {
 public:
  enum { IDD = 0x462 };
  CFloatingPlayPanelDlg() : CDialog(IDD, nullptr) {}
  CPlayPanel m_playPanel;
};
