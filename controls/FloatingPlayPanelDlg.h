// The small captioned dialog holding a second play panel while the video
// is shown full screen. It is dragged anywhere by its background (the
// panel's background forwards its mouse messages here); dragging that
// starts on a button or slider does not move it.
#pragma once

#include <afxwin.h>

#include "controls/PlayPanel.h"

class CFloatingPlayPanelDlg : public CDialog {
 public:
  enum { IDD = 0x462 };

  CFloatingPlayPanelDlg();
  ~CFloatingPlayPanelDlg() override;

  BOOL OnInitDialog() override;

  CBitmap m_background;
  bool m_bDragging = false;
  // The cursor's offset from the window's top-left corner when the drag began.
  POINT m_ptGrab{};
  CPlayPanel m_playPanel;

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnPlayStateChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
