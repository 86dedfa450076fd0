// The play panel shown in place of the main play panel in panoramic mode
// (32-channel editions): the play buttons, QUERY and the PANORAMIC toggle,
// whose state the main window reads. No sliders and no speed cycle.
#pragma once

#include "controls/PlayButtons.h"

class CPanoramicPanel : public CPlayButtons {
 public:
  enum : UINT { kIdPanoramic = 46 };

  CPanoramicPanel() = default;
  ~CPanoramicPanel() override;

  CORNO_Button m_btnPanoramic;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPanoramic();
  DECLARE_MESSAGE_MAP()
};
