// The event-kind page of the query dialog: one radio button per event kind.
// During an event-kind query every arriving picture's on-screen data is
// tested; a kind set is reported when it starts, so a long alarm is one hit.
#pragma once

#include <afxwin.h>

#include <cstdint>

#include "searchcore/ISearchCore.h"

class CSensorDlg : public CDialog {
 public:
  enum { IDD = 0x45e };
  // Kind bits, as the result list shows them.
  static constexpr int32_t kMotion = 0x10, kSensor = 0x20, kVideoLoss = 0x40, kAnalyticsA = 0x80,
                           kAnalyticsB = 0x200, kIntelligent = 0x400, kAll = 0x6f0;

  CSensorDlg();

  // The selected kinds the picture carries, or -1 for no hit.
  int32_t MatchEvent(const searchcore::OSDData* osd);
  // The kinds a picture carries, whatever is selected.
  static int32_t KindsOf(const searchcore::OSDData& osd);

  int32_t m_nKindMask = kAll;
  int32_t m_nLastMatch = -1;
  int32_t m_tLastMatch = 0;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnSelectKind(UINT id);
  void OnOK() override {}
  void OnCancel() override {}
  DECLARE_MESSAGE_MAP()

 private:
  void Place(int id, int x, int y, int width, int height);
};
