// The camera by time table and the dialog that hosts it in the docked-panel
// layout. Placeholder until the time table lands: the main window holds both
// by value.
#pragma once

#include "idatetime.h"

#include <afxwin.h>

class CTimeTable : public CWnd {
 public:
  CTimeTable() = default;
  // The selected row of the camera list, -1 when none.
  int GetSelectedCamera() const { return -1; }
  // What the playback handlers ask of the time table; these do nothing
  // until it lands, except that the day and play argument are kept.
  void Reset() { m_cursorTime = IDateTime(); }
  void SetDate(const IDateTime& t) { m_cursorTime = t; }
  void UpdateCursor(int) {}
  void UpdateRecordedCameras() {}
  void SetPlayArgument(int argument) { m_nPlayArgument = argument; }
  void PlayFromCursor(int) {}
  void SetCurSel(int) {}
  void RememberCardCamera() {}
  void SelectCamera(int) {}
  void SetClockDate(const IDateTime&) {}
  void SetCameraName(int, const CString&) {}
  IDateTime GetItemDateTime() const { return m_cursorTime; }
  IDateTime m_cursorTime;
  int m_nPlayArgument = 0;
};

class CTimeTableDlg : public CDialog {
 public:
  enum { IDD = 0x461 };
  CTimeTableDlg() : CDialog(IDD, nullptr) {}
};
