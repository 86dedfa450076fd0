// The play panel of the main window and of the floating dialog: the play
// buttons, QUERY and, in the skinned-panel editions, the DELAY and SKIP
// sliders that feed the search core's frame delay and frame skip.
//
// Outside the skinned-panel editions RW and FF can be pressed again while
// down; each repeated press steps the speed cycle (1000, 500, 250, 0 ms per
// picture, then 1000 again) and shows the speed in the button's tip.
#pragma once

#include "controls/ORNO_Slider.h"
#include "controls/PlayButtons.h"

// The frame delay of the RW/FF speed cycle in milliseconds, shared by the
// main and the floating play panel.
extern int g_fastPlayDelay;

class CPlayPanel : public CPlayButtons {
 public:
  enum : UINT { kIdDelay = 71, kIdSkip = 72 };
  static constexpr int kMaxDelay = 2047;
  static constexpr int kMaxSkip = 10;

  CPlayPanel() = default;
  ~CPlayPanel() override;

  // Clears the speed shown in the tip of the last RW or FF press; the last
  // mode becomes STOP. The delay itself is left alone.
  void ResetSpeed();

  // The panel sits in the floating dialog (set before the window exists).
  bool m_bFloating = false;
  CORNO_Slider m_sliderDelay, m_sliderSkip;
  int m_nSkip = 0;
  int m_nDelay = 0;
  int m_nLastMode = kPlayStop;
  // The caller has written the speed of a remote-control jog press into the
  // search core: RW and FF leave the frame delay alone.
  bool m_bExternalSpeed = false;

 protected:
  bool QueryRefused() const override { return m_bFloating; }
  void ShowPlayState(int mode) override;
  void AfterPress(int mode) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg LRESULT OnSliderPos(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMouseDown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMouseUp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void SetSpeedTip(UINT id, const char* suffix);
  LRESULT Forward(UINT message, WPARAM wParam, LPARAM lParam);
};
