// The camera list at the left edge of the time table: one owner-drawn row
// per camera (number and title on a skin bitmap) and, in editions with
// audio, one more row for the audio channel. Its colours tell whether the
// row has recordings on the shown day, whether it is selected and whether it
// is the solo camera. The list only draws, keeps titles and filters mouse
// input; a click that changes the selection reaches the time table as the
// list box's ordinary selection-change notification.
#pragma once

#include <afxwin.h>

class CCamList : public CListBox {
 public:
  static constexpr int kMaxTitles = 32;
  static constexpr int kMaxRows = kMaxTitles + 1;  // cameras, then the audio row

  CCamList();
  ~CCamList() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

  // Stores the title of camera 0..31 and repaints the list when it changed.
  void SetCameraName(int camera, const CString& text);
  // Row of the solo camera, -1 for none; repaints the list.
  void SetSoloCamera(int row);

  // The text a row shows ("" for a row without text).
  CString RowText(int row) const;

  CBitmap m_bmpItem;
  CBitmap m_bmpItemDown;
  CFont m_font;
  CString m_titles[kMaxTitles];
  // Per row, written directly by the time table.
  bool m_recorded[kMaxRows] = {};
  int m_soloCamera = -1;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
