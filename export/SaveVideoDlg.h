// The AVI export dialog. Placeholder until the video export lands.
#pragma once

#include <afxwin.h>

class CSaveVideoDlg : public CDialog {
 public:
  enum { IDD = 0x459 };
  CSaveVideoDlg() : CDialog(IDD, nullptr) {}
  // What the playback handlers ask of the export; nothing until it lands.
  void StopExport() {}
  void Cleanup() {}
  void FinishExport() {}
  void SetProgress(int) {}
  void OnAudioFrame(const BYTE*, bool) {}
  bool OnVideoFrame(CBitmap*, int, int, LONG, int) { return false; }
  bool GetAudioSyncFlag() const { return false; }
  bool TakeSplitFlag() { return false; }
  bool IsInRange(LONG) const { return false; }
  bool m_bStopped = true;
};
