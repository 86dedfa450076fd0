// The set-up dialog of the scheduled text-in query: whether it runs, the
// time of day it starts, and the keyword and position of the amount its
// report reads. OK stores them in section "ATQ" of the settings file and in
// the main window's copies; cancel stores nothing.
#pragma once

#include <afxwin.h>

#include <cstdint>

// Where the set-up keeps what it saves: the settings file the program fixed
// at start and the main window's copies (any may be null).
struct AtqSettingsLink {
  CString settingsPath;  // empty: the machine's "Vistrel.ssc" (DataFilePath)
  int64_t* activation = nullptr;
  bool* useAtq = nullptr;
  CString* keyword = nullptr;
  CString* position = nullptr;
};

class CATQuerySetupDlg : public CDialog {
 public:
  enum { IDD = 0x1F42 };
  static constexpr int kIdUse = 0x1fab, kIdTime = 0x1fad, kIdKeyword = 0x1fb4, kIdPosition = 0x1fb7;

  explicit CATQuerySetupDlg(const AtqSettingsLink& link = {});
  ~CATQuerySetupDlg() override;

  // The settings file the dialog reads and writes.
  CString SettingsPath() const;

  int64_t m_activation = 0;
  int m_nUseAtq = 0;
  CString m_keyword;
  CString m_position;
  CFont m_font;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  AtqSettingsLink m_link;
};
