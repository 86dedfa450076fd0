// The remote site list. Placeholder until the remote sites land: the main
// window holds it by value.
#pragma once

#include <afxwin.h>

class CRemoteListDlg : public CDialog {
 public:
  CRemoteListDlg() = default;
  // What the playback handlers ask of the list; nothing until it lands.
  void SetConnected(bool) {}
  void EnableControls(bool) {}
  template <class Settings>
  void RefreshList(Settings*, CRemoteListDlg*) {}
  int GetNetworkMode() const { return 0; }
  int GetSelectedRow() const { return -1; }
};
