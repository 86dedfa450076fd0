// The remote-control cover: a small window lying over an area of the main
// window like a roller blind. OPEN slides it down a pixel per move until
// only a strip of its top edge is left; CLOSE slides it back up. It stays
// directly above the main window in the z-order and never takes the
// activation.
#pragma once

#include <afxwin.h>

#include "controls/ORNO_Button.h"

class CRemoconCover : public CDialog {
 public:
  enum { IDD = 0x44d };
  static constexpr UINT kIdOpen = 111;
  static constexpr UINT kIdClose = 112;

  CRemoconCover();
  ~CRemoconCover() override;

  bool IsCovered() const { return m_bCovered; }

  CBitmap m_bmpCover;
  CORNO_Button m_btnOpen;
  CORNO_Button m_btnClose;
  RECT m_rcFull{};
  RECT m_rcOpened{};
  bool m_bCovered = true;
  RECT m_rcCurrent{};

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnOpenClose();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnDisplayChange(UINT nImageDepth, int cxScreen, int cyScreen);
  DECLARE_MESSAGE_MAP()

 private:
  // Works out the full and opened rectangles from the main window's client
  // origin.
  void Place();
  void MoveTo(const RECT& r);
};
